// A whole percentage 0..100 on a track: the track, a fill anchored at its left end, and a ball
// of three sprites moved along it. Only the ball takes a touch; the touch's x along the track
// sets the percentage, with an event on the press and on every move.
#pragma once

#include <functional>
#include <string>

#include "2d/NodeLink.h"
#include "base/ObjectFactory.h"
#include "base/RefPtr.h"
#include "ui/Widget.h"

namespace gx {
class Sprite;
}

namespace gx::ui {

class Scale9Sprite;

class Slider : public Widget {
 public:
  enum class EventType { ON_PERCENTAGE_CHANGED = 0 };
  typedef std::function<void(Ref*, EventType)> ccSliderCallback;

  Slider();
  ~Slider() override;

  static Slider* create();
  static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                        TextureResType resType = TextureResType::LOCAL);
  static Ref* createInstance();

  std::string getDescription() const override;
  bool init() override;

  void loadBarTexture(const std::string& fileName, TextureResType resType = TextureResType::LOCAL);
  void loadProgressBarTexture(const std::string& fileName, TextureResType resType = TextureResType::LOCAL);
  void loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                            const std::string& disabled, TextureResType texType = TextureResType::LOCAL);
  void loadSlidBallTextureNormal(const std::string& normal, TextureResType resType = TextureResType::LOCAL);
  void loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType = TextureResType::LOCAL);
  void loadSlidBallTextureDisabled(const std::string& disabled,
                                   TextureResType resType = TextureResType::LOCAL);

  void setPercent(int percent);
  int getPercent() const { return _percent; }
  void addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

  void setScale9Enabled(bool enabled);
  bool isScale9Enabled() const { return _scale9Enabled; }
  void setCapInsets(const Rect& capInsets);
  void setCapInsetsBarRenderer(const Rect& capInsets);
  const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
  void setCapInsetProgressBarRebderer(const Rect& capInsets);
  const Rect& getCapInsetsProgressBarRebderer() const { return _capInsetsProgressBarRenderer; }
  void setZoomScale(float scale) { _zoomScale = scale; }
  float getZoomScale() const { return _zoomScale; }

  bool hitTest(const Vec2& point) const override;
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;
  void ignoreContentAdaptWithSize(bool ignore) override;
  Node* getVirtualRenderer() override;
  Size getVirtualRendererSize() const override;

  Scale9Sprite* getBarRenderer() const { return _barRenderer; }
  Scale9Sprite* getProgressBarRenderer() const { return _progressBarRenderer; }
  Node* getSlidBallRenderer() const { return _slidBallRenderer; }
  Sprite* getSlidBallNormalRenderer() const { return _slidBallNormalRenderer; }

  // The renderers and the ball's images: links (see NodeLink.h), kept while a script takes them
  // out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  void initRenderer() override;
  void onPressStateChangedToNormal() override;
  void onPressStateChangedToPressed() override;
  void onPressStateChangedToDisabled() override;
  void adaptRenderers() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;

  // The whole percentage at a point of the slider's space; 0 on a track without length or
  // at a point that is not finite.
  int percentAt(const Vec2& nodePoint) const;
  void percentChangedEvent();
  void barRendererScaleChangedWithSize();
  void progressBarRendererScaleChangedWithSize();

  NodeLink<Scale9Sprite> _barRenderer{this};          // the track, protected child
  NodeLink<Scale9Sprite> _progressBarRenderer{this};  // the fill, protected child
  Size _barTextureSize;
  Size _progressBarTextureSize;
  // Children of the ball node, held too: a script can reach the ball node (a protected child)
  // and take them out of it.
  NodeLink<Sprite> _slidBallNormalRenderer{this};
  NodeLink<Sprite> _slidBallPressedRenderer{this};
  NodeLink<Sprite> _slidBallDisabledRenderer{this};
  NodeLink<Node> _slidBallRenderer{this};  // protected child
  float _barLength = 0.0f;            // the track length that 100 percent spans
  int _percent = 0;                   // always within 0..100
  bool _scale9Enabled = false;
  bool _prevIgnoreSize = true;
  float _zoomScale = 0.1f;  // added to the ball's scale while pressed without a pressed image
  float _sliderBallNormalTextureScaleX = 1.0f;  // the ball's resting scale
  float _sliderBallNormalTextureScaleY = 1.0f;
  std::string _textureFile;
  std::string _progressBarTextureFile;
  std::string _slidBallNormalTextureFile;
  std::string _slidBallPressedTextureFile;
  std::string _slidBallDisabledTextureFile;
  Rect _capInsetsBarRenderer;
  Rect _capInsetsProgressBarRenderer;
  ccSliderCallback _eventCallback;
  TextureResType _barTexType = TextureResType::LOCAL;
  TextureResType _progressBarTexType = TextureResType::LOCAL;
  TextureResType _ballNTexType = TextureResType::LOCAL;
  TextureResType _ballPTexType = TextureResType::LOCAL;
  TextureResType _ballDTexType = TextureResType::LOCAL;
  bool _barRendererAdaptDirty = true;
  bool _progressBarRendererDirty = true;

 private:
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
