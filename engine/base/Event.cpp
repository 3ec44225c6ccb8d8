/*
 * Builds each kind of event by handing its type tag to the Event base, and keeps mouse points in
 * view coordinates, converting them to GL only when a getter asks.
 */
#include "base/Event.h"

#include "base/Touch.h"

namespace gx {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

EventTouch::EventTouch() : Event(Type::TOUCH) {
  // Room for a full set of touches, so setTouches with up to 15 pointers needs no further
  // allocation.
  _touches.reserve(MAX_TOUCHES);
}

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

// ---- mouse ------------------------------------------------------------------------------------

EventMouse::EventMouse(MouseEventType mouseEventCode) : Event(Type::MOUSE), _mouseEventType(mouseEventCode) {}

void EventMouse::setCursorPosition(float x, float y) {
  _x = x;
  _y = y;
  // Saved before _point changes: on a new event, setting (10, 20) and then (13, 24) leaves (10,
  // 20) as both previous and start point.
  _prevPoint = _point;
  _point.x = x;
  _point.y = y;
  if (!_startPointCaptured) {
    _startPoint = _point;
    _startPointCaptured = true;
  }
}

Vec2 EventMouse::getLocation() const {
  return convertViewToGL(_point);
}

Vec2 EventMouse::getPreviousLocation() const {
  return convertViewToGL(_prevPoint);
}

Vec2 EventMouse::getStartLocation() const {
  return convertViewToGL(_startPoint);
}

Vec2 EventMouse::getDelta() const {
  return getLocation() - getPreviousLocation();
}

}  // namespace gx
