// Listeners receive events from the event dispatcher. Each kind is filed under a listener id
// that matches an event kind (touches one by one or all at once, keyboard, mouse,
// acceleration, focus, or the name of a custom event) and unpacks the event for its own
// callbacks, which the caller assigns after `create`. An unset callback is simply not called.
//
// Listeners are reference counted: the dispatcher holds one reference from the moment it
// accepts a listener until the listener has left all its lists. A listener is registered with
// one dispatcher at a time; it starts paused, and the dispatcher unpauses it when it is
// registered with a fixed priority or when its node is running.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Event.h"
#include "base/Ref.h"

namespace gx {

class Node;
class Touch;

class EventListener : public Ref {
 public:
  enum class Type : int {
    UNKNOWN = 0,
    TOUCH_ONE_BY_ONE = 1,
    TOUCH_ALL_AT_ONCE = 2,
    KEYBOARD = 3,
    MOUSE = 4,
    ACCELERATION = 5,
    FOCUS = 6,
    GAME_CONTROLLER = 7,
    CUSTOM = 8,
  };

  typedef std::string ListenerID;

  ~EventListener() override;

  // May the dispatcher register this listener (are the callbacks it needs set)? The base
  // version answers whether the general callback is set.
  virtual bool checkAvailable() = 0;

  // A new, unregistered, autoreleased listener of the same kind with the same callbacks.
  virtual EventListener* clone() = 0;

  // A disabled listener is skipped by every delivery.
  void setEnabled(bool enabled) { _isEnabled = enabled; }
  bool isEnabled() const { return _isEnabled; }

  Type getType() const { return _type; }
  const ListenerID& getListenerID() const { return _listenerID; }
  bool isRegistered() const { return _isRegistered; }
  bool isPaused() const { return _paused; }
  // 0 for a listener bound to a node; any other value is a fixed priority.
  int getFixedPriority() const { return _fixedPriority; }
  Node* getAssociatedNode() const { return _node; }

 protected:
  friend class EventDispatcher;

  EventListener();

  // Stores the kind, the id and the general callback; unregistered, paused and enabled.
  bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

  void setPaused(bool paused) { _paused = paused; }
  void setRegistered(bool registered) { _isRegistered = registered; }
  void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
  void setAssociatedNode(Node* node) { _node = node; }

  std::function<void(Event*)> _onEvent;  // the kind's adapter; empty for the touch kinds
  Type _type = Type::UNKNOWN;
  ListenerID _listenerID;      // the key the dispatcher files the listener under
  bool _isRegistered = false;  // from registration until removal
  int _fixedPriority = 0;      // 0: ordered by its node in the scene graph
  Node* _node = nullptr;       // the node of a scene-graph listener (not retained)
  bool _paused = true;         // paused listeners are skipped; follows the node
  bool _isEnabled = true;      // scripts switch it
};

// Touches one at a time: a touch goes on to the move, end and cancel callbacks of exactly the
// listeners whose began callback claimed it (returned true). A swallowing listener that claims
// a touch withholds it from every listener after it.
class EventListenerTouchOneByOne : public EventListener {
 public:
  static const std::string LISTENER_ID;

  static EventListenerTouchOneByOne* create();

  void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
  bool isSwallowTouches() const { return _needSwallow; }

  // Needs onTouchBegan.
  bool checkAvailable() override;
  EventListenerTouchOneByOne* clone() override;

  std::function<bool(Touch*, Event*)> onTouchBegan;
  std::function<void(Touch*, Event*)> onTouchMoved;
  std::function<void(Touch*, Event*)> onTouchEnded;
  std::function<void(Touch*, Event*)> onTouchCancelled;

  // The touches this listener claimed and that have not ended yet.
  const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

 protected:
  friend class EventDispatcher;

  EventListenerTouchOneByOne() = default;
  bool init();

  std::vector<Touch*> _claimedTouches;  // maintained by the dispatcher; not retained
  bool _needSwallow = false;
};

// All touches of an event at once: those that no swallowing one-by-one listener claimed.
class EventListenerTouchAllAtOnce : public EventListener {
 public:
  static const std::string LISTENER_ID;

  static EventListenerTouchAllAtOnce* create();

  // Needs at least one of the four callbacks.
  bool checkAvailable() override;
  EventListenerTouchAllAtOnce* clone() override;

  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

 protected:
  EventListenerTouchAllAtOnce() = default;
  bool init();
};

class EventListenerKeyboard : public EventListener {
 public:
  static const std::string LISTENER_ID;

  static EventListenerKeyboard* create();

  // Needs at least one of the two callbacks.
  bool checkAvailable() override;
  EventListenerKeyboard* clone() override;

  std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
  std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

 protected:
  EventListenerKeyboard() = default;
  bool init();
};

class EventListenerMouse : public EventListener {
 public:
  static const std::string LISTENER_ID;

  static EventListenerMouse* create();

  bool checkAvailable() override { return true; }
  EventListenerMouse* clone() override;

  std::function<void(Event*)> onMouseDown;
  std::function<void(Event*)> onMouseUp;
  std::function<void(Event*)> onMouseMove;
  std::function<void(Event*)> onMouseScroll;

 protected:
  EventListenerMouse() = default;
  bool init();
};

class EventListenerAcceleration : public EventListener {
 public:
  static const std::string LISTENER_ID;

  static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

  bool checkAvailable() override { return true; }
  EventListenerAcceleration* clone() override;

  std::function<void(Acceleration*, Event*)> onAccelerationEvent;

 protected:
  EventListenerAcceleration() = default;
  bool init(const std::function<void(Acceleration*, Event*)>& callback);
};

class EventListenerFocus : public EventListener {
 public:
  static const std::string LISTENER_ID;

  static EventListenerFocus* create();

  // Needs onFocusChanged.
  bool checkAvailable() override;
  EventListenerFocus* clone() override;

  // (widget losing focus, widget getting focus); either may be null.
  std::function<void(ui::Widget*, ui::Widget*)> onFocusChanged;

 protected:
  EventListenerFocus() = default;
  bool init();
};

// Listens to the custom events of one name.
class EventListenerCustom : public EventListener {
 public:
  static EventListenerCustom* create(const std::string& eventName,
                                     const std::function<void(EventCustom*)>& callback);

  // Needs the custom callback.
  bool checkAvailable() override;
  EventListenerCustom* clone() override;

 protected:
  EventListenerCustom() = default;
  bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

  std::function<void(EventCustom*)> _onCustomEvent;
};

// Game controllers have no listener kind here; their events would be filed under this id.
class EventListenerController {
 public:
  static const std::string LISTENER_ID;
};

}  // namespace gx
