/*
 * Runs a text field as two halves: a widget with a nine-slice background in the node tree, and an
 * implementation object that does the editing. Setters and node changes update the box and are
 * forwarded to the implementation, a finished touch opens its keyboard, and a timer has it
 * re-place its field. Keyboard notifications are turned into a distance for it to move by. The
 * implementation exists only between a successful init and the destructor, which is why the
 * forwarding methods test for it.
 */
#include "ui/EditBox.h"

#include "base/ConsoleLog.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetSupport.h"

namespace gx::ui {

namespace {

constexpr float kUpdatePositionInterval = 0.1f;  // seconds between native-field placements
constexpr float kKeyboardMargin = 4;             // points the box's rectangle is lowered by

}  // namespace

EditBox::EditBox() = default;

// The implementation goes first: it may still reach the box (its labels are the box's
// children), which is whole until this body ends.
EditBox::~EditBox() {
  _editBoxImpl.reset();
  unregisterScriptEditBoxHandler();
}

EditBox* EditBox::create(const Size& size, const std::string& normalSprite, TextureResType texType) {
  return gx::create<EditBox>(
      [&](EditBox* box) { return box->initWithSizeAndBackgroundSprite(size, normalSprite, texType); });
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite*, Scale9Sprite*) {
  return gx::create<EditBox>(
      [&](EditBox* box) { return box->initWithSizeAndBackgroundSprite(size, normalSprite); });
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normal9SpriteBg,
                                              TextureResType texType) {
  // With PLIST the name is looked up as a sprite frame; any other type treats it as an image of
  // its own.
  Scale9Sprite* background = texType == TextureResType::PLIST
                                 ? Scale9Sprite::createWithSpriteFrameName(normal9SpriteBg)
                                 : Scale9Sprite::create(normal9SpriteBg);
  // A name that loads no image gives a nine-slice sprite with nothing to draw: refused too.
  if (background == nullptr || background->getSprite() == nullptr) {
    log("EditBox: no background image '%s'", normal9SpriteBg.c_str());
    return false;
  }
  return initWithSizeAndBackgroundSprite(size, background);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal9SpriteBg) {
  // Nothing would draw a missing background: such a box is refused.
  if (normal9SpriteBg == nullptr || normal9SpriteBg->getSprite() == nullptr) {
    log("EditBox: no background sprite");
    return false;
  }
  // A background the tree refuses as a child (one with another parent) would be held as a
  // pointer that nothing keeps alive.
  if (!canAddChild(normal9SpriteBg, "EditBox::initWithSizeAndBackgroundSprite")) return false;
  if (!Widget::init()) return false;
  // Created before the size and position are set below, because those overrides forward to it and
  // would otherwise leave it without them.
  _editBoxImpl.reset(__createSystemEditBox(this));
  _editBoxImpl->initWithSize(size);
  _editBoxImpl->setInputMode(InputMode::ANY);

  _backgroundSprite = normal9SpriteBg;
  setContentSize(size);
  setPosition(Vec2(0, 0));
  // The background is placed at the middle of the box: a size of 200 by 40 gives (100, 20).
  _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
  _backgroundSprite->setContentSize(size);
  addProtectedChild(_backgroundSprite);

  setTouchEnabled(true);
  addTouchEventListener([this](Ref* sender, TouchEventType type) { touchDownAction(sender, type); });
  return true;
}

void EditBox::touchDownAction(Ref*, TouchEventType controlEvent) {
  // Acts when the touch ends, not when it starts; the other touch phases do nothing here.
  if (controlEvent == TouchEventType::ENDED && _editBoxImpl) _editBoxImpl->openKeyboard();
}

// ---------------------------------------------------------------------------
// The script handler
// ---------------------------------------------------------------------------

void EditBox::registerScriptEditBoxHandler(int handler) {
  // The box holds one handler at a time, so the previous one is given back to the script engine
  // before its id is overwritten.
  unregisterScriptEditBoxHandler();
  _editBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler() {
  // Zero means no handler, which makes a second call harmless. The id is cleared even when there
  // is no script engine left to tell.
  if (_editBoxHandler == 0) return;
  if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
    engine->removeScriptHandler(_editBoxHandler);
  }
  _editBoxHandler = 0;
}

// ---------------------------------------------------------------------------
// Forwarded settings
// ---------------------------------------------------------------------------

void EditBox::setText(const char* text) {
  if (text != nullptr && _editBoxImpl) _editBoxImpl->setText(text);
}

const char* EditBox::getText() const {
  const char* text = _editBoxImpl ? _editBoxImpl->getText() : nullptr;
  // The text is copied into the box so that the returned pointer does not depend on the
  // implementation's buffer. It stays valid until the next getText or the end of the box, so
  // callers that keep the text must copy it.
  _text = text != nullptr ? text : "";
  return _text.c_str();
}

void EditBox::setFont(const char* fontName, int fontSize) {
  if (fontName == nullptr) return;
  _fontName = fontName;
  _fontSize = fontSize;
  if (_editBoxImpl) _editBoxImpl->setFont(fontName, fontSize);
}

void EditBox::setFontName(const char* fontName) {
  if (fontName == nullptr) return;
  _fontName = fontName;
  // A font is forwarded only as a complete pair, and a size of -1 counts as not set. Starting from
  // -1, setFontName("Arial") only stores the name, and setFontSize(24) then forwards Arial at 24.
  if (_editBoxImpl && _fontSize != -1) _editBoxImpl->setFont(fontName, _fontSize);
}

void EditBox::setFontSize(int fontSize) {
  _fontSize = fontSize;
  if (_editBoxImpl && !_fontName.empty()) _editBoxImpl->setFont(_fontName.c_str(), fontSize);
}

void EditBox::setFontColor(const Color3B& color) {
  if (_editBoxImpl) _editBoxImpl->setFontColor(color);
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
  if (fontName == nullptr) return;
  _placeholderFontName = fontName;
  _placeholderFontSize = fontSize;
  if (_editBoxImpl) _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName) {
  if (fontName == nullptr) return;
  _placeholderFontName = fontName;
  // The placeholder follows the same pairing rule with its own name and size, independent of the
  // text font.
  if (_editBoxImpl && _placeholderFontSize != -1) _editBoxImpl->setPlaceholderFont(fontName, _placeholderFontSize);
}

void EditBox::setPlaceholderFontSize(int fontSize) {
  _placeholderFontSize = fontSize;
  if (_editBoxImpl && !_placeholderFontName.empty()) {
    _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), fontSize);
  }
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
  if (_editBoxImpl) _editBoxImpl->setPlaceholderFontColor(color);
}

