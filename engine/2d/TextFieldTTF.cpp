/*
 * Keeps the typed input apart from the string the base label draws, so the label can show a
 * placeholder or a row of bullets while getString still returns the input. Text from the IME
 * arrives in insertText and deleteBackward, which ask the delegate first; unless the input becomes
 * empty, the change then goes through setString, which brings input, drawn string and character
 * count into line. What is drawn depends on whether _inputText is empty, so it must be up to date
 * before showText runs. The keyboard is switched only after the dispatcher has agreed to attach or
 * detach.
 */
#include "2d/TextFieldTTF.h"

#include <new>

#include "base/Director.h"
#include "platform/GLView.h"

namespace gx {

const char* const TextFieldTTF::bulletString = "\xe2\x80\xa2";

namespace {

// Characters of UTF-8 text up to its first zero byte: every byte that does not continue one.
int characterCount(const std::string& text) {
  int count = 0;
  // The bytes 61 C3 A9 count as 2 characters, since A9 has the form 10xxxxxx and belongs to the
  // byte before it.
  for (unsigned char byte : text) {
    if (byte == 0) break;
    if ((byte & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

void setKeyboardVisible(bool visible) {
  if (GLView* view = Director::getInstance()->getOpenGLView()) view->setIMEKeyboardState(visible);
}

}  // namespace

TextFieldTTF::TextFieldTTF() : Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP, false, false) {}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder,
                                                     const std::string& fontName, float fontSize) {
  auto* field = new (std::nothrow) TextFieldTTF();
  if (field == nullptr) return nullptr;
  field->initWithPlaceHolder(placeholder, fontName, fontSize);
  field->autorelease();
  return field;
}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                     TextHAlignment alignment, const std::string& fontName,
                                                     float fontSize) {
  TextFieldTTF* field = textFieldWithPlaceHolder(placeholder, fontName, fontSize);
  if (field != nullptr) {
    field->setDimensions(dimensions.width, dimensions.height);
    field->setAlignment(alignment, TextVAlignment::CENTER);
  }
  return field;
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                       float fontSize) {
  _placeHolder = placeholder;
  setSystemFontName(fontName);
  setSystemFontSize(fontSize);
  showPlaceHolder();
  return true;
}

void TextFieldTTF::showPlaceHolder() {
  // The base versions are called by name: the overrides would store the placeholder's colour as
  // the input colour and the placeholder itself as typed input.
  Label::setTextColor(_colorSpaceHolder);
  Label::setString(_placeHolder);
}

void TextFieldTTF::showText(const std::string& displayText) {
  if (_inputText.empty()) {
    showPlaceHolder();
    return;
  }
  Label::setTextColor(_colorText);
  Label::setString(displayText);
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

bool TextFieldTTF::attachWithIME() {
  const bool attached = IMEDelegate::attachWithIME();
  if (attached) setKeyboardVisible(true);
  return attached;
}

bool TextFieldTTF::detachWithIME() {
  const bool detached = IMEDelegate::detachWithIME();
  if (detached) setKeyboardVisible(false);
  return detached;
}

bool TextFieldTTF::canAttachWithIME() {
  // The delegate answers true to refuse, so its answer is negated; without a delegate attaching is
  // allowed.
  return _delegate == nullptr || !_delegate->onTextFieldAttachWithIME(this);
}

bool TextFieldTTF::canDetachWithIME() {
  return _delegate == nullptr || !_delegate->onTextFieldDetachWithIME(this);
}

void TextFieldTTF::insertText(const char* text, size_t len) {
  if (text == nullptr) return;
  std::string insert(text, len);
  // A newline ends the input: what follows it is dropped.
  const size_t newline = insert.find('\n');
  if (newline != std::string::npos) {
    insert.resize(newline);
    len = newline;
  }
  if (len > 0) {
    // For "ab", a newline and "cd", the delegate is offered "ab" with length 2 and, after the
    // insert, a lone newline. If it refuses "ab", this return also skips the newline step, so the
    // field stays attached.
    if (_delegate != nullptr && _delegate->onTextFieldInsertText(this, insert.c_str(), len)) return;
    _charCount += characterCount(insert);
    setString(_inputText + insert);
  }
  if (newline == std::string::npos) return;
  if (_delegate != nullptr && _delegate->onTextFieldInsertText(this, "\n", 1)) return;
  detachWithIME();
}

void TextFieldTTF::deleteBackward() {
  const size_t length = _inputText.size();
  if (length == 0) return;
  // The last character: its lead byte and the continuation bytes after it.
  size_t deleteLength = 1;
  // For the bytes 61 E2 82 AC the loop steps back over AC and 82 and stops at E2, so deleteLength
  // is 3 and one byte remains. The bound keeps text made of continuation bytes alone from being
  // read before its start.
  while (deleteLength < length &&
         isContinuation(static_cast<unsigned char>(_inputText[length - deleteLength]))) {
    deleteLength += 1;
  }
  if (_delegate != nullptr &&
      _delegate->onTextFieldDeleteBackward(this, _inputText.c_str() + length - deleteLength, deleteLength)) {
    return;
  }
  if (deleteLength >= length) {
    _inputText.clear();
    _charCount = 0;
    showPlaceHolder();
    return;
  }
  setString(_inputText.substr(0, length - deleteLength));
}

// ---------------------------------------------------------------------------
// Text and colours
// ---------------------------------------------------------------------------

void TextFieldTTF::setString(const std::string& text) {
  std::string displayText;
  if (!text.empty()) {
    _inputText = text;
    if (_secureTextEntry) {
      for (size_t i = 0; i < _inputText.size(); ++i) displayText += bulletString;
    } else {
      displayText = _inputText;
    }
  } else {
    _inputText.clear();
  }
  // showText tests _inputText, not its argument, so the input has to be stored or cleared by now.
  showText(displayText);
  // Counted from the whole input, never from the drawn string, so masking does not change it.
  _charCount = characterCount(_inputText);
}

void TextFieldTTF::setPlaceHolder(const std::string& text) {
  _placeHolder = text;
  if (_inputText.empty()) showPlaceHolder();
}

void TextFieldTTF::setTextColor(const Color4B& textColor) {
  _colorText = textColor;
  // While the placeholder is showing, only the field is updated; showText applies the colour once
  // there is input.
  if (!_inputText.empty()) Label::setTextColor(_colorText);
}

void TextFieldTTF::setColorSpaceHolder(const Color3B& color) {
  setColorSpaceHolder(Color4B(color));
}

void TextFieldTTF::setColorSpaceHolder(const Color4B& color) {
  _colorSpaceHolder = color;
  if (_inputText.empty()) Label::setTextColor(_colorSpaceHolder);
}

void TextFieldTTF::setSecureTextEntry(bool value) {
  if (_secureTextEntry == value) return;
  _secureTextEntry = value;
  // Setting the same input again rebuilds the drawn string, masked or plain, and leaves the input
  // as it was.
  setString(_inputText);
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (_delegate != nullptr && _delegate->onVisit(this, renderer, parentTransform, parentFlags)) return;
  Label::visit(renderer, parentTransform, parentFlags);
}

}  // namespace gx
