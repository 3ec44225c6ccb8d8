/*
 * Shows an edit box as two engine labels, text and placeholder, while it is idle, and as a native
 * text field laid over the box while it is edited. EditBoxImplIOS turns design sizes, fonts and
 * positions into view points and hands them to its control, which owns the field and is its
 * delegate. Opening the keyboard hides the labels and shows the field; the field's callbacks then
 * travel through the control to the observer first and the script handler second, and the end of
 * editing brings the labels back. The field holds the text, and the labels are refilled from it.
 * initWithSize must come before calls such as setText or openKeyboard, which rely on the control
 * and labels it creates.
 */
#include "ui/ios/EditBoxImplIOS.h"

#include <cstring>

#include "2d/Label.h"
#include "base/Director.h"
#include "base/ScriptSupport.h"
#include "host/RunLoop.h"
#include "platform/GLView.h"

namespace gx::ui {

namespace {

constexpr int kLabelZOrder = 9999;  // the inactive labels above everything in the box
constexpr float kLabelInset = 5;    // points from the box's left edge, and on each side of a wrap
const Color3B kPlaceholderGrey(166, 166, 166);
const char* const kSecureDot = "\xe2\x97\x8f";                // U+25CF, once per byte
const char* const kObjectReplacement = "\xef\xbf\xbc";       // U+FFFC, never part of the text

// The platform keyboard's traits, by the engine's enumerations.
constexpr int kKeyboardTypes[] = {
    0,  // ANY
    7,  // EMAIL_ADDRESS
    8,  // NUMERIC: decimal pad
    5,  // PHONE_NUMBER
    3,  // URL
    8,  // DECIMAL
    0,  // SINGLE_LINE
};
constexpr int kReturnKeyTypes[] = {0, 9, 7, 6, 1};  // DEFAULT, DONE, SEND, SEARCH, GO

GLView* glView() {
  return Director::getInstance()->getOpenGLView();
}

// Null when there is no GL view yet, so callers test the result. The cast is unchecked: it relies
// on the GL view handing out a CCEAGLView.
CCEAGLView* eaglView() {
  GLView* view = glView();
  return view != nullptr ? static_cast<CCEAGLView*>(view->getEAGLView()) : nullptr;
}

// Pixels per view point. The native view's own factor is preferred, then the GL view's; without
// either the result is 1, so the divisions by it stay defined.
float contentScaleFactor() {
  if (CCEAGLView* view = eaglView()) return view->contentScaleFactor();
  GLView* view = glView();
  return view != nullptr ? view->getContentScaleFactor() : 1.0f;
}

// Pixels per design unit across. Multiplying by this and dividing by contentScaleFactor() turns a
// design length into view points.
float scaleX() {
  GLView* view = glView();
  return view != nullptr ? view->getScaleX() : 1.0f;
}

float scaleY() {
  GLView* view = glView();
  return view != nullptr ? view->getScaleY() : 1.0f;
}

// A named event for the box's script handler, when it has one.
void sendScriptEvent(EditBox* editBox, const char* name) {
  const int handler = editBox->getScriptEditBoxHandler();
  if (handler == 0) return;
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine == nullptr) return;
  // Both objects live on the stack, so they are valid only during the sendEvent call.
  NamedEventData data(handler, name, editBox, "");
  ScriptEvent event(SCRIPT_EVENT_GENERIC, &data);
  engine->sendEvent(&event);
}

}  // namespace

// The caller owns the returned object, which has no field or labels until initWithSize runs.
EditBoxImpl* __createSystemEditBox(EditBox* editBox) {
  return new EditBoxImplIOS(editBox);
}

// ---------------------------------------------------------------------------
// UICustomUITextField
// ---------------------------------------------------------------------------

// A field never stays in the view's list after it dies.
UICustomUITextField::~UICustomUITextField() {
  removeFromSuperview();
}

// The field joins the view before it asks for focus, and the view is remembered so that later
// focus changes and the removal can reach it. A field already in the view is not added twice.
bool UICustomUITextField::becomeFirstResponder(CCEAGLView* view) {
  if (view != nullptr && !view->hasSubview(this)) {
    view->addSubview(this);
    _superview = view;
  }
  const bool became = host::TextField::becomeFirstResponder();
  // Told after the attempt, whether or not focus was granted, so the view sees the resulting
  // state.
  if (_superview != nullptr) _superview->subviewResponderChanged();
  return became;
}

