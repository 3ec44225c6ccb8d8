// The single-line text input of the widget family. Its one renderer, UICCTextField, is an
// IME-driven TextFieldTTF that acts as its own delegate: it enforces a maximum length in
// UTF-8 characters, can show a mask character per character of input, and records what the
// input method did (attached, detached, inserted, deleted). The widget opens the keyboard when
// it is touched and closes it on a touch elsewhere, and turns the records into events once a
// frame, so listeners hear of an input step on the frame after it.
#pragma once

#include <functional>
#include <string>

#include "2d/NodeLink.h"
#include "2d/TextFieldTTF.h"
#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace gx::ui {

class UICCTextField : public TextFieldTTF, public TextFieldDelegate {
 public:
  UICCTextField();
  ~UICCTextField() override;

  static UICCTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

  void onEnter() override;

  // --- delegate: each sets its record; only an insertion past the maximum is refused ---------
  bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
  bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
  bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen) override;
  bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen) override;

  void insertText(const char* text, size_t len) override;
  void deleteBackward() override;

  void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
  bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
  void setMaxLength(int length) { _maxLength = length; }
  int getMaxLength() const { return _maxLength; }
  void setPasswordEnabled(bool enable) { _passwordEnabled = enable; }
  bool isPasswordEnabled() const { return _passwordEnabled; }
  // Accepts one printable ASCII character (33 to 126); anything else is ignored.
  void setPasswordStyleText(const std::string& styleText);
  const std::string& getPasswordStyleText() const { return _passwordStyleText; }
  // Shows one mask character per character of `text`; the input itself is unchanged.
  void setPasswordText(const std::string& text);

  void setAttachWithIME(bool attach) { _attachWithIME = attach; }
  bool getAttachWithIME() const { return _attachWithIME; }
  void setDetachWithIME(bool detach) { _detachWithIME = detach; }
  bool getDetachWithIME() const { return _detachWithIME; }
  void setInsertText(bool insert) { _insertText = insert; }
  bool getInsertText() const { return _insertText; }
  void setDeleteBackward(bool deleteBackward) { _deleteBackward = deleteBackward; }
  bool getDeleteBackward() const { return _deleteBackward; }

 protected:
  bool _maxLengthEnabled = false;
  int _maxLength = 0;  // in UTF-8 characters
  bool _passwordEnabled = false;
  std::string _passwordStyleText = "*";  // the mask character in use
  // What the input method did since the widget last looked.
  bool _attachWithIME = false;
  bool _detachWithIME = false;
  bool _insertText = false;
  bool _deleteBackward = false;
};

class TextField : public Widget {
 public:
  enum class EventType { ATTACH_WITH_IME = 0, DETACH_WITH_IME = 1, INSERT_TEXT = 2, DELETE_BACKWARD = 3 };
  typedef std::function<void(Ref*, EventType)> ccTextFieldCallback;

  TextField();
  ~TextField() override;

  static TextField* create();
  static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
  static Ref* createInstance();

  std::string getDescription() const override;
  void onEnter() override;
  void update(float dt) override;
  bool init() override;
  bool hitTest(const Vec2& point) const override;
  bool onTouchBegan(Touch* touch, Event* event) override;
  Node* getVirtualRenderer() override;
  Size getVirtualRendererSize() const override;

  void setTouchSize(const Size& size);
  Size getTouchSize() const;
  void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }

  void setPlaceHolder(const std::string& value);
  const std::string& getPlaceHolder() const;
  const Color4B& getPlaceHolderColor() const;
  void setPlaceHolderColor(const Color3B& color);
  void setPlaceHolderColor(const Color4B& color);
  const Color4B& getTextColor() const;
  void setTextColor(const Color4B& textColor);
  void setFontSize(int size);
  int getFontSize() const { return _fontSize; }
  void setFontName(const std::string& name);
  const std::string& getFontName() const { return _fontName; }

  virtual void didNotSelectSelf();

  void setString(const std::string& text);
  const std::string& getString() const;
  int getStringLength() const;

  void setMaxLengthEnabled(bool enable);
  bool isMaxLengthEnabled() const;
  void setMaxLength(int length);
  int getMaxLength() const;
  void setPasswordEnabled(bool enable);
  bool isPasswordEnabled() const;
  void setPasswordStyleText(const char* styleText);
  const char* getPasswordStyleText() const { return _passwordStyleText.c_str(); }

  bool getAttachWithIME() const;
  void setAttachWithIME(bool attach);
  bool getDetachWithIME() const;
  void setDetachWithIME(bool detach);
  bool getInsertText() const;
  void setInsertText(bool insertText);
  bool getDeleteBackward() const;
  void setDeleteBackward(bool deleteBackward);

  void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }

  virtual Size getAutoRenderSize();
  void setTextAreaSize(const Size& size) { setContentSize(size); }
  void setTextHorizontalAlignment(TextHAlignment alignment);
  void setTextVerticalAlignment(TextVAlignment alignment);

  // Opens the keyboard through the renderer.
  void attachWithIME();

  UICCTextField* getTextFieldRenderer() const { return _textFieldRenderer; }

  // The renderers: links (see NodeLink.h), kept while a script takes them out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  void initRenderer() override;
  void adaptRenderers() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;

  void rendererChanged();
  void sendEvent(EventType type);

  NodeLink<UICCTextField> _textFieldRenderer{this};  // protected child
  float _touchWidth = 0;                        // the custom touch area
  float _touchHeight = 0;
  bool _useTouchArea = false;
  ccTextFieldCallback _eventCallback;
  std::string _passwordStyleText;  // as last given, even when the renderer refused it
  bool _textFieldRendererAdaptDirty = true;
  std::string _fontName = "Thonburi";
  int _fontSize = 10;
  enum class FontType { SYSTEM = 0, TTF = 1 };
  FontType _fontType = FontType::SYSTEM;

 private:
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
