/*
 * Implements a push button drawn by three image renderers (normal, pressed, disabled) and a title
 * label. Loading an image records its name, type and size and marks its renderer dirty;
 * adaptRenderers later fits the dirty renderers to the content size and, for the normal and
 * pressed ones, stores the resulting scales. The press-state methods choose which renderer shows
 * and zoom from those stored scales. The button's own size comes from the normal image, the title,
 * both together when _unifySize is set, or the size it was given. The renderers must exist before
 * images, insets or title properties are set.
 */
#include "ui/Button.h"

#include <algorithm>

#include "2d/ActionTransform.h"
#include "2d/Label.h"
#include "platform/FileUtils.h"
#include "ui/Helper.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetSupport.h"

namespace gx::ui {

ObjectFactory::TInfo Button::__Type("Button", &Button::createInstance);

namespace {

// The title's order is one higher than that of the images, which places it over whichever of them
// is visible.
constexpr int kImageZOrder = -2;
constexpr int kTitleZOrder = -1;
constexpr int kRendererTag = -1;
constexpr float kZoomActionTime = 0.05f;

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

Button::Button() {
  setTouchEnabled(true);
}

Button::~Button() = default;

Button* Button::create() {
  return gx::create<Button>([](Button* made) { return made->init(); });
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
  return gx::create<Button>(
      [&](Button* button) { return button->init(normalImage, selectedImage, disableImage, texType); });
}

Ref* Button::createInstance() {
  return create();
}

bool Button::init() {
  return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disableImage, TextureResType texType) {
  // Loading uses the renderers without a null test, so they must exist by the time Widget::init
  // has returned.
  if (!Widget::init()) return false;
  loadTextures(normalImage, selectedImage, disableImage, texType);
  return true;
}

std::string Button::getDescription() const {
  return "Button";
}

void Button::initRenderer() {
  _buttonNormalRenderer = Scale9Sprite::create();
  _buttonClickedRenderer = Scale9Sprite::create();
  _buttonDisableRenderer = Scale9Sprite::create();
  _buttonNormalRenderer->setScale9Enabled(false);
  _buttonClickedRenderer->setScale9Enabled(false);
  _buttonDisableRenderer->setScale9Enabled(false);
  _titleRenderer = Label::create();
  // Anchored at its middle, the title sits centred on the position onSizeChanged gives it and
  // zooms evenly around that point.
  _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
  addProtectedChild(_buttonNormalRenderer, kImageZOrder, kRendererTag);
  addProtectedChild(_buttonClickedRenderer, kImageZOrder, kRendererTag);
  addProtectedChild(_buttonDisableRenderer, kImageZOrder, kRendererTag);
  addProtectedChild(_titleRenderer, kTitleZOrder, kRendererTag);
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
  // An empty name leaves that state's image as it is, so a caller may pass only the images it has.
  loadTextureNormal(normal, texType);
  loadTexturePressed(selected, texType);
  loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
  // The same name with another texture type still reloads, because the type is part of the
  // comparison.
  if (normal.empty() || (_normalFileName == normal && _normalTexType == texType)) return;
  _normalFileName = normal;
  _normalTexType = texType;
  loadImage(_buttonNormalRenderer, normal, texType);
  // The size can be read only after loadImage; cap insets are later restricted against it, and it
  // is the size the button reports when it is not unified.
  _normalTextureSize = _buttonNormalRenderer->getContentSize();
  updateChildrenDisplayedRGBA();
  // Only the normal image affects the button's size. A unified button without nine-slicing takes
  // the larger of title and image on each axis; a unified nine-sliced one keeps its size here.
  if (!_unifySize) {
    updateContentSizeWithTextureSize(_normalTextureSize);
  } else if (!_scale9Enabled) {
    updateContentSizeWithTextureSize(getNormalSize());
  }
  _normalTextureLoaded = true;
  _normalTextureAdaptDirty = true;
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
  if (selected.empty() || (_clickedFileName == selected && _pressedTexType == texType)) return;
  _clickedFileName = selected;
  _pressedTexType = texType;
  loadImage(_buttonClickedRenderer, selected, texType);
  _pressedTextureSize = _buttonClickedRenderer->getContentSize();
  updateChildrenDisplayedRGBA();
  // This flag makes the press-state methods swap images; while it is false they zoom the normal
  // image instead.
  _pressedTextureLoaded = true;
  _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
  if (disabled.empty() || (_disabledFileName == disabled && _disabledTexType == texType)) return;
  _disabledFileName = disabled;
  _disabledTexType = texType;
  loadImage(_buttonDisableRenderer, disabled, texType);
  _disabledTextureSize = _buttonDisableRenderer->getContentSize();
  updateChildrenDisplayedRGBA();
  _disabledTextureLoaded = true;
  _disabledTextureAdaptDirty = true;
}

void Button::setCapInsets(const Rect& capInsets) {
  // Each renderer restricts the rectangle against its own texture size, so the three stored insets
  // can differ after one call.
  setCapInsetsNormalRenderer(capInsets);
  setCapInsetsPressedRenderer(capInsets);
  setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
  // The inset is stored even while nine-slicing is off, and setScale9Enabled hands it to the
  // renderer later. It is restricted against the size of the image loaded at this moment, so load
  // the image first.
  _capInsetsNormal = Helper::restrictCapInsetRect(capInsets, _normalTextureSize);
  if (_scale9Enabled) _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
  _capInsetsPressed = Helper::restrictCapInsetRect(capInsets, _pressedTextureSize);
  if (_scale9Enabled) _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
  _capInsetsDisabled = Helper::restrictCapInsetRect(capInsets, _disabledTextureSize);
  if (_scale9Enabled) _buttonDisableRenderer->setCapInsets(_capInsetsDisabled);
}

void Button::setScale9Enabled(bool enabled) {
  if (_scale9Enabled == enabled) return;
  _scale9Enabled = enabled;
  _buttonNormalRenderer->setScale9Enabled(enabled);
  _buttonClickedRenderer->setScale9Enabled(enabled);
  _buttonDisableRenderer->setScale9Enabled(enabled);
  // The helper gets the address of _prevIgnoreSize, the flag that ignoreContentAdaptWithSize also
  // records after each request it accepts.
  switchIgnoreSizeForScale9(this, _scale9Enabled, &_prevIgnoreSize);
  // The inset setters reach the renderers only while _scale9Enabled is true, so these calls must
  // follow the assignment above; when nine-slicing is being turned on they deliver insets stored
  // earlier.
  setCapInsetsNormalRenderer(_capInsetsNormal);
  setCapInsetsPressedRenderer(_capInsetsPressed);
  setCapInsetsDisabledRenderer(_capInsetsDisabled);
  _brightStyle = BrightStyle::NONE;
  setBright(_bright);
  // Nine-slicing changes how fitRenderer treats an image, so all three must be fitted again even
  // though the button's size may be the same.
  _normalTextureAdaptDirty = true;
  _pressedTextureAdaptDirty = true;
  _disabledTextureAdaptDirty = true;
}

// ---------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------

void Button::ignoreContentAdaptWithSize(bool ignore) {
  // A unified button drops the request: neither the ignore flag nor _prevIgnoreSize changes, and
  // only the size is computed again.
  if (_unifySize) {
    updateContentSize();
    return;
  }
  // A nine-sliced button keeps the size it was given.
  if (_scale9Enabled && ignore) return;
  Widget::ignoreContentAdaptWithSize(ignore);
  _prevIgnoreSize = ignore;
}

void Button::updateContentSize() {
  if (_unifySize) {
    // The qualified call goes straight to ProtectedNode and bypasses Widget-level overrides. The
    // explicit onSizeChanged after it centres the title and marks the renderers dirty for the new
    // size.
    ProtectedNode::setContentSize(_scale9Enabled ? _customSize : getNormalSize());
    onSizeChanged();
    return;
  }
  // When the size is not ignored, the button keeps the size it was given, whatever the title or
  // image measures.
  if (_ignoreSize) setContentSize(getVirtualRendererSize());
}

Size Button::getNormalSize() const {
  const Size title = _titleRenderer != nullptr ? _titleRenderer->getContentSize() : Size::ZERO;
  const Size image = _buttonNormalRenderer != nullptr ? _buttonNormalRenderer->getContentSize() : Size::ZERO;
  // Each axis is decided separately: a 120x20 title over an 80x40 image gives 120x40, which
  // neither has alone.
  return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

Size Button::getVirtualRendererSize() const {
  if (_unifySize) return getNormalSize();
  // A button with a title but no normal image takes the title's size. Once a normal image has
  // loaded, the title no longer counts here.
  if (!_normalTextureLoaded && _titleRenderer != nullptr && !_titleRenderer->getString().empty()) {
    return _titleRenderer->getContentSize();
  }
  return _normalTextureSize;
}

Node* Button::getVirtualRenderer() {
  // A button that is not bright reports the disabled renderer whatever its style, even when no
  // disabled image was loaded.
  if (!_bright) return _buttonDisableRenderer;
  switch (_brightStyle) {
    case BrightStyle::NORMAL:
      return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
      return _buttonClickedRenderer;
    default:
      // A bright button whose style is NONE has no current renderer, so callers must expect null.
      // setScale9Enabled sets that style just before it calls setBright.
      return nullptr;
  }
}

void Button::onSizeChanged() {
  Widget::onSizeChanged();
  // The null test covers a size change that comes before initRenderer has made the label. A 100x40
  // button puts the title at (50, 20).
  if (_titleRenderer != nullptr) {
    _titleRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
  }
  _normalTextureAdaptDirty = true;
  _pressedTextureAdaptDirty = true;
  _disabledTextureAdaptDirty = true;
}

void Button::adaptRenderers() {
  // Fitting is put off until here, so several image or size changes in between cost one fit per
  // renderer. Code that changes a renderer's image or the content size must set its flag, or the
  // old fit stays.
  if (_normalTextureAdaptDirty) {
    normalTextureScaleChangedWithSize();
    _normalTextureAdaptDirty = false;
  }
  if (_pressedTextureAdaptDirty) {
    pressedTextureScaleChangedWithSize();
    _pressedTextureAdaptDirty = false;
  }
  if (_disabledTextureAdaptDirty) {
    disabledTextureScaleChangedWithSize();
    _disabledTextureAdaptDirty = false;
  }
}

void Button::normalTextureScaleChangedWithSize() {
  Vec2 scale;
  // The scales are stored only when fitRenderer returns true; otherwise the earlier ones stay.
  // They are the resting scales that the press states return to and add the zoom to. A unified
  // button never counts as ignoring its size here, since its title may make it larger than the
  // image.
  if (fitRenderer(_buttonNormalRenderer, _contentSize, _normalTextureSize, _ignoreSize && !_unifySize,
                  _scale9Enabled, &scale)) {
    _normalTextureScaleXInSize = scale.x;
    _normalTextureScaleYInSize = scale.y;
  }
}

void Button::pressedTextureScaleChangedWithSize() {
  Vec2 scale;
  if (fitRenderer(_buttonClickedRenderer, _contentSize, _pressedTextureSize, _ignoreSize && !_unifySize,
                  _scale9Enabled, &scale)) {
    _pressedTextureScaleXInSize = scale.x;
    _pressedTextureScaleYInSize = scale.y;
  }
}

void Button::disabledTextureScaleChangedWithSize() {
  Vec2 scale;
  // The scale is only needed to satisfy the call: the press-state methods never zoom or reset the
  // disabled renderer, so nothing is stored.
  fitRenderer(_buttonDisableRenderer, _contentSize, _disabledTextureSize, _ignoreSize && !_unifySize,
              _scale9Enabled, &scale);
}

// ---------------------------------------------------------------------------
// State visuals
// ---------------------------------------------------------------------------

void Button::onPressStateChangedToNormal() {
  _buttonNormalRenderer->setVisible(true);
  _buttonClickedRenderer->setVisible(false);
  _buttonDisableRenderer->setVisible(false);
  // Takes back the grey that the disabled state may have put on the normal image.
  _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);

  if (_pressedTextureLoaded) {
    // With a pressed image and the pressed action off, pressing only swapped images and scaled
    // nothing, so there is nothing to restore.
    if (!_pressedActionEnabled) return;
    // Running actions are stopped before the scales are set; a ScaleTo still in progress would
    // overwrite them on its next step.
    _buttonNormalRenderer->stopAllActions();
    _buttonClickedRenderer->stopAllActions();
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
    _titleRenderer->stopAllActions();
    // A unified button's title shrinks back over kZoomActionTime; in the other cases it returns to
    // scale 1 at once through the lines at the end.
    if (_unifySize) {
      _titleRenderer->runAction(ScaleTo::create(kZoomActionTime, 1.0f, 1.0f));
      return;
    }
  } else {
    _buttonNormalRenderer->stopAllActions();
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    _titleRenderer->stopAllActions();
  }
  _titleRenderer->setScaleX(1.0f);
  _titleRenderer->setScaleY(1.0f);
}

void Button::onPressStateChangedToPressed() {
  _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
  if (_pressedTextureLoaded) {
    _buttonNormalRenderer->setVisible(false);
    _buttonClickedRenderer->setVisible(true);
    _buttonDisableRenderer->setVisible(false);
    if (_pressedActionEnabled) {
      _buttonNormalRenderer->stopAllActions();
      _buttonClickedRenderer->stopAllActions();
      // The zoom is added to the fitted scale, not multiplied. With a fitted scale of 0.5 and a
      // zoom of 0.1 the image goes to 0.6, a fifth larger, while the title goes from 1.0 to 1.1, a
      // tenth larger.
      _buttonClickedRenderer->runAction(ScaleTo::create(kZoomActionTime,
                                                        _pressedTextureScaleXInSize + _zoomScale,
                                                        _pressedTextureScaleYInSize + _zoomScale));
      _titleRenderer->stopAllActions();
      _titleRenderer->runAction(ScaleTo::create(kZoomActionTime, 1.0f + _zoomScale, 1.0f + _zoomScale));
    }
    return;
  }
  // Without a pressed image the normal image and the title zoom at once, whatever the
  // pressed-action setting.
  _buttonNormalRenderer->setVisible(true);
  _buttonDisableRenderer->setVisible(false);
  _buttonNormalRenderer->stopAllActions();
  // Starting from the stored scale rather than the current one keeps repeated presses from adding
  // the zoom twice.
  _buttonNormalRenderer->setScale(_normalTextureScaleXInSize + _zoomScale,
                                  _normalTextureScaleYInSize + _zoomScale);
  _titleRenderer->stopAllActions();
  _titleRenderer->setScaleX(1.0f + _zoomScale);
  _titleRenderer->setScaleY(1.0f + _zoomScale);
}

void Button::onPressStateChangedToDisabled() {
  // A disabled image replaces the normal one. Without it the normal renderer is turned grey, which
  // both other states undo, and with neither image loaded no renderer is switched on.
  if (_disabledTextureLoaded) {
    _buttonNormalRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(true);
  } else if (_normalTextureLoaded) {
    _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
  }
  _buttonClickedRenderer->setVisible(false);
  _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
  _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
}

// ---------------------------------------------------------------------------
// Title
// ---------------------------------------------------------------------------

void Button::setTitleText(const std::string& text) {
  if (text == _titleRenderer->getString()) return;
  _titleRenderer->setString(text);
  // The title can decide the size, alone or together with the image, so the size is computed after
  // the new text is in place.
  updateContentSize();
}

const std::string& Button::getTitleText() const {
  return _titleRenderer->getString();
}

void Button::setTitleColor(const Color3B& color) {
  _titleRenderer->setTextColor(Color4B(color));
}

Color3B Button::getTitleColor() const {
  return Color3B(_titleRenderer->getTextColor());
}

void Button::setTitleFontSize(float size) {
  // A TTF label carries its size inside its configuration as a whole number, while a system-font
  // label takes the float directly.
  if (_type == FontType::TTF) {
    TTFConfig config = _titleRenderer->getTTFConfig();
    config.fontSize = static_cast<int>(size);
    _titleRenderer->setTTFConfig(config);
  } else {
    _titleRenderer->setSystemFontSize(size);
  }
  updateContentSize();
  // Only the whole part is kept, so 18.7 is remembered as 18; setTitleFontName uses this value
  // when it changes the font.
  _fontSize = static_cast<int>(size);
}

void Button::setTitleFontName(const std::string& fontName) {
  // The name is taken as a TTF file when such a file exists and as a system font name otherwise.
  // Either way the remembered size is applied again, so a change of font kind keeps it.
  if (FileUtils::getInstance()->isFileExist(fontName)) {
    TTFConfig config = _titleRenderer->getTTFConfig();
    config.fontFilePath = fontName;
    config.fontSize = _fontSize;
    _titleRenderer->setTTFConfig(config);
    _type = FontType::TTF;
  } else {
    _titleRenderer->setSystemFontName(fontName);
    // The refresh is asked for only when leaving a TTF font, so this test must run before _type is
    // overwritten below.
    if (_type == FontType::TTF) _titleRenderer->requestSystemFontRefresh();
    _titleRenderer->setSystemFontSize(static_cast<float>(_fontSize));
    _type = FontType::SYSTEM;
  }
  _fontName = fontName;
  updateContentSize();
}

// ---------------------------------------------------------------------------
// Cloning
// ---------------------------------------------------------------------------

Widget* Button::createCloneInstance() {
  return create();
}

void Button::copySpecialProperties(Widget* widget) {
  auto* button = dynamic_cast<Button*>(widget);
  if (button == nullptr) return;
  // Copied before setScale9Enabled, which passes this flag's address to its helper.
  _prevIgnoreSize = button->_prevIgnoreSize;
  setScale9Enabled(button->_scale9Enabled);
  loadTextureNormal(button->_normalFileName, button->_normalTexType);
  loadTexturePressed(button->_clickedFileName, button->_pressedTexType);
  loadTextureDisabled(button->_disabledFileName, button->_disabledTexType);
  // Insets follow the images because they are restricted against the loaded texture sizes.
  setCapInsetsNormalRenderer(button->_capInsetsNormal);
  setCapInsetsPressedRenderer(button->_capInsetsPressed);
  setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
  setTitleText(button->getTitleText());
  // The name goes before the size because it sets _type, which setTitleFontSize uses to choose
  // between the TTF and system-font paths.
  setTitleFontName(button->getTitleFontName());
  setTitleFontSize(button->getTitleFontSize());
  setTitleColor(button->getTitleColor());
  setPressedActionEnabled(button->_pressedActionEnabled);
  setZoomScale(button->_zoomScale);
}

void Button::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer, _titleRenderer});
}

}  // namespace gx::ui