void UICustomUITextField::resignFirstResponder() {
  // Without focus there is nothing to give up, so the view is not notified again when closing is
  // repeated, for instance by the destructor after closeKeyboard.
  if (!host::TextField::isFirstResponder()) return;
  host::TextField::resignFirstResponder();
  if (_superview != nullptr) _superview->subviewResponderChanged();
}

void UICustomUITextField::removeFromSuperview() {
  if (_superview == nullptr) return;
  _superview->removeSubview(this);
  // Clearing the pointer makes a second removal do nothing; the control's destructor removes the
  // field, and then the field's own destructor tries again.
  _superview = nullptr;
}

// ---------------------------------------------------------------------------
// UIEditBoxImplIOS_objc
// ---------------------------------------------------------------------------

std::unique_ptr<UIEditBoxImplIOS_objc> UIEditBoxImplIOS_objc::initWithFrame(const host::FieldFrame& frame,
                                                                             EditBoxImplIOS* editBox) {
  std::unique_ptr<UIEditBoxImplIOS_objc> control(new UIEditBoxImplIOS_objc());
  control->_textField = std::make_unique<UICustomUITextField>();
  UICustomUITextField& field = *control->_textField;
  field.setFrame(frame);
  field.setTextColor({1, 1, 1, 1});
  field.setFont(std::string(), frame.height * 2 / 3);
  field.setDelegate(control.get());
  // Hidden also means idle: refreshInactiveText fills the label only in this state. openKeyboard
  // shows the field and onEndEditing hides it again.
  field.setHidden(true);
  field.traits().returnKeyType = 0;
  control->_editBox = editBox;
  return control;
}

// Nothing that outlives this object points back at it or its box: the field leaves the view
// without asking its delegate, and a posted keyboard notice finds the token gone.
UIEditBoxImplIOS_objc::~UIEditBoxImplIOS_objc() {
  _editBox = nullptr;
  // Must come before the resign, which would otherwise run textFieldShouldEndEditing and its label
  // updates during destruction.
  _textField->setDelegate(nullptr);
  _textField->resignFirstResponder();
  _textField->removeFromSuperview();
}

void UIEditBoxImplIOS_objc::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
  if (CCEAGLView* view = eaglView()) view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void UIEditBoxImplIOS_objc::setPosition(float x, float y) {
  host::FieldFrame frame = _textField->frame();
  frame.x = x;
  frame.y = y;
  _textField->setFrame(frame);
}

void UIEditBoxImplIOS_objc::setContentSize(float width, float height) {
  host::FieldFrame frame = _textField->frame();
  frame.width = width;
  frame.height = height;
  _textField->setFrame(frame);
  // The same inset as the labels, in view points, so the text starts at the same place in both
  // looks. With scaleX 1.5 and a content factor of 2, the 5 units become 3.75 points.
  _textField->setPadding(scaleX() * kLabelInset / contentScaleFactor());
}

void UIEditBoxImplIOS_objc::openKeyboard() {
  _textField->becomeFirstResponder(eaglView());
}

void UIEditBoxImplIOS_objc::closeKeyboard() {
  // Resigning comes first because removal clears the field's view pointer, and the view would then
  // not hear of the focus change.
  _textField->resignFirstResponder();
  _textField->removeFromSuperview();
}

void UIEditBoxImplIOS_objc::animationSelector() {
  if (CCEAGLView* view = eaglView()) view->doAnimationWhenAnotherEditBeClicked();
}

bool UIEditBoxImplIOS_objc::textFieldShouldBeginEditing(host::TextField&) {
  // Set before any callback, so isEditing() is already true inside onEditingBegan. A keyboard that
  // is already up at this point means focus is coming from another field, which gets its own
  // animation.
  _editState = true;
  CCEAGLView* view = eaglView();
  if (view != nullptr && view->isKeyboardShown()) {
    // Performed on a later turn of the main loop, and not at all once this control is gone.
    std::weak_ptr<bool> alive = _alive;
    host::RunLoop::main().post([this, alive] {
      if (!alive.expired()) animationSelector();
    });
  }
  if (_editBox == nullptr) return true;
  EditBox* box = _editBox->getEditBox();
  if (EditBoxObserver* observer = _editBox->getDelegate()) observer->onEditingBegan(box);
  sendScriptEvent(box, "began");
  return true;
}

