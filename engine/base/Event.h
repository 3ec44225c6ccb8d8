// The events that reach game code through the event dispatcher: touches, keys, accelerometer
// readings, mouse input, widget focus changes and named custom events. An event is a plain
// value of its producer (usually on its stack, or a member reused for every dispatch); the
// dispatcher never retains it. Each kind is delivered to the listeners filed under its listener
// id: the kind's fixed id, or for custom events the event's own name.
#pragma once

#include <string>
#include <vector>

#include "base/Ref.h"
#include "math/Vec2.h"

namespace gx {

class Node;
class Touch;
namespace ui {
class Widget;
}

class Event : public Ref {
 public:
  enum class Type : int {
    TOUCH = 0,
    KEYBOARD = 1,
    ACCELERATION = 2,
    MOUSE = 3,
    FOCUS = 4,
    GAME_CONTROLLER = 5,
    CUSTOM = 6,
  };

  explicit Event(Type type);
  ~Event() override;

  Type getType() const { return _type; }

  // Ends the delivery in progress after the current listener returns.
  void stopPropagation() { _isStopped = true; }
  bool isStopped() const { return _isStopped; }

  // The node of the listener being called; null while a fixed-priority listener runs.
  Node* getCurrentTarget() { return _currentTarget; }

 protected:
  friend class EventDispatcher;
  void setCurrentTarget(Node* target) { _currentTarget = target; }

  Type _type;                      // kind of the event
  bool _isStopped = false;         // set by stopPropagation; cleared when a dispatch starts
  Node* _currentTarget = nullptr;  // node of the listener being called (not retained)
};

// A named event with an untyped payload; delivered to the custom listeners of that name.
class EventCustom : public Event {
 public:
  explicit EventCustom(const std::string& eventName);

  void setUserData(void* data) { _userData = data; }
  void* getUserData() const { return _userData; }
  const std::string& getEventName() const { return _eventName; }

 protected:
  void* _userData = nullptr;  // the producer's payload (not owned)
  std::string _eventName;     // also the listener id the event is delivered under
};

// Touches that began, moved, ended or were cancelled together. The list does not retain them.
class EventTouch : public Event {
 public:
  // The most touches the GL view tracks at once.
  static const int MAX_TOUCHES = 15;

  enum class EventCode : int {
    BEGAN = 0,
    MOVED = 1,
    ENDED = 2,
    CANCELLED = 3,
  };

  EventTouch();

  EventCode getEventCode() const { return _eventCode; }
  void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

  const std::vector<Touch*>& getTouches() const { return _touches; }
  void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

 protected:
  EventCode _eventCode = EventCode::BEGAN;  // set by the producer before dispatch
  std::vector<Touch*> _touches;             // in the producer's order; not retained
};

// A key press or release. Key codes travel between scripts and listeners unchanged; the named
// values are the only ones the engine itself interprets.
class EventKeyboard : public Event {
 public:
  enum class KeyCode : int {
    KEY_NONE = 0,
    KEY_BACK = 7,
    KEY_MENU = 18,
    // The directional pad, mapped by widget focus navigation to left, right, up and down.
    KEY_DPAD_LEFT = 159,
    KEY_DPAD_RIGHT = 160,
    KEY_DPAD_UP = 161,
    KEY_DPAD_DOWN = 162,
  };

  EventKeyboard(KeyCode keyCode, bool isPressed);

  KeyCode getKeyCode() const { return _keyCode; }
  bool isPressed() const { return _isPressed; }

 protected:
  friend class EventListenerKeyboard;

  KeyCode _keyCode;  // as the producer gave it
  bool _isPressed;   // true for a press, false for a release
};

// One accelerometer reading, in units of gravity, with the time it was taken.
class Acceleration : public Ref {
 public:
  Acceleration() = default;
  Acceleration(const Acceleration& other)
      : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}
  Acceleration& operator=(const Acceleration& other) {
    x = other.x;
    y = other.y;
    z = other.z;
    timestamp = other.timestamp;
    return *this;
  }

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double timestamp = 0.0;  // seconds, as reported with the reading
};

class EventAcceleration : public Event {
 public:
  explicit EventAcceleration(const Acceleration& acc);

 protected:
  friend class EventListenerAcceleration;

  Acceleration _acc;  // a copy of the reading
};

// Mouse input. Points are in view coordinates; the getLocation family converts them to GL
// coordinates as touches do.
class EventMouse : public Event {
 public:
  enum class MouseEventType : int {
    MOUSE_NONE = 0,
    MOUSE_DOWN = 1,
    MOUSE_UP = 2,
    MOUSE_MOVE = 3,
    MOUSE_SCROLL = 4,
  };

  explicit EventMouse(MouseEventType mouseEventCode);

  // Moves the point into the previous point and stores the new one; the first call also
  // captures the start point.
  void setCursorPosition(float x, float y);
  void setScrollData(float scrollX, float scrollY) {
    _scrollX = scrollX;
    _scrollY = scrollY;
  }
  void setMouseButton(int button) { _mouseButton = button; }

  MouseEventType getMouseEventType() const { return _mouseEventType; }
  int getMouseButton() const { return _mouseButton; }
  float getCursorX() const { return _x; }
  float getCursorY() const { return _y; }
  float getScrollX() const { return _scrollX; }
  float getScrollY() const { return _scrollY; }

  Vec2 getLocation() const;
  Vec2 getPreviousLocation() const;
  Vec2 getStartLocation() const;
  // The converted point minus the converted previous point.
  Vec2 getDelta() const;
  Vec2 getLocationInView() const { return _point; }
  Vec2 getPreviousLocationInView() const { return _prevPoint; }
  Vec2 getStartLocationInView() const { return _startPoint; }

 protected:
  MouseEventType _mouseEventType;
  int _mouseButton = -1;  // -1: no button
  float _x = 0.0f;        // cursor position
  float _y = 0.0f;
  float _scrollX = 0.0f;
  float _scrollY = 0.0f;
  bool _startPointCaptured = false;
  Vec2 _startPoint;  // first cursor position set on this event
  Vec2 _point;       // current cursor position
  Vec2 _prevPoint;   // the one before it
};

// A change of the widget holding keyboard focus; either widget may be null.
class EventFocus : public Event {
 public:
  EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

 protected:
  friend class EventListenerFocus;

  ui::Widget* _widgetGetFocus;   // not retained
  ui::Widget* _widgetLoseFocus;  // not retained
};

}  // namespace gx
