/*
 * Turns on/off switches for touch, accelerometer and keyboard into listeners registered with the
 * director's event dispatcher. Each switch compares the new value with its flag first, then uses
 * hold to register a listener or drop to remove it, so a slot is filled only while its flag is on.
 * A change of touch mode or priority replaces the touch listener through rebuildTouchListener. The
 * listeners call back through a plain this pointer, so they must be gone before the delegate is.
 * ComController adds only the scheduling of its owner's update.
 */
#include "editor-support/studio/components/ComController.h"

#include <new>

#include "2d/Node.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "platform/Device.h"

namespace studio {

namespace {

// Registers the listener and keeps it in `slot`.
void hold(gx::RefPtr<gx::EventListener>& slot, gx::EventListener* listener, int priority) {
  // The slot must be empty on entry: overwriting a held listener would lose the pointer that drop
  // needs to unregister it.
  slot = listener;
  gx::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, priority);
}

// Removes the listener held in `slot` (if any) and forgets it. A delegate outliving the
// director finds its listeners gone with the director's dispatcher, and makes no new director.
void drop(gx::RefPtr<gx::EventListener>& slot) {
  if (slot == nullptr) return;
  gx::Director* director = gx::Director::getInstanceIfCreated();
  if (director != nullptr && director->getEventDispatcher() != nullptr)
    director->getEventDispatcher()->removeEventListener(slot);
  slot.reset();
}

}  // namespace

// --- InputDelegate -----------------------------------------------------------------------------

InputDelegate::~InputDelegate() {
  // The callbacks are bound to this object, so a listener left registered would call into a
  // destroyed delegate.
  drop(_touchListener);
  drop(_accelerometerListener);
  drop(_keyboardListener);
  gx::Device::setAccelerometerEnabled(false);
}

bool InputDelegate::isTouchEnabled() const { return _touchEnabled; }

void InputDelegate::setTouchEnabled(bool value) {
  // Without this return a second setTouchEnabled(true) would register another listener and
  // overwrite the slot holding the first.
  if (_touchEnabled == value) return;
  _touchEnabled = value;
  if (!value) {
    drop(_touchListener);
    return;
  }
  hold(_touchListener, makeTouchListener(), _touchPriority);
}

// The mode decides which handlers can run: ONE_BY_ONE reaches the onTouch... methods, the default
// ALL_AT_ONCE the onTouches... ones. A subclass has to override the set that fits its mode. The
// bound members are virtual, so overrides are reached.
gx::EventListener* InputDelegate::makeTouchListener() {
  using namespace std::placeholders;
  if (_touchMode == gx::Touch::DispatchMode::ONE_BY_ONE) {
    auto* listener = gx::EventListenerTouchOneByOne::create();
    // A touch claimed by onTouchBegan goes no further to later listeners. As the default handler
    // returns true, this mode without an override takes every touch that reaches it.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = std::bind(&InputDelegate::onTouchBegan, this, _1, _2);
    listener->onTouchMoved = std::bind(&InputDelegate::onTouchMoved, this, _1, _2);
    listener->onTouchEnded = std::bind(&InputDelegate::onTouchEnded, this, _1, _2);
    listener->onTouchCancelled = std::bind(&InputDelegate::onTouchCancelled, this, _1, _2);
    return listener;
  }
  auto* listener = gx::EventListenerTouchAllAtOnce::create();
  listener->onTouchesBegan = std::bind(&InputDelegate::onTouchesBegan, this, _1, _2);
  listener->onTouchesMoved = std::bind(&InputDelegate::onTouchesMoved, this, _1, _2);
  listener->onTouchesEnded = std::bind(&InputDelegate::onTouchesEnded, this, _1, _2);
  listener->onTouchesCancelled = std::bind(&InputDelegate::onTouchesCancelled, this, _1, _2);
  return listener;
}

void InputDelegate::rebuildTouchListener() {
  // With touch off there is nothing to replace; the stored mode and priority are used when touch
  // is next enabled.
  if (!_touchEnabled) return;
  // Switching off first is required, since setTouchEnabled(true) returns early while the flag is
  // already true.
  setTouchEnabled(false);
  setTouchEnabled(true);
}

bool InputDelegate::isAccelerometerEnabled() const { return _accelerometerEnabled; }

