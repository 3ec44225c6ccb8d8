/*
 * Builds a toggle from five sprites that share one _images table, so loading, marking and
 * refitting are written once for all of them. Press-state changes pick which sprites show, and a
 * completed release flips _isSelected and reports it. Loading or resizing only sets adaptDirty;
 * adaptRenderers fits later and stores the background's scale, which the press states build on.
 * Selection, loading and looks all dereference the sprites, so init has to run before them.
 */
#include "ui/CheckBox.h"

#include "2d/Sprite.h"
#include "ui/WidgetSupport.h"

namespace gx::ui {

ObjectFactory::TInfo CheckBox::__Type("CheckBox", &CheckBox::createInstance);

namespace {

constexpr int kRendererZOrder = -1;
constexpr int kCheckBoxRendererTag = -1;

// Slots of _images. initRenderer creates the sprites in this order, and loadImage and fitRenderer
// recognise the background by the address of its slot, so the order must change in step.
enum ImageIndex { kBackground = 0, kBackgroundSelected, kCross, kBackgroundDisabled, kCrossDisabled };

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

CheckBox::CheckBox() {
  setTouchEnabled(true);
}

CheckBox::~CheckBox() = default;

CheckBox* CheckBox::create() {
  return gx::create<CheckBox>([](CheckBox* made) { return made->init(); });
}

// The short form leaves the pressed and both disabled names empty. loadImage skips empty names, so
// pressing falls back to the zoom and disabling to the gray look.
CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType) {
  return create(backGround, "", cross, "", "", texType);
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
  return gx::create<CheckBox>([&](CheckBox* box) {
    return box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
  });
}

Ref* CheckBox::createInstance() {
  return create();
}

bool CheckBox::init() {
  if (!Widget::init()) return false;
  // _isSelected starts true so that this call gets past setSelected's equality test and really
  // hides the cross. With a false default it would return early and a new, unselected box would
  // show its cross.
  setSelected(false);
  return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected,
                    const std::string& cross, const std::string& backGroundDisabled,
                    const std::string& frontCrossDisabled, TextureResType texType) {
  // The plain init goes first because loading writes into the sprites. loadTextures reports
  // nothing back, so a failed image does not make this return false.
  if (!init()) return false;
  loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
  return true;
}

std::string CheckBox::getDescription() const {
  return "CheckBox";
}

void CheckBox::initRenderer() {
  NodeLink<Sprite>* renderers[] = {&_backGroundBoxRenderer, &_backGroundSelectedBoxRenderer,
                                   &_frontCrossRenderer, &_backGroundBoxDisabledRenderer,
                                   &_frontCrossDisabledRenderer};
  // The same i picks the link and the Image that borrows its pointer, so the array must follow
  // ImageIndex. Swapping entries 1 and 2 would load the cross picture into the pressed box's
  // sprite.
  for (int i = 0; i < 5; ++i) {
    *renderers[i] = Sprite::create();
    _images[i].renderer = *renderers[i];
    addProtectedChild(*renderers[i], kRendererZOrder, kCheckBoxRendererTag);
  }
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType) {
  loadTextureBackGround(backGround, texType);
  loadTextureBackGroundSelected(backGroundSelected, texType);
  loadTextureFrontCross(cross, texType);
  loadTextureBackGroundDisabled(backGroundDisabled, texType);
  loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void CheckBox::loadImage(Image& image, const std::string& name, TextureResType texType) {
  // An empty name keeps the current image rather than clearing it. The same name with another type
  // does load again, because the two may name different images.
  if (name.empty() || (image.fileName == name && image.texType == texType)) return;
  image.fileName = name;
  image.texType = texType;
  ui::loadImage(image.renderer, name, texType);
  updateChildrenDisplayedRGBA();
  if (&image == &_images[kBackground]) updateContentSizeWithTextureSize(image.renderer->getContentSize());
  // Set even when the content size did not change, as with a new cross image, because the new
  // picture may need another scale.
  image.adaptDirty = true;
}

void CheckBox::loadTextureBackGround(const std::string& name, TextureResType texType) {
  loadImage(_images[kBackground], name, texType);
}

void CheckBox::loadTextureBackGroundSelected(const std::string& name, TextureResType texType) {
  loadImage(_images[kBackgroundSelected], name, texType);
}

void CheckBox::loadTextureFrontCross(const std::string& name, TextureResType texType) {
  loadImage(_images[kCross], name, texType);
}

void CheckBox::loadTextureBackGroundDisabled(const std::string& name, TextureResType texType) {
  loadImage(_images[kBackgroundDisabled], name, texType);
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType) {
  loadImage(_images[kCrossDisabled], name, texType);
}

Node* CheckBox::getVirtualRenderer() {
  return _backGroundBoxRenderer;
}

Size CheckBox::getVirtualRendererSize() const {
  return _backGroundBoxRenderer != nullptr ? _backGroundBoxRenderer->getContentSize() : Size::ZERO;
}

// ---------------------------------------------------------------------------
// State and events
// ---------------------------------------------------------------------------

void CheckBox::setSelected(bool selected) {
  if (selected == _isSelected) return;
  _isSelected = selected;
  _frontCrossRenderer->setVisible(_isSelected);
}

void CheckBox::releaseUpEvent() {
  Widget::releaseUpEvent();
  // The flip comes before the report, so a listener that calls isSelected sees the new value.
  setSelected(!_isSelected);
  dispatchSelectChangedEvent(_isSelected);
}

void CheckBox::dispatchSelectChangedEvent(bool selected) {
  const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
  // A listener may remove the check box from its parent.
  retain();
  if (_checkBoxEventCallback) _checkBoxEventCallback(this, type);
  if (_ccEventCallback) _ccEventCallback(this, static_cast<int>(type));
  release();
}

// ---------------------------------------------------------------------------
// Looks
// ---------------------------------------------------------------------------

void CheckBox::setLook(GLProgramState* state) {
  if (state == nullptr) return;
  _backGroundBoxRenderer->setGLProgramState(state);
  _frontCrossRenderer->setGLProgramState(state);
}

void CheckBox::setBoxScale(float scaleX, float scaleY) {
  _backGroundBoxRenderer->setScale(scaleX, scaleY);
  _frontCrossRenderer->setScale(scaleX, scaleY);
}

void CheckBox::onPressStateChangedToNormal() {
  _backGroundBoxRenderer->setVisible(true);
  _backGroundSelectedBoxRenderer->setVisible(false);
  _backGroundBoxDisabledRenderer->setVisible(false);
  _frontCrossDisabledRenderer->setVisible(false);
  setLook(getNormalGLProgramState());
  setBoxScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
  // Disabling hides the cross, so a selected box has to bring it back here. An unselected one
  // needs no call, since setSelected already hid it.
  if (_isSelected) _frontCrossRenderer->setVisible(true);
}

void CheckBox::onPressStateChangedToPressed() {
  setLook(getNormalGLProgramState());
  if (!_images[kBackgroundSelected].fileName.empty()) {
    _backGroundBoxRenderer->setVisible(false);
    _backGroundSelectedBoxRenderer->setVisible(true);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
    return;
  }
  // The zoom is added to each axis, not multiplied: fitted scales of 2.0 and 1.5 with a zoom of
  // 0.1 give 2.1 and 1.6. Starting from the stored scales, not the sprite's current one, keeps
  // repeated presses from piling up.
  setBoxScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
}

void CheckBox::onPressStateChangedToDisabled() {
  // Both disabled names are needed before the disabled box takes over. With only one of them, the
  // normal box gets the gray program state instead.
  if (!_images[kBackgroundDisabled].fileName.empty() && !_images[kCrossDisabled].fileName.empty()) {
    _backGroundBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(true);
  } else {
    setLook(getGrayGLProgramState());
  }
  _backGroundSelectedBoxRenderer->setVisible(false);
  _frontCrossRenderer->setVisible(false);
  setBoxScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
  if (_isSelected) _frontCrossDisabledRenderer->setVisible(true);
}

// ---------------------------------------------------------------------------
// Size and fitting
// ---------------------------------------------------------------------------

void CheckBox::onSizeChanged() {
  Widget::onSizeChanged();
  // The work waits for adaptRenderers, so several size changes in a row cost one refit.
  for (Image& image : _images) image.adaptDirty = true;
}

void CheckBox::adaptRenderers() {
  for (Image& image : _images) {
    if (!image.adaptDirty) continue;
    fitRenderer(image);
    image.adaptDirty = false;
  }
}

void CheckBox::fitRenderer(Image& image) {
  const bool background = &image == &_images[kBackground];
  float scaleX = 1.0f, scaleY = 1.0f;
  // While the size is ignored, fitScale is not called and both scales stay at 1, so the image
  // keeps its natural size.
  const bool fits =
      !_ignoreSize && fitScale(_contentSize, image.renderer->getContentSize(), &scaleX, &scaleY);
  image.renderer->setScale(scaleX, scaleY);
  if (background) {
    // Kept apart from the sprite because the sprite's own scale may include the press zoom.
    _backgroundTextureScaleX = scaleX;
    _backgroundTextureScaleY = scaleY;
  }
  // A renderer without a size is left where it was.
  if (!_ignoreSize && !fits) return;
  image.renderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

// ---------------------------------------------------------------------------
// Cloning
// ---------------------------------------------------------------------------

Widget* CheckBox::createCloneInstance() {
  return create();
}

void CheckBox::copySpecialProperties(Widget* widget) {
  auto* box = dynamic_cast<CheckBox*>(widget);
  if (box == nullptr) return;
  loadTextureBackGround(box->_images[kBackground].fileName, box->_images[kBackground].texType);
  loadTextureBackGroundSelected(box->_images[kBackgroundSelected].fileName,
                                box->_images[kBackgroundSelected].texType);
  loadTextureFrontCross(box->_images[kCross].fileName, box->_images[kCross].texType);
  loadTextureBackGroundDisabled(box->_images[kBackgroundDisabled].fileName,
                                box->_images[kBackgroundDisabled].texType);
  loadTextureFrontCrossDisabled(box->_images[kCrossDisabled].fileName, box->_images[kCrossDisabled].texType);
  setSelected(box->_isSelected);
  // The clone gets copies of the callables, so anything they captured by pointer is shared with
  // the model, while the sender passed to them is the clone.
  _checkBoxEventCallback = box->_checkBoxEventCallback;
  _ccEventCallback = box->_ccEventCallback;
  _zoomScale = box->_zoomScale;
  _backgroundTextureScaleX = box->_backgroundTextureScaleX;
  _backgroundTextureScaleY = box->_backgroundTextureScaleY;
}

void CheckBox::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_backGroundBoxRenderer, _backGroundSelectedBoxRenderer, _frontCrossRenderer,
                      _backGroundBoxDisabledRenderer, _frontCrossDisabledRenderer});
}

}  // namespace gx::ui
