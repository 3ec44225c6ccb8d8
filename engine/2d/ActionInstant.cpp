/*
 * Applies one-time effects to a node, from visibility and flips to callbacks. A step passes the
 * fixed progress 1 to update, and composites call update directly; the overrides here ignore the
 * value, so calling update again repeats the effect. Factories build each object through
 * gx::create with an init lambda, and clone and reverse make new objects from the stored settings.
 * The two callback actions do their work in execute, which ends by notifying the script engine.
 */
#include "2d/ActionInstant.h"

#include <functional>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/Macros.h"
#include "base/ScriptSupport.h"

namespace gx {

namespace {

// An instant action whose creation stores nothing.
template <class T>
T* createPlain() {
  return gx::create<T>([](T*) { return true; });
}

}  // namespace

// ---------------------------------------------------------------------------
// ActionInstant
// ---------------------------------------------------------------------------

bool ActionInstant::isDone() const {
  // True even before the effect has run. Sequence::update relies on this to skip an instant half
  // it has already run, so the effect does not repeat on every later frame.
  return true;
}

void ActionInstant::step(float) {
  update(1);
}

void ActionInstant::update(float) {}

// ---------------------------------------------------------------------------
// Visibility
// ---------------------------------------------------------------------------

Show* Show::create() {
  return createPlain<Show>();
}

void Show::update(float) {
  if (_target != nullptr) _target->setVisible(true);
}

ActionInstant* Show::reverse() const {
  return Hide::create();
}

Show* Show::clone() const {
  return create();
}

Hide* Hide::create() {
  return createPlain<Hide>();
}

void Hide::update(float) {
  if (_target != nullptr) _target->setVisible(false);
}

ActionInstant* Hide::reverse() const {
  return Show::create();
}

Hide* Hide::clone() const {
  return create();
}

ToggleVisibility* ToggleVisibility::create() {
  return createPlain<ToggleVisibility>();
}

void ToggleVisibility::update(float) {
  // The new state depends on the node's state at this moment, so two runs cancel out; that is why
  // reverse is simply another toggle.
  if (_target != nullptr) _target->setVisible(!_target->isVisible());
}

ToggleVisibility* ToggleVisibility::reverse() const {
  return create();
}

ToggleVisibility* ToggleVisibility::clone() const {
  return create();
}

// ---------------------------------------------------------------------------
// RemoveSelf, FlipX, FlipY, Place
// ---------------------------------------------------------------------------

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp) {
  return gx::create<RemoveSelf>([isNeedCleanUp](RemoveSelf* self) { return self->init(isNeedCleanUp); });
}

bool RemoveSelf::init(bool isNeedCleanUp) {
  _isNeedCleanUp = isNeedCleanUp;
  return true;
}

void RemoveSelf::update(float) {
  if (_target != nullptr) _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

// A removal cannot be undone from here: the reverse removes the node too, with the same cleanup
// setting.
RemoveSelf* RemoveSelf::reverse() const {
  return create(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::clone() const {
  return create(_isNeedCleanUp);
}

FlipX* FlipX::create(bool x) {
  return gx::create<FlipX>([x](FlipX* self) { return self->initWithFlipX(x); });
}

bool FlipX::initWithFlipX(bool x) {
  _flipX = x;
  return true;
}

void FlipX::update(float) {
  // The cast gives null both for a null target and for a node that is not a Sprite, so one test
  // covers both.
  if (auto* sprite = dynamic_cast<Sprite*>(_target)) sprite->setFlippedX(_flipX);
}

// Inverts the requested flag, not the sprite's earlier state: the reverse of create(true) clears
// the flip even if the sprite was already flipped before the action ran.
FlipX* FlipX::reverse() const {
  return create(!_flipX);
}

FlipX* FlipX::clone() const {
  return create(_flipX);
}

FlipY* FlipY::create(bool y) {
  return gx::create<FlipY>([y](FlipY* self) { return self->initWithFlipY(y); });
}

bool FlipY::initWithFlipY(bool y) {
  _flipY = y;
  return true;
}

void FlipY::update(float) {
  if (auto* sprite = dynamic_cast<Sprite*>(_target)) sprite->setFlippedY(_flipY);
}

FlipY* FlipY::reverse() const {
  return create(!_flipY);
}

FlipY* FlipY::clone() const {
  return create(_flipY);
}

Place* Place::create(const Vec2& pos) {
  return gx::create<Place>([&pos](Place* self) { return self->initWithPosition(pos); });
}

bool Place::initWithPosition(const Vec2& pos) {
  _position = pos;
  return true;
}

void Place::update(float) {
  if (_target != nullptr) _target->setPosition(_position);
}

// The position before the move is not recorded, so the reverse places the node at the same point
// again.
Place* Place::reverse() const {
  return clone();
}

Place* Place::clone() const {
  return create(_position);
}

// ---------------------------------------------------------------------------
// CallFunc, CallFuncN
// ---------------------------------------------------------------------------

CallFunc* CallFunc::create(const std::function<void()>& func) {
  return gx::create<CallFunc>([&func](CallFunc* self) { return self->initWithFunction(func); });
}

CallFunc::~CallFunc() = default;

bool CallFunc::initWithFunction(const std::function<void()>& func) {
  _function = func;
  return true;
}

bool CallFunc::initWithTarget(Ref* target) {
  _selectorTarget = target;
  return true;
}

// A selector takes precedence over the function: once _callFunc is set, a null _selectorTarget
// means that nothing is called, and _function is not used as a fallback.
void CallFunc::execute() {
  if (_callFunc != nullptr) {
    if (_selectorTarget != nullptr) std::invoke(_callFunc, _selectorTarget);
  } else if (_function) {
    _function();
  }
  // Sent on every path, even when nothing was called above, so script handlers do not depend on a
  // native callback.
  sendCallFuncEvent();
}

void CallFunc::sendCallFuncEvent() {
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine == nullptr) return;
  ObjectEventData data(this, _target);
  ScriptEvent event(SCRIPT_EVENT_CALL_FUNC, &data);
  engine->sendEvent(&event);
}

// Goes through the virtual execute, so CallFuncN changes the call without overriding update.
void CallFunc::update(float) {
  execute();
}

// clone is virtual, so a CallFuncN reversed through this method still gives a CallFuncN.
CallFunc* CallFunc::reverse() const {
  return clone();
}

CallFunc* CallFunc::clone() const {
  // A selector replaces the function: a copy of one has no function of its own.
  if (_selectorTarget != nullptr) {
    const SEL_CallFunc selector = _callFunc;
    // The selector is set separately because initWithTarget stores only the object; execute needs
    // both.
    return gx::create<CallFunc>([this, selector](CallFunc* self) {
      self->_callFunc = selector;
      return self->initWithTarget(_selectorTarget);
    });
  }
  return create(_function);
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
  return gx::create<CallFuncN>([&func](CallFuncN* self) { return self->initWithFunction(func); });
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func) {
  _functionN = func;
  return true;
}

void CallFuncN::execute() {
  if (_callFuncN != nullptr) {
    if (_selectorTarget != nullptr) std::invoke(_callFuncN, _selectorTarget, _target);
  } else if (_functionN) {
    _functionN(_target);
  }
  sendCallFuncEvent();
}

CallFuncN* CallFuncN::clone() const {
  if (_selectorTarget != nullptr) {
    const SEL_CallFuncN selector = _callFuncN;
    return gx::create<CallFuncN>([this, selector](CallFuncN* self) {
      self->_callFuncN = selector;
      return self->initWithTarget(_selectorTarget);
    });
  }
  return create(_functionN);
}

}  // namespace gx