void InputDelegate::setAccelerometerEnabled(bool value) {
  if (_accelerometerEnabled == value) return;
  _accelerometerEnabled = value;
  drop(_accelerometerListener);
  gx::Device::setAccelerometerEnabled(value);
  if (!value) return;
  using namespace std::placeholders;
  // The accelerometer and keyboard listeners are registered at a fixed -1; setTouchPriority
  // affects the touch listener alone.
  hold(_accelerometerListener,
       gx::EventListenerAcceleration::create(std::bind(&InputDelegate::onAcceleration, this, _1, _2)), -1);
}

bool InputDelegate::isKeypadEnabled() const { return _keypadEnabled; }

void InputDelegate::setKeypadEnabled(bool value) {
  if (_keypadEnabled == value) return;
  _keypadEnabled = value;
  drop(_keyboardListener);
  if (!value) return;
  using namespace std::placeholders;
  auto* listener = gx::EventListenerKeyboard::create();
  listener->onKeyPressed = std::bind(&InputDelegate::onKeyPressed, this, _1, _2);
  listener->onKeyReleased = std::bind(&InputDelegate::onKeyReleased, this, _1, _2);
  hold(_keyboardListener, listener, -1);
}

void InputDelegate::setTouchMode(gx::Touch::DispatchMode mode) {
  if (_touchMode == mode) return;
  // Stored before the rebuild, because makeTouchListener reads the member.
  _touchMode = mode;
  rebuildTouchListener();
}

gx::Touch::DispatchMode InputDelegate::getTouchMode() const { return _touchMode; }

// With touch on at -1, setTouchPriority(-5) removes the current listener and registers a new one
// at -5, so a pointer taken earlier from getTouchListener no longer names the registered one.
void InputDelegate::setTouchPriority(int priority) {
  if (_touchPriority == priority) return;
  _touchPriority = priority;
  rebuildTouchListener();
}

int InputDelegate::getTouchPriority() const { return _touchPriority; }

void InputDelegate::didAccelerate(gx::Acceleration*) {}
bool InputDelegate::ccTouchBegan(gx::Touch*, gx::Event*) { return false; }
void InputDelegate::ccTouchMoved(gx::Touch*, gx::Event*) {}
void InputDelegate::ccTouchEnded(gx::Touch*, gx::Event*) {}
void InputDelegate::ccTouchCancelled(gx::Touch*, gx::Event*) {}
void InputDelegate::ccTouchesBegan(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::ccTouchesMoved(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::ccTouchesEnded(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::ccTouchesCancelled(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::onAcceleration(gx::Acceleration*, gx::Event*) {}
void InputDelegate::onKeyPressed(gx::EventKeyboard::KeyCode, gx::Event*) {}
void InputDelegate::onKeyReleased(gx::EventKeyboard::KeyCode, gx::Event*) {}
// An override that returns false gets no moved, ended or cancelled calls for that touch.
bool InputDelegate::onTouchBegan(gx::Touch*, gx::Event*) { return true; }
void InputDelegate::onTouchMoved(gx::Touch*, gx::Event*) {}
void InputDelegate::onTouchEnded(gx::Touch*, gx::Event*) {}
void InputDelegate::onTouchCancelled(gx::Touch*, gx::Event*) {}
void InputDelegate::onTouchesBegan(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::onTouchesMoved(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::onTouchesEnded(const std::vector<gx::Touch*>&, gx::Event*) {}
void InputDelegate::onTouchesCancelled(const std::vector<gx::Touch*>&, gx::Event*) {}

// --- ComController -----------------------------------------------------------------------------

gx::ObjectFactory::TInfo ComController::__Type("ComController", &ComController::createInstance);

ComController::ComController() { _name = "CCComController"; }

gx::Ref* ComController::createInstance() { return create(); }

bool ComController::init() { return true; }

void ComController::onEnter() {
  if (_owner != nullptr) _owner->scheduleUpdate();
}

// The owner's update stays scheduled and the input listeners stay registered; those go when
// switched off or when the delegate is destroyed.
void ComController::onExit() {}

void ComController::update(float) {}

bool ComController::isEnabled() const { return _enabled; }

// Separate from the input switches: disabling the component leaves touch, accelerometer and keypad
// as they were.
void ComController::setEnabled(bool enabled) { _enabled = enabled; }

}  // namespace studio