bool UIEditBoxImplIOS_objc::textFieldShouldEndEditing(host::TextField&) {
  _editState = false;
  if (_editBox == nullptr) return true;
  EditBoxImplIOS* impl = _editBox;
  EditBox* box = impl->getEditBox();
  // The field is still shown here, so this only switches label visibility. The label's string is
  // filled by onEndEditing after the callbacks, which therefore picks up text that an observer or
  // script sets in them.
  impl->refreshInactiveText();
  if (EditBoxObserver* observer = impl->getDelegate()) {
    observer->onEditingEnded(box);
    // The return event belongs to the end of editing, not to the return key, so it is also sent
    // when editing ends another way, such as through closeKeyboard.
    observer->onReturn(box);
  }
  sendScriptEvent(box, "ended");
  sendScriptEvent(box, "return");
  impl->onEndEditing();
  return true;
}

// A change that would pass the maximum length is refused whole; lengths in UTF-16 units.
bool UIEditBoxImplIOS_objc::shouldChangeCharacters(host::TextField& field, size_t, size_t length,
                                                   const std::string& replacement) {
  if (_editBox == nullptr) return true;
  const int maxLength = _editBox->getMaxLength();
  // A negative maximum means no limit.
  if (maxLength < 0) return true;
  // A scratch field counts the replacement in the same units as the edited one. With a maximum of
  // 5, a text of 4 and 2 selected, inserting 3 gives 4 - 2 + 3 = 5 and is accepted; inserting 4
  // gives 6 and is refused.
  host::TextField measure;
  measure.setText(replacement);
  const size_t newLength = field.length() - length + measure.length();
  return newLength <= static_cast<size_t>(maxLength);
}

// The return key only gives up focus; the events follow from textFieldShouldEndEditing. False
// tells the field to skip its default handling of the key.
bool UIEditBoxImplIOS_objc::textFieldShouldReturn(host::TextField& field) {
  if (&field == _textField.get()) _textField->resignFirstResponder();
  return false;
}

void UIEditBoxImplIOS_objc::editingChanged(host::TextField&) {
  if (_editBox == nullptr) return;
  EditBox* box = _editBox->getEditBox();
  if (EditBoxObserver* observer = _editBox->getDelegate()) observer->onTextChanged(box, _editBox->getText());
  sendScriptEvent(box, "changed");
}

// ---------------------------------------------------------------------------
// EditBoxImplIOS
// ---------------------------------------------------------------------------

EditBoxImplIOS::EditBoxImplIOS(EditBox* editBox) : EditBoxImpl(editBox) {}

EditBoxImplIOS::~EditBoxImplIOS() = default;

bool EditBoxImplIOS::initWithSize(const Size& size) {
  const float scale = contentScaleFactor();
  const host::FieldFrame frame{0, 0, size.width * scaleX() / scale, size.height * scaleY() / scale};
  _systemControl = UIEditBoxImplIOS_objc::initWithFrame(frame, this);
  if (!_systemControl) return false;
  initInactiveLabels(size);
  setContentSize(size);
  return true;
}

void EditBoxImplIOS::initInactiveLabels(const Size& size) {
  const std::string fontName = _systemControl->textField()->fontFamily();
  _label = Label::create();
  _label->setAnchorPoint(Vec2(0, 0.5f));
  _label->setColor(Color3B::WHITE);
  // Text label hidden and placeholder visible is the look of an empty box, which matches the new
  // field.
  _label->setVisible(false);
  _editBox->addChild(_label, kLabelZOrder);
  _labelPlaceHolder = Label::create();
  _labelPlaceHolder->setAnchorPoint(Vec2(0, 0.5f));
  _labelPlaceHolder->setColor(kPlaceholderGrey);
  _editBox->addChild(_labelPlaceHolder, kLabelZOrder);
  // Truncated to whole units: a height of 40 gives 26. setFont then replaces the field's initial
  // font size with one derived from this number.
  const int fontSize = static_cast<int>(size.height * 2 / 3);
  setFont(fontName.c_str(), fontSize);
  setPlaceholderFont(fontName.c_str(), fontSize);
}

// The field's font is scaled to the view's points; the label keeps the design size.
void EditBoxImplIOS::setFont(const char* fontName, int fontSize) {
  const std::string name = fontName != nullptr ? fontName : "";
  // The horizontal scale alone decides the size: 26 at scaleX 1.5 and a content factor of 2 gives
  // 19.5 points.
  const float scaled = scaleX() * static_cast<float>(fontSize) / contentScaleFactor();
  if (_systemControl) _systemControl->textField()->setFont(name, scaled);
  if (_label != nullptr) {
    _label->setSystemFontName(name);
    _label->setSystemFontSize(static_cast<float>(fontSize));
  }
}

void EditBoxImplIOS::setFontColor(const Color3B& color) {
  if (_systemControl) _systemControl->textField()->setTextColor({color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1});
  if (_label != nullptr) _label->setColor(color);
}

