/*
 * Shows a single image through a Scale9Sprite held as a protected child. Loading stores the
 * image's natural size, offers it to the widget as its content size and marks the renderer for
 * adapting. Resizing and nine-slice switching set the same mark, and adaptRenderers then does the
 * fitting once for however many changes came before. Cap insets are restricted to the stored
 * natural size, so they belong after the load.
 */
#include "ui/ImageView.h"

#include "2d/Sprite.h"
#include "ui/Helper.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetSupport.h"

namespace gx::ui {

ObjectFactory::TInfo ImageView::__Type("ImageView", &ImageView::createInstance);

ImageView::ImageView() = default;

ImageView::~ImageView() = default;

ImageView* ImageView::create() {
  return gx::create<ImageView>([](ImageView* made) { return made->init(); });
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType) {
  return gx::create<ImageView>([&](ImageView* view) { return view->init(imageFileName, texType); });
}

Ref* ImageView::createInstance() {
  return create();
}

bool ImageView::init() {
  if (!Widget::init()) return false;
  _imageTexType = TextureResType::LOCAL;
  return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType) {
  if (!Widget::init()) return false;
  // loadTexture uses _imageRenderer without a null check, so initRenderer must have run by the
  // time Widget::init returns.
  loadTexture(imageFileName, texType);
  return true;
}

std::string ImageView::getDescription() const {
  return "ImageView";
}

void ImageView::initRenderer() {
  _imageRenderer = Scale9Sprite::create();
  _imageRenderer->setScale9Enabled(false);
  addProtectedChild(_imageRenderer, -1, -1);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
  // Name and type must both match for the load to be skipped: the same name as LOCAL and then as
  // PLIST loads twice.
  if (fileName.empty() || (_textureFile == fileName && _imageTexType == texType)) return;
  _textureFile = fileName;
  _imageTexType = texType;
  loadImage(_imageRenderer, fileName, texType);
  _imageTextureSize = _imageRenderer->getContentSize();
  updateChildrenDisplayedRGBA();
  updateContentSizeWithTextureSize(_imageTextureSize);
  _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect) {
  if (_scale9Enabled) return;
  if (Sprite* sprite = _imageRenderer->getSprite()) sprite->setTextureRect(rect);
}

void ImageView::setScale9Enabled(bool enabled) {
  if (_scale9Enabled == enabled) return;
  _scale9Enabled = enabled;
  _imageRenderer->setScale9Enabled(_scale9Enabled);
  // _scale9Enabled is already updated here, because ignoreContentAdaptWithSize refuses true while
  // it is set and would block the return to the natural size on switching off.
  switchIgnoreSizeForScale9(this, _scale9Enabled, &_prevIgnoreSize);
  // The renderer receives insets only while nine-sliced, so the ones stored earlier are sent on
  // now.
  setCapInsets(_capInsets);
  _imageRendererAdaptDirty = true;
}

void ImageView::setCapInsets(const Rect& capInsets) {
  _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
  if (_scale9Enabled) _imageRenderer->setCapInsets(_capInsets);
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
  // A nine-sliced image keeps the size it was given.
  if (_scale9Enabled && ignore) return;
  Widget::ignoreContentAdaptWithSize(ignore);
  _prevIgnoreSize = ignore;
}

Node* ImageView::getVirtualRenderer() {
  return _imageRenderer;
}

void ImageView::onSizeChanged() {
  Widget::onSizeChanged();
  _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
  if (!_imageRendererAdaptDirty) return;
  imageTextureScaleChangedWithSize();
  _imageRendererAdaptDirty = false;
}

void ImageView::imageTextureScaleChangedWithSize() {
  Vec2 scale;
  fitRenderer(_imageRenderer, _contentSize, _imageTextureSize, _ignoreSize, _scale9Enabled, &scale);
}

Widget* ImageView::createCloneInstance() {
  return create();
}

void ImageView::copySpecialProperties(Widget* widget) {
  auto* view = dynamic_cast<ImageView*>(widget);
  if (view == nullptr) return;
  _prevIgnoreSize = view->_prevIgnoreSize;
  setScale9Enabled(view->_scale9Enabled);
  loadTexture(view->_textureFile, view->_imageTexType);
  // Comes after loadTexture, which sets the size these insets are restricted to.
  setCapInsets(view->_capInsets);
}

void ImageView::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_imageRenderer});
}

}  // namespace gx::ui
