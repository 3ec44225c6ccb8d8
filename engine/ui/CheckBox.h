// The two-state toggle: five plain sprites (the box, the box while pressed, the cross, and the
// disabled forms of box and cross). A completed tap inside toggles the state and reports it
// after the widget's own ended and click callbacks; setSelected changes it silently.
#pragma once

#include <functional>
#include <string>

#include "2d/NodeLink.h"
#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace gx {
class Sprite;
}

namespace gx::ui {

class CheckBox : public Widget {
 public:
  enum class EventType { SELECTED = 0, UNSELECTED = 1 };
  typedef std::function<void(Ref*, EventType)> ccCheckBoxCallback;

  CheckBox();
  ~CheckBox() override;

  static CheckBox* create();
  static CheckBox* create(const std::string& backGround, const std::string& cross,
                          TextureResType texType = TextureResType::LOCAL);
  static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                          const std::string& cross, const std::string& backGroundDisabled,
                          const std::string& frontCrossDisabled,
                          TextureResType texType = TextureResType::LOCAL);
  static Ref* createInstance();

  std::string getDescription() const override;
  bool init() override;
  virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                    const std::string& cross, const std::string& backGroundDisabled,
                    const std::string& frontCrossDisabled, TextureResType texType);

  void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                    const std::string& cross, const std::string& backGroundDisabled,
                    const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
  void loadTextureBackGround(const std::string& name, TextureResType texType = TextureResType::LOCAL);
  void loadTextureBackGroundSelected(const std::string& name, TextureResType texType = TextureResType::LOCAL);
  void loadTextureFrontCross(const std::string& name, TextureResType texType = TextureResType::LOCAL);
  void loadTextureBackGroundDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);
  void loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);

  void setSelected(bool selected);
  bool isSelected() const { return _isSelected; }
  void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }
  void setZoomScale(float scale) { _zoomScale = scale; }
  float getZoomScale() const { return _zoomScale; }

  Node* getVirtualRenderer() override;
  Size getVirtualRendererSize() const override;

  // The five renderers, in their order.
  Sprite* getRendererBackground() const { return _backGroundBoxRenderer; }
  Sprite* getRendererBackgroundSelected() const { return _backGroundSelectedBoxRenderer; }
  Sprite* getRendererFrontCross() const { return _frontCrossRenderer; }
  Sprite* getRendererBackgroundDisabled() const { return _backGroundBoxDisabledRenderer; }
  Sprite* getRendererFrontCrossDisabled() const { return _frontCrossDisabledRenderer; }

  // The renderers: links (see NodeLink.h), kept while a script takes them out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  // One image of the five: its renderer, last name and type, and whether it needs a refit.
  struct Image {
    Sprite* renderer = nullptr;  // protected child, held by its field below
    std::string fileName;
    TextureResType texType = TextureResType::LOCAL;
    bool adaptDirty = true;
  };

  void onSizeChanged() override;
  void initRenderer() override;
  void onPressStateChangedToNormal() override;
  void onPressStateChangedToPressed() override;
  void onPressStateChangedToDisabled() override;
  void releaseUpEvent() override;
  void adaptRenderers() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;

  void loadImage(Image& image, const std::string& name, TextureResType texType);
  void fitRenderer(Image& image);
  void dispatchSelectChangedEvent(bool selected);
  void setLook(GLProgramState* state);
  void setBoxScale(float scaleX, float scaleY);

  NodeLink<Sprite> _backGroundBoxRenderer{this};  // the images' renderers, protected children
  NodeLink<Sprite> _backGroundSelectedBoxRenderer{this};
  NodeLink<Sprite> _frontCrossRenderer{this};
  NodeLink<Sprite> _backGroundBoxDisabledRenderer{this};
  NodeLink<Sprite> _frontCrossDisabledRenderer{this};
  bool _isSelected = true;  // cleared by init
  ccCheckBoxCallback _checkBoxEventCallback;
  float _zoomScale = 0.1f;                // added to the box's scale while pressed, without a pressed image
  float _backgroundTextureScaleX = 1.0f;  // the scale that fits the box to the content size
  float _backgroundTextureScaleY = 1.0f;
  // Background, selected background, cross, disabled background, disabled cross.
  Image _images[5];

 private:
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
