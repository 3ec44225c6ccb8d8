/*
 * An editable text widget is built here from two parts: a renderer that talks to the input method,
 * and the widget around it. The renderer acts as its own delegate and only records what happened
 * in four flags. The widget's update, scheduled on entering the scene, reads and clears those
 * flags each frame, measures the text again after edits and calls the listeners. Length limit and
 * password mask are applied both to typed input, in the renderer's insertText, and to text set by
 * code, in TextField::setString. Layout changes wait behind a dirty flag until adaptRenderers.
 */
#include "ui/TextField.h"

#include <cstring>

#include "base/StringUtils.h"
#include "base/Touch.h"
#include "platform/FileUtils.h"
#include "ui/Helper.h"
#include "ui/WidgetSupport.h"

namespace gx::ui {

ObjectFactory::TInfo TextField::__Type("TextField", &TextField::createInstance);

namespace {

constexpr int kTextFieldRendererZOrder = -1;
constexpr int kTextFieldRendererTag = -1;

// Limits and masks count characters, not bytes: an accented letter stored as two UTF-8 bytes
// counts as one.
int characterCount(const std::string& text) {
  return StringUtils::getCharacterCountInUTF8String(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// UICCTextField: the renderer and its own delegate
// ---------------------------------------------------------------------------

UICCTextField::UICCTextField() = default;

UICCTextField::~UICCTextField() = default;

UICCTextField* UICCTextField::create(const std::string& placeholder, const std::string& fontName,
                                     float fontSize) {
  auto* field = gx::create<UICCTextField>(
      [&](UICCTextField* made) { return made->initWithPlaceHolder("", fontName, fontSize); });
  // The placeholder is applied only to a field that was initialised, and an empty one is skipped.
  if (field == nullptr) return nullptr;
  if (!placeholder.empty()) field->setPlaceHolder(placeholder);
  return field;
}

void UICCTextField::onEnter() {
  Node::onEnter();
  // The field becomes its own delegate here, so the onTextField callbacks below can fill the flags
  // that TextField::update reads.
  setDelegate(this);
}

// The flag is just a record for TextField::update. Returning false lets the action go ahead; true
// refuses it, as onTextFieldInsertText does when the text is full.
bool UICCTextField::onTextFieldAttachWithIME(TextFieldTTF*) {
  _attachWithIME = true;
  return false;
}

bool UICCTextField::onTextFieldDetachWithIME(TextFieldTTF*) {
  _detachWithIME = true;
  return false;
}

bool UICCTextField::onTextFieldInsertText(TextFieldTTF*, const char* text, size_t nLen) {
  // A lone line feed ends the input; it is no insertion of its own.
  if (nLen == 1 && std::strcmp(text, "\n") == 0) return false;
  _insertText = true;
  // The limit is tested against the text already present, so this refuses input only once the
  // field is full. Trimming input that fits in part is the work of insertText.
  return _maxLengthEnabled && characterCount(getString()) >= _maxLength;
}

bool UICCTextField::onTextFieldDeleteBackward(TextFieldTTF*, const char*, size_t) {
  _deleteBackward = true;
  return false;
}

// Cuts the input to the room left before the base class sees it. With a maximum of 5, "abc"
// present and "defg" arriving, 3 + 4 exceeds 5, so only the first 5 - 3 = 2 characters, "de", go
// in. A lone line feed skips the limit, so it can end the input even in a full field.
void UICCTextField::insertText(const char* text, size_t len) {
  if (text == nullptr) return;
  // The copy stops at len bytes or at the first zero byte, whichever comes first, so the text need
  // not be terminated within len.
  std::string input(text, strnlen(text, len));
  if (input != "\n" && _maxLengthEnabled) {
    const int current = characterCount(getString());
    if (current >= _maxLength) {
      // Nothing is inserted, but a password field still gets its mask drawn again.
      if (_passwordEnabled) setPasswordText(getString());
      return;
    }
    const int incoming = characterCount(input);
    if (current + incoming > _maxLength) {
      input = Helper::getSubStringOfUTF8String(input, 0, static_cast<std::string::size_type>(_maxLength - current));
    }
  }
  TextFieldTTF::insertText(input.c_str(), input.size());
  // The mask has to be applied again after the base class has changed the text. With no characters
  // it is skipped, so that an empty mask does not replace what the base class shows for an empty
  // field.
  if (_passwordEnabled && TextFieldTTF::getCharCount() > 0) setPasswordText(getString());
}

void UICCTextField::deleteBackward() {
  TextFieldTTF::deleteBackward();
  if (_passwordEnabled && TextFieldTTF::getCharCount() > 0) setPasswordText(getString());
}

// Builds one mask unit per character, up to the limit: four characters with "*" give "****". The
// qualified call to Label::setString bypasses any override, so the mask is not treated as new
// field text.
void UICCTextField::setPasswordText(const std::string& text) {
  int count = characterCount(text);
  if (_maxLengthEnabled && count > _maxLength) count = _maxLength;
  std::string mask;
  for (int i = 0; i < count; ++i) mask += _passwordStyleText;
  Label::setString(mask);
}

// Accepts exactly one byte from 33 to 126 and otherwise keeps the current mask. "*" is 42 and
// passes, while a space is 32 and does not. Bytes from 0x80 up become negative as signed char and
// fail the first comparison.
void UICCTextField::setPasswordStyleText(const std::string& styleText) {
  if (styleText.size() != 1) return;
  const auto value = static_cast<signed char>(styleText[0]);
  if (value <= 32 || value == 127) return;
  _passwordStyleText = styleText;
}

// ---------------------------------------------------------------------------
// TextField: creation
// ---------------------------------------------------------------------------

TextField::TextField() = default;

TextField::~TextField() = default;

TextField* TextField::create() {
  return gx::create<TextField>([](TextField* made) { return made->init(); });
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
  return gx::create<TextField>([&](TextField* field) {
    // The setters below use the renderer, so they run only after init has succeeded.
    if (!field->init()) return false;
    field->setFontName(fontName);
    field->setFontSize(fontSize);
    field->setPlaceHolder(placeholder);
    return true;
  });
}

Ref* TextField::createInstance() {
  return create();
}

bool TextField::init() {
  if (!Widget::init()) return false;
  // Touches have to be enabled for onTouchBegan to open and close the input method.
  setTouchEnabled(true);
  return true;
}

std::string TextField::getDescription() const {
  return "TextField";
}

void TextField::initRenderer() {
  _textFieldRenderer = UICCTextField::create("input words here", "Thonburi", 20);
  addProtectedChild(_textFieldRenderer, kTextFieldRendererZOrder, kTextFieldRendererTag);
}

void TextField::onEnter() {
  Widget::onEnter();
  // Without this, update would not run each frame, and the recorded input would never reach the
  // listeners.
  scheduleUpdate();
}

// ---------------------------------------------------------------------------
// Touches and the input method
// ---------------------------------------------------------------------------

void TextField::setTouchSize(const Size& size) {
  _touchWidth = size.width;
  _touchHeight = size.height;
}

Size TextField::getTouchSize() const {
  return Size(_touchWidth, _touchHeight);
}

// The custom touch area replaces the widget's own test only while _useTouchArea is set. The
// rectangle is shifted by the anchor in node space: a 100 by 40 area with anchor (0.5, 0.5) starts
// at (-50, -20) and reaches (50, 20).
bool TextField::hitTest(const Vec2& point) const {
  if (!_useTouchArea) return Widget::hitTest(point);
  const Vec2 nodePoint = convertToNodeSpace(point);
  const Rect area(-_touchWidth * _anchorPoint.x, -_touchHeight * _anchorPoint.y, _touchWidth, _touchHeight);
  return area.containsPoint(nodePoint);
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
  // The base class goes first because _hitted is read right after it. A touch that hits opens the
  // input method, one that misses closes it, and the base result is returned unchanged either way.
  const bool claimed = Widget::onTouchBegan(touch, event);
  if (_hitted) {
    _textFieldRenderer->attachWithIME();
  } else {
    didNotSelectSelf();
  }
  return claimed;
}

void TextField::attachWithIME() {
  _textFieldRenderer->attachWithIME();
}

void TextField::didNotSelectSelf() {
  _textFieldRenderer->detachWithIME();
}

// Each record once a frame, in a fixed order, one frame after the input method acted.
void TextField::update(float) {
  // Each flag is cleared before its event is sent, so a record made again inside a callback is
  // kept and not wiped afterwards. If both happened since the last frame, listeners hear the
  // detach before the attach.
  if (getDetachWithIME()) {
    setDetachWithIME(false);
    sendEvent(EventType::DETACH_WITH_IME);
  }
  if (getAttachWithIME()) {
    setAttachWithIME(false);
    sendEvent(EventType::ATTACH_WITH_IME);
  }
  if (getInsertText()) {
    setInsertText(false);
    // The size is updated before the event, so a listener that reads the widget sees the size for
    // the new text.
    rendererChanged();
    sendEvent(EventType::INSERT_TEXT);
  }
  if (getDeleteBackward()) {
    setDeleteBackward(false);
    rendererChanged();
    sendEvent(EventType::DELETE_BACKWARD);
  }
}

// A callback may drop the last outside reference to this widget. The extra retain keeps it alive
// until both callbacks have returned.
void TextField::sendEvent(EventType type) {
  retain();
  if (_eventCallback) _eventCallback(this, type);
  if (_ccEventCallback) _ccEventCallback(this, static_cast<int>(type));
  release();
}

// ---------------------------------------------------------------------------
// Text, placeholder, colours and fonts
// ---------------------------------------------------------------------------

void TextField::rendererChanged() {
  // Marked directly, so the renderer is laid out again even if its new size leaves the content
  // size unchanged.
  _textFieldRendererAdaptDirty = true;
  updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
}

void TextField::setString(const std::string& text) {
  // The copy is needed for more than trimming: setMaxLength and setPasswordStyleText pass in the
  // renderer's own string, which the password branch below empties before inserting the value
  // again.
  std::string value = text;
  if (isMaxLengthEnabled()) {
    const int maxLength = getMaxLength();
    if (characterCount(value) > maxLength) {
      // A negative limit is raised to 0, because converting it to the unsigned size type would
      // give a huge length. A limit of 3 turns "hello" into "hel", and a limit of -1 leaves
      // nothing.
      value = Helper::getSubStringOfUTF8String(value, 0, static_cast<std::string::size_type>(maxLength < 0 ? 0 : maxLength));
    }
  }
  if (isPasswordEnabled()) {
    _textFieldRenderer->setPasswordText(value);
    // Emptying the field first lets insertText apply the whole value as fresh input, which ends
    // with the mask drawn over it.
    _textFieldRenderer->setString("");
    _textFieldRenderer->insertText(value.c_str(), value.size());
  } else {
    _textFieldRenderer->setString(value);
  }
  rendererChanged();
}

const std::string& TextField::getString() const {
  return _textFieldRenderer->getString();
}

int TextField::getStringLength() const {
  return _textFieldRenderer->getStringLength();
}

void TextField::setPlaceHolder(const std::string& value) {
  _textFieldRenderer->setPlaceHolder(value);
  rendererChanged();
}

const std::string& TextField::getPlaceHolder() const {
  return _textFieldRenderer->getPlaceHolder();
}

const Color4B& TextField::getPlaceHolderColor() const {
  return _textFieldRenderer->getColorSpaceHolder();
}

void TextField::setPlaceHolderColor(const Color3B& color) {
  _textFieldRenderer->setColorSpaceHolder(color);
}

void TextField::setPlaceHolderColor(const Color4B& color) {
  _textFieldRenderer->setColorSpaceHolder(color);
}

const Color4B& TextField::getTextColor() const {
  return _textFieldRenderer->getTextColor();
}

void TextField::setTextColor(const Color4B& textColor) {
  _textFieldRenderer->setTextColor(textColor);
}

void TextField::setFontName(const std::string& name) {
  if (FileUtils::getInstance()->isFileExist(name)) {
    TTFConfig config = _textFieldRenderer->getTTFConfig();
    config.fontFilePath = name;
    // Writes the remembered size, which may have been set while a system font was in use.
    // copySpecialProperties relies on this by setting the size before the name.
    config.fontSize = _fontSize;
    _textFieldRenderer->setTTFConfig(config);
    _fontType = FontType::TTF;
  } else {
    _textFieldRenderer->setSystemFontName(name);
    // Reads the type from before this call, so it must stay ahead of the assignment below.
    if (_fontType == FontType::TTF) _textFieldRenderer->requestSystemFontRefresh();
    _fontType = FontType::SYSTEM;
  }
  _fontName = name;
  rendererChanged();
}

void TextField::setFontSize(int size) {
  if (_fontType == FontType::SYSTEM) {
    _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
  } else {
    TTFConfig config = _textFieldRenderer->getTTFConfig();
    config.fontSize = size;
    _textFieldRenderer->setTTFConfig(config);
  }
  _fontSize = size;
  rendererChanged();
}

// ---------------------------------------------------------------------------
// Limits, mask and records
// ---------------------------------------------------------------------------

void TextField::setMaxLengthEnabled(bool enable) {
  _textFieldRenderer->setMaxLengthEnabled(enable);
}

bool TextField::isMaxLengthEnabled() const {
  return _textFieldRenderer->isMaxLengthEnabled();
}

void TextField::setMaxLength(int length) {
  _textFieldRenderer->setMaxLength(length);
  // Setting the text again makes the new limit cut existing text at once, provided the limit is
  // enabled.
  setString(getString());
}

int TextField::getMaxLength() const {
  return _textFieldRenderer->getMaxLength();
}

void TextField::setPasswordEnabled(bool enable) {
  _textFieldRenderer->setPasswordEnabled(enable);
}

bool TextField::isPasswordEnabled() const {
  return _textFieldRenderer->isPasswordEnabled();
}

void TextField::setPasswordStyleText(const char* styleText) {
  // A null style is treated as an empty string, which the renderer refuses, so its current mask
  // character stays.
  const std::string text = styleText != nullptr ? styleText : "";
  _textFieldRenderer->setPasswordStyleText(text);
  _passwordStyleText = text;
  // Sets the text again so that a password field is redrawn with the new mask.
  setString(getString());
}

// The four input records live in the renderer. These accessors let update take them and
// copySpecialProperties carry them over to a clone.
bool TextField::getAttachWithIME() const {
  return _textFieldRenderer->getAttachWithIME();
}

void TextField::setAttachWithIME(bool attach) {
  _textFieldRenderer->setAttachWithIME(attach);
}

bool TextField::getDetachWithIME() const {
  return _textFieldRenderer->getDetachWithIME();
}

void TextField::setDetachWithIME(bool detach) {
  _textFieldRenderer->setDetachWithIME(detach);
}

bool TextField::getInsertText() const {
  return _textFieldRenderer->getInsertText();
}

void TextField::setInsertText(bool insertText) {
  _textFieldRenderer->setInsertText(insertText);
}

bool TextField::getDeleteBackward() const {
  return _textFieldRenderer->getDeleteBackward();
}

void TextField::setDeleteBackward(bool deleteBackward) {
  _textFieldRenderer->setDeleteBackward(deleteBackward);
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
  _textFieldRenderer->setHorizontalAlignment(alignment);
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
  _textFieldRenderer->setVerticalAlignment(alignment);
}

void TextField::onSizeChanged() {
  Widget::onSizeChanged();
  _textFieldRendererAdaptDirty = true;
}

// The text wraps inside the content size; the renderer is never scaled.
void TextField::adaptRenderers() {
  if (!_textFieldRendererAdaptDirty) return;
  // With the size ignored, the wrapping box is left as it is and only the position is refreshed.
  if (!_ignoreSize) _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
  _textFieldRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
  _textFieldRendererAdaptDirty = false;
}

// Measures the text without its wrapping box, then restores the box from the content size. The
// copy in natural keeps the measured value through that second layout.
Size TextField::getAutoRenderSize() {
  if (_ignoreSize) return _textFieldRenderer->getContentSize();
  _textFieldRenderer->setDimensions(0, 0);
  const Size natural = _textFieldRenderer->getContentSize();
  _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
  return natural;
}

Node* TextField::getVirtualRenderer() {
  return _textFieldRenderer;
}

Size TextField::getVirtualRendererSize() const {
  // The renderer must already exist here, as there is no fallback size.
  return _textFieldRenderer->getContentSize();
}

Widget* TextField::createCloneInstance() {
  return create();
}

// The order matters. The size goes before the font name, so that a TrueType font is configured
// with the copied size. The text is set first, then set again by setMaxLength and
// setPasswordStyleText, which apply the copied limit and mask to it.
void TextField::copySpecialProperties(Widget* model) {
  auto* source = dynamic_cast<TextField*>(model);
  if (source == nullptr) return;
  setString(source->_textFieldRenderer->getString());
  setPlaceHolder(source->getPlaceHolder());
  setFontSize(source->_fontSize);
  setFontName(source->_fontName);
  setMaxLengthEnabled(source->isMaxLengthEnabled());
  setMaxLength(source->getMaxLength());
  setPasswordEnabled(source->isPasswordEnabled());
  setPasswordStyleText(source->_passwordStyleText.c_str());
  // The records are copied after all text changes, so they match the source whatever those changes
  // recorded. Events still pending on the source are therefore pending on the clone as well.
  setAttachWithIME(source->getAttachWithIME());
  setDetachWithIME(source->getDetachWithIME());
  setInsertText(source->getInsertText());
  setDeleteBackward(source->getDeleteBackward());
  // The clone calls the same listeners as the source but passes itself as the sender.
  _eventCallback = source->_eventCallback;
  _ccEventCallback = source->_ccEventCallback;
}

void TextField::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_textFieldRenderer});
}

}  // namespace gx::ui