// Changes the label only; the field's own placeholder is not given this font.
void EditBoxImplIOS::setPlaceholderFont(const char* fontName, int fontSize) {
  if (_labelPlaceHolder == nullptr) return;
  _labelPlaceHolder->setSystemFontName(fontName != nullptr ? fontName : "");
  _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplIOS::setPlaceholderFontColor(const Color3B& color) {
  if (_labelPlaceHolder != nullptr) _labelPlaceHolder->setColor(color);
}

void EditBoxImplIOS::setInputMode(EditBox::InputMode inputMode) {
  const auto index = static_cast<size_t>(inputMode);
  _systemControl->textField()->traits().keyboardType =
      index < sizeof(kKeyboardTypes) / sizeof(kKeyboardTypes[0]) ? kKeyboardTypes[index] : 0;
}

// Flags add to what earlier flags set; none is undone.
void EditBoxImplIOS::setInputFlag(EditBox::InputFlag inputFlag) {
  UICustomUITextField* field = _systemControl->textField();
  switch (inputFlag) {
    case EditBox::InputFlag::PASSWORD:
      // setInactiveText reads this trait, so the label turns to dots the next time it is filled.
      field->setSecureTextEntry(true);
      break;
    case EditBox::InputFlag::SENSITIVE:
      field->traits().autocorrectionType = 1;
      break;
    case EditBox::InputFlag::INITIAL_CAPS_WORD:
      // The three capitalization flags write the same trait, so the latest of them wins.
      field->traits().autocapitalizationType = 1;
      break;
    case EditBox::InputFlag::INITIAL_CAPS_SENTENCE:
      field->traits().autocapitalizationType = 2;
      break;
    case EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS:
      field->traits().autocapitalizationType = 3;
      break;
  }
}

void EditBoxImplIOS::setReturnType(EditBox::KeyboardReturnType returnType) {
  const auto index = static_cast<size_t>(returnType);
  _systemControl->textField()->traits().returnKeyType =
      index < sizeof(kReturnKeyTypes) / sizeof(kReturnKeyTypes[0]) ? kReturnKeyTypes[index] : 0;
}

bool EditBoxImplIOS::isEditing() {
  return _systemControl && _systemControl->isEditState();
}

void EditBoxImplIOS::setText(const char* text) {
  const std::string value = text != nullptr ? text : "";
  // Unchanged text is not written back to the field, but the labels are refreshed either way.
  if (value != _systemControl->textField()->text()) _systemControl->textField()->setText(value);
  refreshInactiveText();
}

// Copies the field's text into _text without the U+FFFC characters. The returned pointer refers to
// that member, so keep a copy of the string if getText may run again.
const char* EditBoxImplIOS::getText() {
  _text = _systemControl->textField()->text();
  const size_t replacementLength = std::strlen(kObjectReplacement);
  // The search resumes at the erase position, since the following bytes have moved there. With
  // "a", two U+FFFC and "b", both hits are at index 1 and "ab" remains.
  for (size_t at = _text.find(kObjectReplacement); at != std::string::npos; at = _text.find(kObjectReplacement, at)) {
    _text.erase(at, replacementLength);
  }
  return _text.c_str();
}

void EditBoxImplIOS::setPlaceHolder(const char* text) {
  const std::string value = text != nullptr ? text : "";
  // Set in both places: the field shows it during editing, the label while idle.
  _systemControl->textField()->setPlaceholder(value);
  _labelPlaceHolder->setString(value);
}

void EditBoxImplIOS::doAnimationWhenKeyboardMove(float duration, float distance) {
  // A zero or positive distance moves the view only for the box being edited. A negative one is
  // passed on even when the edit state has already been cleared.
  if (_systemControl && (_systemControl->isEditState() || distance < 0)) {
    _systemControl->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
  }
}

// The labels go first so the text is not drawn twice, and the field is unhidden before it takes
// focus so that callbacks fired on the way find it in its editing state.
void EditBoxImplIOS::openKeyboard() {
  _label->setVisible(false);
  _labelPlaceHolder->setVisible(false);
  _systemControl->textField()->setHidden(false);
  _systemControl->openKeyboard();
}

// The labels are not touched here; they return through the end-of-editing callback.
void EditBoxImplIOS::closeKeyboard() {
  if (_systemControl) _systemControl->closeKeyboard();
}

// The stored point does not place the field: adjustTextFieldPosition works from the box's world
// transform. It is kept so that setAnchorPoint can repeat the call.
void EditBoxImplIOS::setPosition(const Vec2& pos) {
  _position = pos;
  adjustTextFieldPosition();
}

void EditBoxImplIOS::setAnchorPoint(const Vec2& anchorPoint) {
  _anchorPoint = anchorPoint;
  setPosition(_position);
}

// The labels are children of the box and stay in design units, while the field is resized in view
// points. The field keeps its origin here; adjustTextFieldPosition moves it.
void EditBoxImplIOS::setContentSize(const Size& size) {
  _contentSize = size;
  const Vec2 labelPosition(kLabelInset, size.height / 2);
  if (_label != nullptr) _label->setPosition(labelPosition);
  if (_labelPlaceHolder != nullptr) _labelPlaceHolder->setPosition(labelPosition);
  const float scale = contentScaleFactor();
  if (_systemControl) _systemControl->setContentSize(size.width * scaleX() / scale, size.height * scaleY() / scale);
}

// Recomputes the place from the current transform, so the field follows a box whose ancestors have
// moved. The time argument is not used.
void EditBoxImplIOS::updatePosition(float) {
  if (_systemControl) adjustTextFieldPosition();
}

void EditBoxImplIOS::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_label, _labelPlaceHolder});
}