void EditBox::setPlaceHolder(const char* text) {
  if (text == nullptr) return;
  _placeHolder = text;
  if (_editBoxImpl) _editBoxImpl->setPlaceHolder(text);
}

void EditBox::setInputMode(InputMode inputMode) {
  // The mode is not stored in the box, so a call made before the implementation exists has no
  // effect.
  if (_editBoxImpl) _editBoxImpl->setInputMode(inputMode);
}

void EditBox::setMaxLength(int maxLength) {
  _maxLength = maxLength;
  if (_editBoxImpl) _editBoxImpl->setMaxLength(maxLength);
}

void EditBox::setInputFlag(InputFlag inputFlag) {
  if (_editBoxImpl) _editBoxImpl->setInputFlag(inputFlag);
}

void EditBox::setReturnType(KeyboardReturnType returnType) {
  if (_editBoxImpl) _editBoxImpl->setReturnType(returnType);
}

// ---------------------------------------------------------------------------
// Node operations
// ---------------------------------------------------------------------------

void EditBox::setPosition(const Vec2& position) {
  Widget::setPosition(position);
  // The node is updated first, so an implementation that reads the box back finds the new
  // position. The other overrides below keep this order.
  if (_editBoxImpl) _editBoxImpl->setPosition(position);
}

void EditBox::setVisible(bool visible) {
  Widget::setVisible(visible);
  if (_editBoxImpl) _editBoxImpl->setVisible(visible);
}

void EditBox::setContentSize(const Size& size) {
  Widget::setContentSize(size);
  if (_editBoxImpl) _editBoxImpl->setContentSize(size);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint) {
  Widget::setAnchorPoint(anchorPoint);
  if (_editBoxImpl) _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::adaptRenderers() {
  // Equal sizes mean the background already fits, as it does straight after init, so nothing is
  // laid out again.
  if (_backgroundSprite == nullptr || _backgroundSprite->getContentSize().equals(_contentSize)) return;
  _backgroundSprite->setContentSize(_contentSize);
  _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  Widget::visit(renderer, parentTransform, parentFlags);
  if (_editBoxImpl) _editBoxImpl->visit();
}

void EditBox::onEnter() {
  Widget::onEnter();
  if (_editBoxImpl) _editBoxImpl->onEnter();
  // Moving or scaling a parent does not go through this box's setters, so the field's placement is
  // refreshed on a timer as well.
  schedule(GX_SCHEDULE_SELECTOR(EditBox::updatePosition), kUpdatePositionInterval);
}

void EditBox::updatePosition(float dt) {
  if (_editBoxImpl) _editBoxImpl->updatePosition(dt);
}

void EditBox::onExit() {
  Widget::onExit();
  // Without this the keyboard could stay open for a box that has left the scene.
  if (_editBoxImpl) _editBoxImpl->closeKeyboard();
}

// ---------------------------------------------------------------------------
// Keyboard avoidance
// ---------------------------------------------------------------------------

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info) {
  // The box is converted to world coordinates before it is compared with the keyboard's final
  // rectangle.
  Rect rect = RectApplyTransform(Rect(0, 0, _contentSize.width, _contentSize.height), getNodeToWorldTransform());
  rect.origin.y -= kKeyboardMargin;
  if (!rect.intersectsRect(info.end)) return;
  // The distance from the lowered bottom of the box to the keyboard's top. With the box's bottom
  // at 100 and the keyboard's top at 250, the bottom counts as 96 and the distance is 154.
  _adjustHeight = info.end.getMaxY() - rect.getMinY();
  if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
}

void EditBox::keyboardDidShow(IMEKeyboardNotificationInfo&) {}

void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info) {
  // The stored distance goes back with its sign turned, so 154 on showing becomes -154 on hiding.
  if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
}

void EditBox::keyboardDidHide(IMEKeyboardNotificationInfo&) {}

void EditBox::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_backgroundSprite});
  // The implementation holds node links of its own, which the box has to report along with the
  // background.
  if (_editBoxImpl != nullptr) _editBoxImpl->appendLinkedNodes(nodes);
}

}  // namespace gx::ui
