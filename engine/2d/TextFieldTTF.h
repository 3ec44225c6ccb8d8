// A single-line text input drawn as a system-font label. It takes keyboard text through the
// IME dispatcher (one receiver at a time gets typed text and backspaces) and shows either what
// was typed or, while nothing was, a placeholder in its own colour; the input can be shown
// masked. An optional delegate watches every step and may refuse attaching, detaching,
// inserting and deleting, or draw the field itself.
#pragma once

#include <cstddef>
#include <string>

#include "2d/Label.h"
#include "base/IMEDispatcher.h"

namespace gx {

class TextFieldTTF;

// Implemented by the owner of a text field. Answering true refuses the step.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool onTextFieldAttachWithIME(TextFieldTTF* /*sender*/) { return false; }
  virtual bool onTextFieldDetachWithIME(TextFieldTTF* /*sender*/) { return false; }
  virtual bool onTextFieldInsertText(TextFieldTTF* /*sender*/, const char* /*text*/, size_t /*nLen*/) {
    return false;
  }
  virtual bool onTextFieldDeleteBackward(TextFieldTTF* /*sender*/, const char* /*delText*/, size_t /*nLen*/) {
    return false;
  }
  // True: the delegate has drawn the field, which then does not draw itself.
  virtual bool onVisit(TextFieldTTF* /*sender*/, Renderer* /*renderer*/, const Mat4& /*transform*/,
                       uint32_t /*flags*/) {
    return false;
  }
};

class TextFieldTTF : public Label, public IMEDelegate {
 public:
  // The bullet (U+2022) a masked input shows per byte.
  static const char* const bulletString;

  static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                float fontSize);
  static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                TextHAlignment alignment, const std::string& fontName,
                                                float fontSize);

  bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

  TextFieldDelegate* getDelegate() const { return _delegate; }
  // Not retained; null removes the delegate.
  void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
  int getCharCount() const { return _charCount; }

  // Also shows or hides the keyboard when the dispatcher agrees.
  bool attachWithIME() override;
  bool detachWithIME() override;

  virtual const Color4B& getColorSpaceHolder() const { return _colorSpaceHolder; }
  virtual void setColorSpaceHolder(const Color3B& color);
  virtual void setColorSpaceHolder(const Color4B& color);
  void setTextColor(const Color4B& textColor) override;

  // The input (never the mask or the placeholder).
  void setString(const std::string& text) override;
  const std::string& getString() const override { return _inputText; }
  virtual void setPlaceHolder(const std::string& text);
  virtual const std::string& getPlaceHolder() const { return _placeHolder; }
  virtual void setSecureTextEntry(bool value);
  virtual bool isSecureTextEntry() const { return _secureTextEntry; }

  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

  // --- what the IME dispatcher calls ------------------------------------------------------
  bool canAttachWithIME() override;
  bool canDetachWithIME() override;
  void insertText(const char* text, size_t len) override;
  void deleteBackward() override;
  std::string getContentText() override { return _inputText; }

 protected:
  TextFieldTTF();
  ~TextFieldTTF() override = default;

  // Placeholder in its colour for an empty input, else the input (masked) in the input colour.
  void showText(const std::string& displayText);
  void showPlaceHolder();

  TextFieldDelegate* _delegate = nullptr;  // not owned
  int _charCount = 0;
  std::string _inputText;
  std::string _placeHolder;
  Color4B _colorSpaceHolder = Color4B(127, 127, 127, 255);
  Color4B _colorText = Color4B::WHITE;
  bool _secureTextEntry = false;

 private:
  TextFieldTTF(const TextFieldTTF&) = delete;
  TextFieldTTF& operator=(const TextFieldTTF&) = delete;
};

}  // namespace gx