void EditBoxImplIOS::onEnter() {
  adjustTextFieldPosition();
  const char* text = getText();
  if (text != nullptr) setInactiveText(text);
}

// The field's top-left corner over the box's, in the view's points (y down).
void EditBoxImplIOS::adjustTextFieldPosition() {
  if (!_systemControl) return;
  const Size size = _editBox->getContentSize();
  // The upright rectangle around the transformed box; for a rotated box it is larger than the box
  // itself.
  const Rect rect = RectApplyAffineTransform(Rect(0, 0, size.width, size.height),
                                             _editBox->getNodeToWorldAffineTransform());
  const Vec2 designPoint(rect.origin.x, rect.origin.y + rect.size.height);
  GLView* view = glView();
  const Vec2 viewportOrigin = view != nullptr ? view->getViewPortRect().origin : Vec2::ZERO;
  // The viewport origin shifts the point when the design area does not start at the view's corner.
  const Vec2 pixels(designPoint.x * scaleX() + viewportOrigin.x, designPoint.y * scaleY() + viewportOrigin.y);
  CCEAGLView* eagl = eaglView();
  const float viewHeight = eagl != nullptr ? static_cast<float>(eagl->getHeight())
                           : view != nullptr ? view->getFrameSize().height
                                             : 0.0f;
  const float scale = contentScaleFactor();
  // Flips y from the bottom to the top of the view. For a 200 x 40 box at world (100, 300), scales
  // and content factor 2, viewport origin (0, 40) and view height 1280, the corner (100, 340)
  // becomes pixels (200, 720) and then points (100, 280).
  _systemControl->setPosition(pixels.x / scale, (viewHeight - pixels.y) / scale);
}

void EditBoxImplIOS::refreshInactiveText() {
  const std::string text = getText();
  // A field in use keeps its text to itself; the label's string catches up in onEndEditing.
  if (_systemControl->textField()->isHidden()) setInactiveText(text.c_str());
  _label->setVisible(!text.empty());
  _labelPlaceHolder->setVisible(text.empty());
}

void EditBoxImplIOS::onEndEditing() {
  // Hiding the field puts the box back in its idle state before the labels take over.
  _systemControl->textField()->setHidden(true);
  const std::string text = getText();
  if (!text.empty()) {
    _label->setVisible(true);
    _labelPlaceHolder->setVisible(false);
    setInactiveText(text.c_str());
  } else {
    _label->setVisible(false);
    _labelPlaceHolder->setVisible(true);
  }
}

// The argument counts only for the dots; the plain branch reads the field again through getText.
void EditBoxImplIOS::setInactiveText(const char* text) {
  if (_systemControl->textField()->traits().secureTextEntry) {
    std::string dots;
    // Counts bytes, not characters: a two-byte UTF-8 letter gives two dots.
    for (size_t i = std::strlen(text); i > 0; --i) dots += kSecureDot;
    _label->setString(dots);
  } else {
    _label->setString(getText());
  }
  const float maxWidth = _editBox->getContentSize().width - 2 * kLabelInset;
  const Size labelSize = _label->getContentSize();
  // Only a label wider than the space between the insets is limited, and its height is kept: in a
  // box 200 wide, a 250 x 30 label becomes 190 x 30.
  if (labelSize.width > maxWidth) _label->setDimensions(maxWidth, labelSize.height);
}

}  // namespace gx::ui
