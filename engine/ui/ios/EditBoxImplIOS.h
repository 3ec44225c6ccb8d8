// The edit box's platform side: a native text field (host::TextField) that lives over the GL
// view while the user types, and two engine labels inside the box that show the text or the
// placeholder the rest of the time. UIEditBoxImplIOS_objc creates and configures the field,
// answers its delegate questions and raises the box's events; UICustomUITextField is the
// field itself, with its text inset by a padding, as a subview of the GL view.
#pragma once

#include <memory>
#include <string>

#include "2d/NodeLink.h"
#include "host/TextField.h"
#include "platform/ios/CCEAGLView.h"
#include "ui/EditBox.h"

namespace gx {
class Label;
}

namespace gx::ui {

class EditBoxImplIOS;

// The native field: a host text field that the GL view composites and feeds with text.
class UICustomUITextField : public host::TextField, public CCEAGLView::Subview {
 public:
  UICustomUITextField() = default;
  ~UICustomUITextField() override;

  const char* className() const override { return "UICustomUITextField"; }
  bool isFirstResponder() const override { return host::TextField::isFirstResponder(); }
  void resignFirstResponder() override;
  host::TextField* nativeField() override { return this; }
  void superviewDestroyed() override { _superview = nullptr; }

  // First responder within `view`: added to it when needed, the keyboard follows.
  bool becomeFirstResponder(CCEAGLView* view);
  void removeFromSuperview();
  CCEAGLView* superview() const { return _superview; }

 private:
  CCEAGLView* _superview = nullptr;  // the view it is a subview of; not owned
};

// Creates and configures the field, answers its questions and raises the box's events.
class UIEditBoxImplIOS_objc : public host::TextFieldDelegate {
 public:
  // Null when the field cannot be made.
  static std::unique_ptr<UIEditBoxImplIOS_objc> initWithFrame(const host::FieldFrame& frame,
                                                              EditBoxImplIOS* editBox);
  ~UIEditBoxImplIOS_objc() override;

  UICustomUITextField* textField() const { return _textField.get(); }
  bool isEditState() const { return _editState; }
  EditBoxImplIOS* editBox() const { return _editBox; }

  void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
  void setPosition(float x, float y);
  void setContentSize(float width, float height);
  void visit() {}
  void openKeyboard();
  void closeKeyboard();
  void animationSelector();

  // --- the field's delegate ---
  bool textFieldShouldBeginEditing(host::TextField& field) override;
  bool textFieldShouldEndEditing(host::TextField& field) override;
  bool shouldChangeCharacters(host::TextField& field, size_t location, size_t length,
                              const std::string& replacement) override;
  bool textFieldShouldReturn(host::TextField& field) override;
  void editingChanged(host::TextField& field) override;  // the editing-changed action

 private:
  UIEditBoxImplIOS_objc() = default;

  std::unique_ptr<UICustomUITextField> _textField;
  bool _editState = false;            // between the begin and the end question
  EditBoxImplIOS* _editBox = nullptr;  // the implementation served; it owns this object
  // Cleared when this object dies, so work posted for later finds it gone.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class EditBoxImplIOS : public EditBoxImpl {
 public:
  explicit EditBoxImplIOS(EditBox* editBox);
  ~EditBoxImplIOS() override;

  bool initWithSize(const Size& size) override;
  void setFont(const char* fontName, int fontSize) override;
  void setFontColor(const Color3B& color) override;
  void setPlaceholderFont(const char* fontName, int fontSize) override;
  void setPlaceholderFontColor(const Color3B& color) override;
  void setInputMode(EditBox::InputMode inputMode) override;
  void setInputFlag(EditBox::InputFlag inputFlag) override;
  void setMaxLength(int maxLength) override { _maxTextLength = maxLength; }
  int getMaxLength() override { return _maxTextLength; }
  void setReturnType(EditBox::KeyboardReturnType returnType) override;
  bool isEditing() override;
  void setText(const char* text) override;
  const char* getText() override;
  void setPlaceHolder(const char* text) override;
  void doAnimationWhenKeyboardMove(float duration, float distance) override;
  void openKeyboard() override;
  void closeKeyboard() override;
  void setPosition(const Vec2& pos) override;
  void setVisible(bool) override {}
  void setContentSize(const Size& size) override;
  void setAnchorPoint(const Vec2& anchorPoint) override;
  void updatePosition(float dt) override;
  void visit() override {}
  void onEnter() override;
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  virtual void refreshInactiveText();
  virtual void onEndEditing();

  Label* getTextLabel() const { return _label; }
  Label* getPlaceholderLabel() const { return _labelPlaceHolder; }
  UIEditBoxImplIOS_objc* getNativeControl() const { return _systemControl.get(); }

 private:
  void initInactiveLabels(const Size& size);
  void setInactiveText(const char* text);
  void adjustTextFieldPosition();

  // The text and the placeholder while not editing: children of the box, held too, since a
  // script can take the box's children out; links counted on the box (see NodeLink.h).
  NodeLink<Label> _label{getEditBox()};
  NodeLink<Label> _labelPlaceHolder{getEditBox()};
  Size _contentSize;
  Vec2 _position;
  Vec2 _anchorPoint = Vec2(0.5f, 0.5f);
  std::unique_ptr<UIEditBoxImplIOS_objc> _systemControl;
  int _maxTextLength = -1;  // negative: unlimited
  std::string _text;        // what getText last returned, alive until the next call
};

}  // namespace gx::ui
