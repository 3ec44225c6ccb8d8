/*
 * Builds the listeners that turn a general event into the typed callback a user has set. For the
 * kinds other than touches, init wraps the listener's callbacks in an adapter and hands it to the
 * base as the general callback; on delivery the adapter checks the event's kind, casts it and
 * calls the matching callback if one is set. Touch listeners carry callbacks only. The create
 * methods pair a non-throwing allocation with init, and the clone methods go through create, so a
 * copy gets an adapter of its own.
 */
#include "base/EventListener.h"

#include <new>

#include "base/RefPtr.h"

namespace gx {

// Listeners are grouped by id, and a custom listener's id is its event name, so these strings
// share one set of names with custom events. Each must stay distinct, or two kinds would land in
// the same group.
const std::string EventListenerTouchOneByOne::LISTENER_ID = "__cc_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__cc_touch_all_at_once";
const std::string EventListenerKeyboard::LISTENER_ID = "__cc_keyboard";
const std::string EventListenerMouse::LISTENER_ID = "__cc_mouse";
const std::string EventListenerAcceleration::LISTENER_ID = "__cc_acceleration";
const std::string EventListenerFocus::LISTENER_ID = "__cc_focus_event";
const std::string EventListenerController::LISTENER_ID = "__cc_controller";

// =============================================================================================
// Base
// =============================================================================================

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

// Sets the starting state for all kinds: enabled, but unregistered and paused, so a new listener
// is not yet among those that are offered events. An empty callback is accepted here;
// checkAvailable is where it shows.
bool EventListener::init(Type type, const ListenerID& listenerID,
                         const std::function<void(Event*)>& callback) {
  _onEvent = callback;
  _type = type;
  _listenerID = listenerID;
  _isRegistered = false;
  _paused = true;
  _isEnabled = true;
  return true;
}

// Sees only the general callback. That is empty for touch kinds and always filled by an adapter
// for the others, so kinds whose own callbacks matter override this test.
bool EventListener::checkAvailable() {
  return static_cast<bool>(_onEvent);
}

// =============================================================================================
// Touches
// =============================================================================================

// The touch kinds keep no general callback: the dispatcher calls their callbacks itself.
bool EventListenerTouchOneByOne::init() {
  return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
  return createFrom(new (std::nothrow) EventListenerTouchOneByOne(),
                    [&](EventListenerTouchOneByOne* listener) { return listener->init(); });
}

// The began callback is required because a touch is claimed through its answer. A listener with
// only onTouchMoved set is therefore not available.
bool EventListenerTouchOneByOne::checkAvailable() {
  return static_cast<bool>(onTouchBegan);
}

// The copy takes the callbacks, the swallow setting and the touches claimed so far. Registration,
// pause and enabled state come fresh from init, so a copy of a disabled listener starts enabled.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
  EventListenerTouchOneByOne* copy = create();
  if (copy == nullptr) return nullptr;
  copy->onTouchBegan = onTouchBegan;
  copy->onTouchMoved = onTouchMoved;
  copy->onTouchEnded = onTouchEnded;
  copy->onTouchCancelled = onTouchCancelled;
  copy->_claimedTouches = _claimedTouches;
  copy->_needSwallow = _needSwallow;
  return copy;
}

bool EventListenerTouchAllAtOnce::init() {
  return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
  return createFrom(new (std::nothrow) EventListenerTouchAllAtOnce(),
                    [&](EventListenerTouchAllAtOnce* listener) { return listener->init(); });
}

// One callback of the four is enough: with only onTouchesEnded set this is true.
bool EventListenerTouchAllAtOnce::checkAvailable() {
  return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
  EventListenerTouchAllAtOnce* copy = create();
  if (copy == nullptr) return nullptr;
  copy->onTouchesBegan = onTouchesBegan;
  copy->onTouchesMoved = onTouchesMoved;
  copy->onTouchesEnded = onTouchesEnded;
  copy->onTouchesCancelled = onTouchesCancelled;
  return copy;
}

// =============================================================================================
// Keyboard, mouse, acceleration, focus
// =============================================================================================
// Each adapter first checks the event's kind: scripts can build a custom event under any name,
// one of these ids included, and such an event must not be read as another kind.

bool EventListenerKeyboard::init() {
  // The adapter captures this and reads the callbacks at delivery, so they can be set or replaced
  // after init. It is tied to this one object: copying it into another listener would call the
  // callbacks of the source.
  auto adapter = [this](Event* event) {
    if (event->getType() != Event::Type::KEYBOARD) return;
    auto* keyEvent = static_cast<EventKeyboard*>(event);
    const auto& callback = keyEvent->_isPressed ? onKeyPressed : onKeyReleased;
    if (callback) callback(keyEvent->_keyCode, event);
  };
  return EventListener::init(Type::KEYBOARD, LISTENER_ID, adapter);
}

EventListenerKeyboard* EventListenerKeyboard::create() {
  return createFrom(new (std::nothrow) EventListenerKeyboard(),
                    [&](EventListenerKeyboard* listener) { return listener->init(); });
}

