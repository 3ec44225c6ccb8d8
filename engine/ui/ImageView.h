// The plain image widget: one image drawn by a nine-slice sprite that keeps its natural size,
// is scaled to the widget's size, or (nine-sliced) is stretched to it with fixed borders. It
// has no pressed or disabled look.
#pragma once

#include <string>

#include "2d/NodeLink.h"
#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace gx::ui {

class Scale9Sprite;

class ImageView : public Widget {
 public:
  ImageView();
  ~ImageView() override;

  static ImageView* create();
  static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
  static Ref* createInstance();

  std::string getDescription() const override;
  bool init() override;
  virtual bool init(const std::string& imageFileName, TextureResType texType);

  void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
  // Shows only that part of the texture; nothing while nine-sliced or before a load.
  void setTextureRect(const Rect& rect);
  void setScale9Enabled(bool enabled);
  bool isScale9Enabled() const { return _scale9Enabled; }
  void setCapInsets(const Rect& capInsets);
  const Rect& getCapInsets() const { return _capInsets; }

  void ignoreContentAdaptWithSize(bool ignore) override;
  Node* getVirtualRenderer() override;
  Size getVirtualRendererSize() const override { return _imageTextureSize; }
  Scale9Sprite* getImageRenderer() const { return _imageRenderer; }

  // The renderers: links (see NodeLink.h), kept while a script takes them out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  void initRenderer() override;
  void adaptRenderers() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;
  void imageTextureScaleChangedWithSize();

  bool _scale9Enabled = false;
  bool _prevIgnoreSize = true;             // restored when nine-slice is switched off
  Rect _capInsets;                         // restricted to the image size
  NodeLink<Scale9Sprite> _imageRenderer{this};  // protected child
  std::string _textureFile;                // last name loaded
  TextureResType _imageTexType = TextureResType::LOCAL;
  Size _imageTextureSize;  // natural size of the loaded image
  bool _imageRendererAdaptDirty = true;

 private:
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
