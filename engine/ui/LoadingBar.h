// A fill of 0 to 100 percent that grows from the left or the right edge: one image, cropped
// to the percentage (plain) or stretched to it (nine-slice). It takes no touches.
#pragma once

#include <string>

#include "2d/NodeLink.h"
#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace gx::ui {

class Scale9Sprite;

class LoadingBar : public Widget {
 public:
  enum class Direction { LEFT = 0, RIGHT = 1 };

  LoadingBar();
  ~LoadingBar() override;

  static LoadingBar* create();
  static LoadingBar* create(const std::string& textureName, float percentage = 0);
  static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0);
  static Ref* createInstance();

  std::string getDescription() const override;

  void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
  void setDirection(Direction direction);
  Direction getDirection() const { return _direction; }
  // Clamped to 0..100; the display follows while the bar has a length.
  void setPercent(float percent);
  float getPercent() const { return _percent; }
  void setScale9Enabled(bool enabled);
  bool isScale9Enabled() const { return _scale9Enabled; }
  void setCapInsets(const Rect& capInsets);
  const Rect& getCapInsets() const { return _capInsets; }

  void ignoreContentAdaptWithSize(bool ignore) override;
  Node* getVirtualRenderer() override;
  Size getVirtualRendererSize() const override { return _barRendererTextureSize; }
  Scale9Sprite* getBarRenderer() const { return _barRenderer; }

  // The renderers: links (see NodeLink.h), kept while a script takes them out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  void initRenderer() override;
  void adaptRenderers() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;

  void barRendererScaleChangedWithSize();
  void updateProgressBar();
  void placeByDirection();

  Direction _direction = Direction::LEFT;
  float _percent = 100.0f;               // always within 0..100
  float _totalLength = 0.0f;             // the width that 100 percent fills
  NodeLink<Scale9Sprite> _barRenderer{this};  // protected child
  TextureResType _renderBarTexType = TextureResType::LOCAL;
  Size _barRendererTextureSize;  // natural size of the image
  bool _scale9Enabled = false;
  bool _prevIgnoreSize = true;  // restored when nine-slice is switched off
  Rect _capInsets;              // restricted to the image size
  std::string _textureFile;
  bool _barRendererAdaptDirty = true;

 private:
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