// The adapter is never empty, so the base test would pass with no key callback set; the callbacks
// themselves are tested instead.
bool EventListenerKeyboard::checkAvailable() {
  return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
  EventListenerKeyboard* copy = create();
  if (copy == nullptr) return nullptr;
  copy->onKeyPressed = onKeyPressed;
  copy->onKeyReleased = onKeyReleased;
  return copy;
}

bool EventListenerMouse::init() {
  auto adapter = [this](Event* event) {
    if (event->getType() != Event::Type::MOUSE) return;
    // A pointer picks the callback without copying the std::function; it stays null for event
    // types not handled below.
    const std::function<void(Event*)>* callback = nullptr;
    switch (static_cast<EventMouse*>(event)->getMouseEventType()) {
      case EventMouse::MouseEventType::MOUSE_DOWN:
        callback = &onMouseDown;
        break;
      case EventMouse::MouseEventType::MOUSE_UP:
        callback = &onMouseUp;
        break;
      case EventMouse::MouseEventType::MOUSE_MOVE:
        callback = &onMouseMove;
        break;
      case EventMouse::MouseEventType::MOUSE_SCROLL:
        callback = &onMouseScroll;
        break;
      default:
        break;
    }
    // Two separate cases are skipped: no callback matches the event type, or the matching one was
    // never set. Calling an empty std::function would throw.
    if (callback != nullptr && *callback) (*callback)(event);
  };
  return EventListener::init(Type::MOUSE, LISTENER_ID, adapter);
}

EventListenerMouse* EventListenerMouse::create() {
  return createFrom(new (std::nothrow) EventListenerMouse(),
                    [&](EventListenerMouse* listener) { return listener->init(); });
}

EventListenerMouse* EventListenerMouse::clone() {
  EventListenerMouse* copy = create();
  if (copy == nullptr) return nullptr;
  copy->onMouseDown = onMouseDown;
  copy->onMouseUp = onMouseUp;
  copy->onMouseMove = onMouseMove;
  copy->onMouseScroll = onMouseScroll;
  return copy;
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback) {
  auto adapter = [this](Event* event) {
    if (event->getType() != Event::Type::ACCELERATION) return;
    // The callback receives the address of the event's own reading, not a copy, so it should not
    // keep the pointer beyond the call.
    if (onAccelerationEvent) onAccelerationEvent(&static_cast<EventAcceleration*>(event)->_acc, event);
  };
  if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, adapter)) return false;
  // Storing the callback after the base init is fine, because the adapter looks it up only when an
  // event arrives.
  onAccelerationEvent = callback;
  return true;
}

EventListenerAcceleration* EventListenerAcceleration::create(
    const std::function<void(Acceleration*, Event*)>& callback) {
  return createFrom(new (std::nothrow) EventListenerAcceleration(),
                    [&](EventListenerAcceleration* listener) { return listener->init(callback); });
}

// Passes on the callback held now, which may differ from the one given at creation.
EventListenerAcceleration* EventListenerAcceleration::clone() {
  return create(onAccelerationEvent);
}

bool EventListenerFocus::init() {
  auto adapter = [this](Event* event) {
    if (event->getType() != Event::Type::FOCUS) return;
    auto* focusEvent = static_cast<EventFocus*>(event);
    // The callback gets the two widgets, the one losing focus first, and not the event itself.
    if (onFocusChanged) onFocusChanged(focusEvent->_widgetLoseFocus, focusEvent->_widgetGetFocus);
  };
  return EventListener::init(Type::FOCUS, LISTENER_ID, adapter);
}

EventListenerFocus* EventListenerFocus::create() {
  return createFrom(new (std::nothrow) EventListenerFocus(),
                    [&](EventListenerFocus* listener) { return listener->init(); });
}

bool EventListenerFocus::checkAvailable() {
  return static_cast<bool>(onFocusChanged);
}

EventListenerFocus* EventListenerFocus::clone() {
  EventListenerFocus* copy = create();
  if (copy == nullptr) return nullptr;
  copy->onFocusChanged = onFocusChanged;
  return copy;
}

// =============================================================================================
// Custom
// =============================================================================================

bool EventListenerCustom::init(const ListenerID& listenerId,
                               const std::function<void(EventCustom*)>& callback) {
  // Kept apart from the adapter so that checkAvailable can test it and clone can pass it on.
  _onCustomEvent = callback;
  auto adapter = [this](Event* event) {
    if (event->getType() != Event::Type::CUSTOM) return;
    if (_onCustomEvent) _onCustomEvent(static_cast<EventCustom*>(event));
  };
  return EventListener::init(Type::CUSTOM, listenerId, adapter);
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
  return createFrom(new (std::nothrow) EventListenerCustom(),
                    [&](EventListenerCustom* listener) { return listener->init(eventName, callback); });
}

bool EventListenerCustom::checkAvailable() {
  // After init the adapter makes the first test true even for an empty user callback, so the
  // second test decides.
  return EventListener::checkAvailable() && _onCustomEvent;
}

// The id is the event name, so a copy of a listener for "score" also listens for "score".
EventListenerCustom* EventListenerCustom::clone() {
  return create(_listenerID, _onCustomEvent);
}

}  // namespace gx
