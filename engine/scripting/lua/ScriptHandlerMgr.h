// Which script function an engine object calls for which kind of event: per object, a list
// of (handler type, function id) pairs in the order they were added. The handler-type
// numbers are shared by every binding: the binding that registers a handler and the code
// that calls it use the same value, and scripts pass them as plain numbers. Objects are keyed
// by their Ref address (every engine class has Ref as its first base).
//
// The manager releases a function id when its handler is replaced or removed, and drops all
// of an object's handlers when the object dies. Also the payload records that listeners,
// delegates and wrappers hand to LuaEngine::handleEvent.
//
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

namespace gx {

class Ref;
class Acceleration;
class Event;
class EventCustom;
class Touch;

class ScriptHandlerMgr {
 public:
  enum class HandlerType : int {
    NODE_LIFECYCLE = 0,
    MENU_ITEM_TAP = 1,
    CALL_FUNC_ACTION = 2,
    LAYER_TOUCHES = 4,
    LAYER_KEYPAD = 5,
    LAYER_ACCELERATION = 6,
    CONTROL_EVENT_BIT_0 = 7,  // ... CONTROL_EVENT_BIT_8 = 15: one type per bit of a control's event mask
    CONTROL_EVENT_BIT_1,
    CONTROL_EVENT_BIT_2,
    CONTROL_EVENT_BIT_3,
    CONTROL_EVENT_BIT_4,
    CONTROL_EVENT_BIT_5,
    CONTROL_EVENT_BIT_6,
    CONTROL_EVENT_BIT_7,
    CONTROL_EVENT_BIT_8,
    WEB_SOCKET_OPENED = 16,
    WEB_SOCKET_RECEIVED,
    WEB_SOCKET_CLOSED,
    WEB_SOCKET_FAILED,
    GL_NODE_DRAW_CALLBACK = 20,
    SCROLL_VIEW_SCROLLED = 21,
    SCROLL_VIEW_ZOOMED,
    TABLE_CELL_TAPPED,
    TABLE_CELL_HIGHLIGHTED,
    TABLE_CELL_UNHIGHLIGHTED,
    TABLE_CELL_RECYCLED,
    TABLE_CELL_SIZE_QUERY = 27,
    TABLE_CELL_QUERY,
    TABLE_CELL_COUNT_QUERY,
    XML_HTTP_READY_STATE = 30,
    ASSETS_UPDATE_PROGRESS = 31,
    ASSETS_UPDATE_SUCCEEDED,
    ASSETS_UPDATE_FAILED,
    ARMATURE_WRAPPER_CALLBACK = 35,
    ACCELERATION_LISTENER = 36,
    CUSTOM_EVENT_LISTENER = 37,
    KEY_PRESSED_LISTENER = 38,
    KEY_RELEASED_LISTENER,
    SINGLE_TOUCH_BEGAN = 40,
    SINGLE_TOUCH_MOVED,
    SINGLE_TOUCH_ENDED,
    SINGLE_TOUCH_CANCELLED,
    MULTI_TOUCH_BEGAN = 44,
    MULTI_TOUCH_MOVED,
    MULTI_TOUCH_ENDED,
    MULTI_TOUCH_CANCELLED,
    MOUSE_BUTTON_DOWN = 48,
    MOUSE_BUTTON_UP,
    MOUSE_MOVED,
    MOUSE_SCROLLED,
    CONTACT_BEGAN = 53,
    CONTACT_PRE_SOLVE,
    CONTACT_POST_SOLVE,
    CONTACT_SEPARATED,
    FOCUS_CHANGED = 57,
    SKEL_START_LISTENER = 64,
    SKEL_END_LISTENER,
    SKEL_COMPLETE_LISTENER,
    SKEL_EVENT_LISTENER,
    CUSTOM_HANDLER_BASE = 10000,  // addCustomHandler's types, from here up
  };

  // The manager, created on first use.
  static ScriptHandlerMgr* getInstance();
  // Forgets every entry without releasing a function (their Lua state goes with its engine).
  static void destroyInstance();
  virtual ~ScriptHandlerMgr() = default;

  // Registers the function id for the object and type, replacing (and releasing) the one
  // the type had; the pair goes to the end of the object's list. A function id that another
  // pair of the object already names is stored as an id of its own, so that removing one
  // pair never releases what the other still calls. Null objects are ignored.
  void addObjectHandler(void* object, int handler, HandlerType handlerType);
  // Releases and removes the object's pair of that type, if any.
  void removeObjectHandler(void* object, HandlerType handlerType);
  // The function id of the object's pair of that type; 0 when none.
  int getObjectHandler(void* object, HandlerType handlerType) const;
  // Releases every function id of the object and forgets the object.
  void removeObjectAllHandlers(void* object);
  // Appends the function under a new custom type and returns it: one above the largest
  // custom type the object already has, CUSTOM_HANDLER_BASE for its first.
  HandlerType addCustomHandler(void* object, int handler);

 private:
  using HandlerPair = std::pair<HandlerType, int>;
  ScriptHandlerMgr() = default;

  // Object address -> its (type, function id) pairs, in the order they were added.
  std::map<void*, std::vector<HandlerPair>> _mapObjectHandlers;

  static ScriptHandlerMgr* _scriptHandlerMgr;
};

// Declares the Lua class "ScriptHandlerMgr" with getInstance, registerScriptHandler,
// unregisterScriptHandler and removeObjectAllHandlers (generated from the binding tables);
// returns 1.
int tolua_script_handler_mgr_open(lua_State* L);

// ---------------------------------------------------------------------------
// Payloads of handler-type events (the `payload` of a ScriptHandlerEventData)
// ---------------------------------------------------------------------------

struct AccelerationEventPayload {
  Acceleration* acc;
  Event* event;
};

struct KeyboardEventPayload {
  int keyCode;
  Event* event;
};

struct TouchEventPayload {
  Touch* touch;
  Event* event;
};

struct TouchesEventPayload {
  std::vector<Touch*> touches;
  Event* event;
};

struct MouseEventPayload {
  Event* event;
};

// The cell (as its Ref address) for the cell events, a pointer to the cell index (long) for
// the size and cell queries; not read otherwise.
struct TableViewEventPayload {
  void* value;
};

struct ArmatureWrapperEventPayload {
  enum Kind { MOVEMENT_EVENT = 0, FRAME_EVENT = 1, ASYNC_LOAD_PROGRESS = 2 };
  int eventType;
  void* eventData;  // ArmatureMovementEventData, ArmatureFrameEventData or a float (progress)
};

struct ArmatureMovementEventData {
  Ref* objTarget;  // the armature
  int movementType;
  std::string movementID;
};

struct ArmatureFrameEventData {
  Ref* objTarget;  // the bone
  std::string frameEventName;
  int originFrameIndex;
  int currentFrameIndex;
};

}  // namespace gx
