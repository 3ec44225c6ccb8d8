/*
 * Carries engine events into Lua. An event arrives either with a kind, which sendEvent uses as a
 * table index, or with a handler type, which handleEvent matches against ranges of types; both end
 * in a method that knows the event's data struct. That method finds the handler id, usually in
 * ScriptHandlerMgr by object and type with 0 meaning none, and gives the LuaStack a lambda that
 * pushes the arguments and returns how many it pushed. Event data travel as untyped pointers, so
 * the sender's struct must match the kind or type. Object deaths come through here too, releasing
 * script references and handlers on the main thread.
 */
#include "scripting/lua/LuaEngine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Event.h"
#include "base/NotificationCenter.h"
#include "base/Touch.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace gx {

// Set by getInstance before init runs and cleared by the destructor, so it can point at an engine
// that is still being built or torn down.
LuaEngine* LuaEngine::_defaultEngine = nullptr;

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Never destroyed: objects still die while the process exits (an application object of
// static storage ends the audio engine), and each death walks the hooks.
std::vector<LuaEngine::ObjectDeathHook>& objectDeathHooks() {
  // Only the pointer is static, so no destructor runs for the vector at exit. It is built on the
  // first call, whether that call adds a hook or walks the hooks for a death.
  static auto* hooks = new std::vector<LuaEngine::ObjectDeathHook>();
  return *hooks;
}

// Looks up the handler id registered for this object under this type; callers take 0 to mean that
// no script function is registered.
int handlerOf(void* object, HandlerType type) {
  return ScriptHandlerMgr::getInstance()->getObjectHandler(object, type);
}

// Steps through handler types by integer value, so the types from `first` up to the offset must be
// consecutive in the enum. With CONTROL_EVENT_BIT_0 and 2 it gives the type two places after it.
HandlerType offsetType(HandlerType first, int offset) {
  return static_cast<HandlerType>(static_cast<int>(first) + offset);
}

// What the log calls a handler type's road when its call fails.
ScriptRoad handlerRoad(HandlerType type) {
  // The names serve only the log. Types that are not listed, such as CUSTOM_EVENT_LISTENER, are
  // named by the method that handles them; one that comes here all the same gets the general name
  // at the end.
  static const struct {
    HandlerType type;
    const char* name;
  } kRoads[] = {
      {HandlerType::SCROLL_VIEW_SCROLLED, "scroll view scrolled"},
      {HandlerType::SCROLL_VIEW_ZOOMED, "scroll view zoomed"},
      {HandlerType::TABLE_CELL_TAPPED, "table cell tapped"},
      {HandlerType::TABLE_CELL_HIGHLIGHTED, "table cell highlighted"},
      {HandlerType::TABLE_CELL_UNHIGHLIGHTED, "table cell unhighlighted"},
      {HandlerType::TABLE_CELL_RECYCLED, "table cell recycled"},
      {HandlerType::TABLE_CELL_SIZE_QUERY, "table cell size query"},
      {HandlerType::TABLE_CELL_QUERY, "table cell query"},
      {HandlerType::TABLE_CELL_COUNT_QUERY, "table cell count query"},
      {HandlerType::ASSETS_UPDATE_PROGRESS, "assets update progress"},
      {HandlerType::ASSETS_UPDATE_SUCCEEDED, "assets update succeeded"},
      {HandlerType::ASSETS_UPDATE_FAILED, "assets update failed"},
      {HandlerType::ACCELERATION_LISTENER, "acceleration"},
      {HandlerType::KEY_PRESSED_LISTENER, "key pressed"},
      {HandlerType::KEY_RELEASED_LISTENER, "key released"},
      {HandlerType::SINGLE_TOUCH_BEGAN, "touch began"},
      {HandlerType::SINGLE_TOUCH_MOVED, "touch moved"},
      {HandlerType::SINGLE_TOUCH_ENDED, "touch ended"},
      {HandlerType::SINGLE_TOUCH_CANCELLED, "touch cancelled"},
      {HandlerType::MULTI_TOUCH_BEGAN, "touches began"},
      {HandlerType::MULTI_TOUCH_MOVED, "touches moved"},
      {HandlerType::MULTI_TOUCH_ENDED, "touches ended"},
      {HandlerType::MULTI_TOUCH_CANCELLED, "touches cancelled"},
      {HandlerType::MOUSE_BUTTON_DOWN, "mouse down"},
      {HandlerType::MOUSE_BUTTON_UP, "mouse up"},
      {HandlerType::MOUSE_MOVED, "mouse moved"},
      {HandlerType::MOUSE_SCROLLED, "mouse scrolled"},
  };
  for (const auto& road : kRoads) {
    if (road.type == type) return {road.name};
  }
  return {"script handler"};
}

// The names scripts receive for the touch phases.
const char* touchPhaseName(int phase) {
  // The position in the array is the phase number: 2 gives "ended", while -1 or 4 gives null,
  // which the callers take as a reason to call nothing.
  static const char* const kPhases[] = {"began", "moved", "ended", "cancelled"};
  return phase >= 0 && phase < 4 ? kPhases[phase] : nullptr;
}

// Leaves the Lua stack at the height it had when the guard was made: a forwarder called
// from inside a binding keeps that binding's arguments and results.
class StackHeightGuard {
 public:
  explicit StackHeightGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  // Runs after the return expression of the guarded function has been evaluated, so an int result
  // is already out of Lua when the stack is cut back. With 3 values at the start and 5 after the
  // call, the upper 2 are dropped and the binding's 3 remain.
  ~StackHeightGuard() { lua_settop(L_, top_); }
  // A copy would reset the stack a second time, at the end of its own life, and could drop values
  // pushed in between.
  StackHeightGuard(const StackHeightGuard&) = delete;
  StackHeightGuard& operator=(const StackHeightGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------

LuaEngine* LuaEngine::getInstance() {
  // The pointer is stored before init, so a getInstance call made during init finds this engine
  // and does not start a second one. When init fails, the destructor clears the pointer again,
  // null is returned and the next call makes a fresh attempt.
  if (_defaultEngine == nullptr) {
    auto* engine = new LuaEngine();
    _defaultEngine = engine;
    if (!engine->init()) {
      delete engine;
      return nullptr;
    }
  }
  return _defaultEngine;
}

bool LuaEngine::init() {
  // The thread that creates the engine counts as the main thread from here on; the two removal
  // methods for dying objects compare against it.
  _mainThread = std::this_thread::get_id();
  _stack = LuaStack::create();
  if (_stack == nullptr) return false;
  // The engine's own reference to the stack, given back by the release in the destructor.
  _stack->retain();
  return true;
}

LuaEngine::~LuaEngine() {
  // The state closes first, while this engine, its stack and the handler manager are whole:
  // its finalizers run script code, which may call any binding (the engine is uninstalled by
  // now, so no engine event reaches that code). What they let go waits in the pool.
  if (_stack != nullptr) _stack->close();
  // The handlers name functions of the closed state.
  ScriptHandlerMgr::destroyInstance();
  // The stack's own destruction may still reach this engine: it must find no stack.
  LuaStack* stack = _stack;
  // With the member null, removeScriptObjectByObject and removePlainScriptObject return at once,
  // so objects that die during the release below do not touch the stack being destroyed. The local
  // copy keeps the pointer for that release.
  _stack = nullptr;
  // No script runs after this point: the stack goes at once.
  const PoolManager::ReleasingAtOnce atOnce;
  if (stack != nullptr) stack->release();
  // Cleared last, so that a getInstance call made during the teardown still gets this engine and
  // does not build a new one. The comparison leaves the pointer alone when it names another
  // engine.
  if (_defaultEngine == this) _defaultEngine = nullptr;
}

// ---------------------------------------------------------------------------
// Forwarders
// ---------------------------------------------------------------------------

void LuaEngine::addSearchPath(const char* path) {
  _stack->addSearchPath(path);
}

void LuaEngine::addLuaLoader(lua_CFunction func) {
  _stack->addLuaLoader(func);
}

int LuaEngine::reload(const char* moduleFileName) {
  return _stack->reload(moduleFileName);
}

void LuaEngine::removeScriptObjectByObject(Ref* object) {
  // Does nothing once the destructor has let go of the stack, or on a thread other than the one
  // that ran init, because the Lua state and the handler tables are worked on from that thread
  // only.
  if (_stack == nullptr || std::this_thread::get_id() != _mainThread) return;
  _stack->removeScriptObjectByObject(object);
  ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
  // The hooks run last, after the stack and the handler manager have dropped the object. A hook
  // must not add another hook: push_back may move the vector's storage while this loop walks it.
  for (ObjectDeathHook hook : objectDeathHooks()) hook(object);
}

void LuaEngine::removePlainScriptObject(ScriptHeldObject* object) {
  // The same two conditions as for a Ref. Only the stack is told here: the handler manager and the
  // death hooks are served by removeScriptObjectByObject.
  if (_stack == nullptr || std::this_thread::get_id() != _mainThread) return;
  _stack->removePlainScriptObject(object);
}

void LuaEngine::addObjectDeathHook(ObjectDeathHook hook) {
  std::vector<ObjectDeathHook>& hooks = objectDeathHooks();
  // Null and repeated hooks are ignored, so a hook that is added twice still runs once for each
  // death.
  if (hook != nullptr && std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void LuaEngine::removeScriptHandler(int handler) {
  _stack->removeScriptHandler(handler);
}

int LuaEngine::reallocateScriptHandler(int handler) {
  StackHeightGuard guard(_stack->getLuaState());
  return _stack->reallocateScriptHandler(handler);
}

int LuaEngine::executeString(const char* codes) {
  StackHeightGuard guard(_stack->getLuaState());
  return _stack->executeString(codes);
}

int LuaEngine::executeScriptFile(const char* filename) {
  StackHeightGuard guard(_stack->getLuaState());
  return _stack->executeScriptFile(filename);
}

int LuaEngine::executeGlobalFunction(const char* functionName) {
  StackHeightGuard guard(_stack->getLuaState());
  return _stack->executeGlobalFunction(functionName);
}

bool LuaEngine::handleAssert(const char* msg) {
  return _stack->handleAssert(msg);
}

bool LuaEngine::parseConfig(ConfigType type, const std::string& str) {
  // The text is an editor file's, as long as that file made it.
  auto push = [type, &str](lua_State* L) {
    lua_pushinteger(L, static_cast<int>(type));
    // Passed with its length and not as a C string, so the end of the text does not depend on a
    // terminating zero.
    LuaStack::pushBytes(L, str.data(), str.size());
    return 2;
  };
  // The callee is a global function found by name and not a handler id, hence dispatch in place of
  // callHandler. Any non-zero value of the call counts as true.
  return _stack->dispatch({{"parseConfig"}, ScriptCallee::global("__onParseConfig"), push}).value != 0;
}

// ---------------------------------------------------------------------------
// Direct calls
// ---------------------------------------------------------------------------

int LuaEngine::executeNodeEvent(Node*, int) {
  // This method and the six after it call no script and report 0. Their events reach scripts
  // through sendEvent, which leads to handleNodeEvent, handleMenuClickedEvent and the methods
  // beside them.
  return 0;
}

int LuaEngine::executeMenuItemEvent(MenuItem*) {
  return 0;
}

int LuaEngine::executeCallFuncActionEvent(CallFunc*, Ref*) {
  return 0;
}

int LuaEngine::executeLayerTouchesEvent(Layer*, int, const std::vector<Touch*>*) {
  return 0;
}

int LuaEngine::executeLayerTouchEvent(Layer*, int, Touch*) {
  return 0;
}

int LuaEngine::executeLayerKeypadEvent(Layer*, int) {
  return 0;
}

int LuaEngine::executeAccelerometerEvent(Layer*, Acceleration*) {
  return 0;
}

int LuaEngine::executeNotificationEvent(__NotificationCenter* notificationCenter, const char* notificationName) {
  if (notificationCenter == nullptr || notificationName == nullptr) return 0;
  // Notification observers keep their handler id in the notification center under the
  // notification's name, so ScriptHandlerMgr is not asked here.
  const int handler = notificationCenter->getObserverHandlerByName(notificationName);
  if (handler == 0) return 0;
  return _stack->callHandler(handler, {"notification", notificationName}, [notificationName](lua_State* L) {
    lua_pushstring(L, notificationName);
    return 1;
  });
}

int LuaEngine::executeSchedule(int handler, float dt, Node*) {
  if (handler == 0) return 0;
  return _stack->callHandler(handler, {"scheduled function"}, [dt](lua_State* L) {
    // The float is widened to Lua's number type, so a script sees the float's exact value: 0.1f
    // arrives as about 0.100000001, not as 0.1.
    lua_pushnumber(L, dt);
    return 1;
  });
}

int LuaEngine::executeEvent(int handler, const char* eventName, Ref* eventSource,
                            const char* eventSourceClassName) {
  return callNamedEvent(handler, eventName, eventSource, eventSourceClassName);
}

int LuaEngine::callNamedEvent(int handler, const char* eventName, Ref* eventSource,
                              const char* eventSourceClassName) {
  // A null and an empty class name are treated alike. The name is only the fallback type for the
  // push: object_to_luaval prefers the most-derived registered class of the object.
  const bool named = eventSourceClassName != nullptr && eventSourceClassName[0] != '\0';
  const char* sourceType = named ? eventSourceClassName : "cc.Ref";
  // Capturing by reference is enough because the arguments are pushed before callHandler returns,
  // while the parameters and `sourceType` still exist.
  return _stack->callHandler(handler, {"named event", eventName}, [&](lua_State* L) {
    lua_pushstring(L, eventName);
    // Without a source the handler gets one argument, not a second one that is nil, so select('#',
    // ...) in the script gives 1.
    if (eventSource == nullptr) return 1;
    object_to_luaval<Ref>(L, sourceType, eventSource);
    return 2;
  });
}

// ---------------------------------------------------------------------------
// Script events
// ---------------------------------------------------------------------------

int LuaEngine::sendEvent(ScriptEvent* event) {
  using Handler = int (LuaEngine::*)(void*);
  // The event kind is the index into this table, so the entries must stand in the order of the
  // enum's values. A kind inserted in the middle of the enum needs its method at the same place
  // here, or later kinds would reach methods that cast the data to the wrong struct.
  static const Handler kHandlers[] = {
      &LuaEngine::handleNodeEvent,            // SCRIPT_EVENT_NODE
      &LuaEngine::handleMenuClickedEvent,     // SCRIPT_EVENT_MENU_ITEM
      &LuaEngine::handleCallFuncActionEvent,  // SCRIPT_EVENT_CALL_FUNC
      &LuaEngine::handleScheduler,            // SCRIPT_EVENT_SCHEDULER_TICK
      &LuaEngine::handleTouchEvent,           // SCRIPT_EVENT_SINGLE_TOUCH
      &LuaEngine::handleTouchesEvent,         // SCRIPT_EVENT_MULTI_TOUCH
      &LuaEngine::handleKeypadEvent,          // SCRIPT_EVENT_KEYPAD
      &LuaEngine::handleAccelerometerEvent,   // SCRIPT_EVENT_ACCELERATION
      &LuaEngine::handlerControlEvent,        // SCRIPT_EVENT_CONTROL
      &LuaEngine::handleCommonEvent,          // SCRIPT_EVENT_GENERIC
  };
  // The handlers below cast `data` and read it without a null test of their own; they rely on this
  // one.
  if (event == nullptr || event->data == nullptr) return 0;
  const int kind = static_cast<int>(event->kind);
  // The limit follows the length of the table: with ten entries, kinds 0 to 9 pass, and 10 or a
  // negative value calls nothing.
  if (kind < 0 || kind >= static_cast<int>(sizeof(kHandlers) / sizeof(kHandlers[0]))) return 0;
  return (this->*kHandlers[kind])(event->data);
}

int LuaEngine::handleNodeEvent(void* data) {
  static const char* const kActions[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart",
                                         "cleanup"};
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  if (event->object == nullptr || event->payload == nullptr) return 0;
  const int handler = handlerOf(event->object, HandlerType::NODE_LIFECYCLE);
  // The payload points at an int that indexes kActions: 0 is "enter" and 4 is "cleanup". The
  // literal 5 in the next test must grow with the array.
  const int action = *static_cast<int*>(event->payload);
  if (handler == 0 || action < 0 || action >= 5) return 0;
  const char* name = kActions[action];
  return _stack->callHandler(handler, {"node event", name}, [name](lua_State* L) {
    lua_pushstring(L, name);
    return 1;
  });
}

int LuaEngine::handleMenuClickedEvent(void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  if (event->object == nullptr) return 0;
  const int handler = handlerOf(event->object, HandlerType::MENU_ITEM_TAP);
  if (handler == 0) return 0;
  // The cast is unchecked, so an event of this kind has to carry an object that is a Node.
  auto* item = static_cast<Node*>(event->object);
  return _stack->callHandler(handler, {"menu item tap"}, [item](lua_State* L) {
    lua_pushinteger(L, item->getTag());
    object_to_luaval<Ref>(L, "cc.MenuItem", item);
    return 2;
  });
}

int LuaEngine::handleCallFuncActionEvent(void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  if (event->object == nullptr) return 0;
  const int handler = handlerOf(event->object, HandlerType::CALL_FUNC_ACTION);
  if (handler == 0) return 0;
  // The handler is registered on the action, while the payload is the node it runs on. The payload
  // may be null, and then the handler is still called, with no arguments.
  auto* target = static_cast<Node*>(event->payload);
  return _stack->callHandler(handler, {"call-func action"}, [target](lua_State* L) {
    if (target == nullptr) return 0;
    object_to_luaval<Ref>(L, "cc.Node", target);
    return 1;
  });
}

int LuaEngine::handleScheduler(void* data) {
  auto* tick = static_cast<SchedulerTickEventData*>(data);
  // This event brings its handler id with it, so there is no lookup by object. The time is copied
  // out, which leaves the lambda independent of the event data.
  const float elapsed = tick->elapsed;
  return _stack->callHandler(tick->handler, {"scheduler tick"}, [elapsed](lua_State* L) {
    lua_pushnumber(L, elapsed);
    return 1;
  });
}

int LuaEngine::handleTouchEvent(void* data) {
  auto* event = static_cast<LayerTouchEventData*>(data);
  if (event->layer == nullptr || event->touch == nullptr) return 0;
  const int handler = handlerOf(event->layer, HandlerType::LAYER_TOUCHES);
  const char* phase = touchPhaseName(event->phase);
  if (handler == 0 || phase == nullptr) return 0;
  // The position is converted from view to GL coordinates before the call, so the lambda holds
  // plain numbers and does not need the touch.
  const Vec2 location = Director::getInstance()->convertToGL(event->touch->getLocationInView());
  return _stack->callHandler(handler, {"layer touch", phase}, [phase, location](lua_State* L) {
    lua_pushstring(L, phase);
    lua_pushnumber(L, location.x);
    lua_pushnumber(L, location.y);
    return 3;
  });
}

int LuaEngine::handleTouchesEvent(void* data) {
  auto* event = static_cast<LayerTouchesEventData*>(data);
  if (event->layer == nullptr || event->touches == nullptr || event->touches->empty()) return 0;
  // The same handler type as in handleTouchEvent, so one registered function may receive either
  // (phase, x, y) or (phase, table) and has to tell them apart by its second argument.
  const int handler = handlerOf(event->layer, HandlerType::LAYER_TOUCHES);
  const char* phase = touchPhaseName(event->phase);
  if (handler == 0 || phase == nullptr) return 0;
  const std::vector<Touch*>& touches = *event->touches;
  return _stack->callHandler(handler, {"layer touches", phase}, [phase, &touches](lua_State* L) {
    lua_pushstring(L, phase);
    // A flat array with three entries per touch: x, y and id. Two touches fill keys 1 to 6, with
    // the second touch's x at 4 and its id at 6. The size given here only reserves the room.
    lua_createtable(L, static_cast<int>(touches.size() * 3), 0);
    Director* director = Director::getInstance();
    int key = 1;
    for (Touch* touch : touches) {
      const Vec2 location = director->convertToGL(touch->getLocationInView());
      lua_pushnumber(L, location.x);
      lua_rawseti(L, -2, key++);
      lua_pushnumber(L, location.y);
      lua_rawseti(L, -2, key++);
      lua_pushinteger(L, touch->getID());
      lua_rawseti(L, -2, key++);
    }
    return 2;
  });
}

int LuaEngine::handleKeypadEvent(void* data) {
  auto* event = static_cast<LayerKeypadEventData*>(data);
  if (event->layer == nullptr) return 0;
  const int handler = handlerOf(event->layer, HandlerType::LAYER_KEYPAD);
  // Only the back and menu keys have names; other keys call nothing.
  const char* name = event->keyCode == static_cast<int>(EventKeyboard::KeyCode::KEY_BACK)   ? "backClicked"
                     : event->keyCode == static_cast<int>(EventKeyboard::KeyCode::KEY_MENU) ? "menuClicked"
                                                                                            : nullptr;
  if (handler == 0 || name == nullptr) return 0;
  return _stack->callHandler(handler, {"layer keypad", name}, [name](lua_State* L) {
    lua_pushstring(L, name);
    return 1;
  });
}

int LuaEngine::handleAccelerometerEvent(void* data) {
  auto* event = static_cast<LayerAccelerationEventData*>(data);
  if (event->layer == nullptr || event->acceleration == nullptr) return 0;
  const int handler = handlerOf(event->layer, HandlerType::LAYER_ACCELERATION);
  if (handler == 0) return 0;
  const Acceleration* acceleration = event->acceleration;
  return _stack->callHandler(handler, {"layer acceleration"}, [acceleration](lua_State* L) {
    // The order x, y, z, timestamp is what the script's parameters rely on, and the count returned
    // below must stay equal to the number of values in this list.
    for (double value : {acceleration->x, acceleration->y, acceleration->z, acceleration->timestamp}) {
      lua_pushnumber(L, value);
    }
    return 4;
  });
}

int LuaEngine::handlerControlEvent(void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  if (event->object == nullptr || event->payload == nullptr) return 0;
  const int mask = *static_cast<int*>(event->payload);
  auto* control = static_cast<Ref*>(event->object);
  int result = 0;
  // Each of the bits 0 to 8 has its own handler type. A mask of 5 (binary 101) visits bits 0 and
  // 2, so the handlers of CONTROL_EVENT_BIT_0 and of the type two after it are called, in that
  // order. Bits above 8 are ignored.
  for (int bit = 0; bit <= 8; ++bit) {
    if ((mask & (1 << bit)) == 0) continue;
    const int handler = handlerOf(event->object, offsetType(HandlerType::CONTROL_EVENT_BIT_0, bit));
    if (handler == 0) continue;
    // Every handler called gets the whole mask, not just its own bit. The result is overwritten
    // each time, so the caller sees that of the last handler called, or 0 when there was none.
    result = _stack->callHandler(handler, {"control event"}, [control, mask](lua_State* L) {
      object_to_luaval<Ref>(L, "cc.Ref", control);
      lua_pushinteger(L, mask);
      return 2;
    });
  }
  return result;
}

int LuaEngine::handleCommonEvent(void* data) {
  auto* event = static_cast<NamedScriptEventData*>(data);
  // The id comes from the event itself, and callNamedEvent does not test it, so 0 is stopped here.
  if (event->handler == 0) return 0;
  return callNamedEvent(event->handler, event->eventName, event->eventSource, event->eventSourceClassName);
}

// ---------------------------------------------------------------------------
// Handler-type events
// ---------------------------------------------------------------------------

int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data) {
  using Handler = int (LuaEngine::*)(HandlerType, void*);
  // Both ends of a range are included, and the comparison goes by enum value: a type added between
  // two ends joins that group and must carry the payload its method expects. Table cell queries
  // have the other overload, which can hand results back.
  static const struct {
    HandlerType first;
    HandlerType last;
    Handler handler;
  } kGroups[] = {
      {HandlerType::SCROLL_VIEW_SCROLLED, HandlerType::TABLE_CELL_RECYCLED, &LuaEngine::handleTableViewEvent},
      {HandlerType::ASSETS_UPDATE_PROGRESS, HandlerType::ASSETS_UPDATE_FAILED,
       &LuaEngine::handleAssetsManagerEvent},
      {HandlerType::ARMATURE_WRAPPER_CALLBACK, HandlerType::ARMATURE_WRAPPER_CALLBACK,
       &LuaEngine::handleArmatureWrapper},
      {HandlerType::ACCELERATION_LISTENER, HandlerType::ACCELERATION_LISTENER, &LuaEngine::handleEventAcc},
      {HandlerType::CUSTOM_EVENT_LISTENER, HandlerType::CUSTOM_EVENT_LISTENER, &LuaEngine::handleEvenCustom},
      {HandlerType::KEY_PRESSED_LISTENER, HandlerType::KEY_RELEASED_LISTENER,
       &LuaEngine::handleEventKeyboard},
      {HandlerType::SINGLE_TOUCH_BEGAN, HandlerType::SINGLE_TOUCH_CANCELLED, &LuaEngine::handleEventTouch},
      {HandlerType::MULTI_TOUCH_BEGAN, HandlerType::MULTI_TOUCH_CANCELLED, &LuaEngine::handleEventTouches},
      {HandlerType::MOUSE_BUTTON_DOWN, HandlerType::MOUSE_SCROLLED, &LuaEngine::handleEventMouse},
  };
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  // The payload is required for each type, even for ASSETS_UPDATE_SUCCEEDED, whose method does not
  // read it; a sender with nothing to say must still pass a non-null pointer.
  if (event == nullptr || event->object == nullptr || event->payload == nullptr) return 0;
  for (const auto& group : kGroups) {
    if (type < group.first || type > group.last) continue;
    // Tested once for the whole table, so the group methods can look the id up again and use it
    // without testing for 0.
    if (handlerOf(event->object, type) == 0) return 0;
    return (this->*group.handler)(type, data);
  }
  return 0;
}

int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                           const std::function<void(lua_State*, int)>& func) {
  // Accepts only the queries that produce an answer. The event data and the handler id are tested
  // in the method called below.
  if (type < HandlerType::TABLE_CELL_SIZE_QUERY || type > HandlerType::TABLE_CELL_COUNT_QUERY) return 0;
  return handleTableViewEvent(type, data, numResults, func);
}

int LuaEngine::handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  const int handler = handlerOf(event->object, type);
  auto* view = static_cast<Ref*>(event->object);
  // Scrolling and zooming concern the view alone, so their payload is not looked into. For the
  // other types the payload's value is the cell.
  const bool withCell = type != HandlerType::SCROLL_VIEW_SCROLLED && type != HandlerType::SCROLL_VIEW_ZOOMED;
  auto* cell =
      withCell ? static_cast<Ref*>(static_cast<TableViewEventPayload*>(event->payload)->value) : nullptr;
  // A cell event without its cell calls nothing. That leaves a null cell in the lambda with a
  // single meaning, scroll or zoom, for which only the view is pushed.
  if (withCell && cell == nullptr) return 0;
  return _stack->callHandler(handler, handlerRoad(type), [view, cell](lua_State* L) {
    object_to_luaval<Ref>(L, "cc.TableView", view);
    if (cell == nullptr) return 1;
    object_to_luaval<Ref>(L, "cc.TableViewCell", cell);
    return 2;
  });
}

int LuaEngine::handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                                    const std::function<void(lua_State*, int)>& func) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  if (event == nullptr || numResults < 1 || event->object == nullptr || event->payload == nullptr) return 0;
  const int handler = handlerOf(event->object, type);
  if (handler == 0) return 0;
  // In a query the payload's value points at a long, the cell index, and not at a cell as in the
  // other overload. A count query has no index, so null is accepted for that type only.
  const auto* index = static_cast<long*>(static_cast<TableViewEventPayload*>(event->payload)->value);
  const bool needsIndex = type != HandlerType::TABLE_CELL_COUNT_QUERY;
  if (needsIndex && index == nullptr) return 0;
  auto* view = static_cast<Ref*>(event->object);
  // A size query asks the script for two values; the other queries ask for one, a cell or a count.
  const int results = type == HandlerType::TABLE_CELL_SIZE_QUERY ? 2 : 1;
  auto push = [view, index, needsIndex](lua_State* L) {
    object_to_luaval<Ref>(L, "cc.TableView", view);
    if (!needsIndex) return 1;
    // The index crosses as it stands, without a shift to Lua's counting from 1: index 0 reaches
    // the script as 0.
    lua_pushnumber(L, static_cast<lua_Number>(*index));
    return 2;
  };
  // The answers are read inside the call's protection: reading may take memory too.
  auto read = [&func](lua_State* L, int count) {
    // An empty `func` is allowed: the handler still runs and its answers are dropped.
    if (func) func(L, count);
  };
  const ScriptCallOutcome outcome =
      _stack->dispatch({handlerRoad(type), ScriptCallee::handler(handler), push, results, read});
  // Only tells whether the call went through, 1 or 0. The script's answers reach the caller
  // through `func` alone.
  return outcome.failed() ? 0 : 1;
}

int LuaEngine::handleAssetsManagerEvent(ScriptHandlerMgr::HandlerType type, void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  const int handler = handlerOf(event->object, type);
  const bool withValue = type != HandlerType::ASSETS_UPDATE_SUCCEEDED;
  // Progress and failure carry an int, which is copied before the call. Success carries none, and
  // its handler is called without arguments.
  const int value = withValue ? *static_cast<int*>(event->payload) : 0;
  return _stack->callHandler(handler, handlerRoad(type), [withValue, value](lua_State* L) {
    if (!withValue) return 0;
    lua_pushinteger(L, value);
    return 1;
  });
}

int LuaEngine::handleArmatureWrapper(ScriptHandlerMgr::HandlerType type, void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  const int handler = handlerOf(event->object, type);
  auto* wrapper = static_cast<ArmatureWrapperEventPayload*>(event->payload);
  // The payload is a wrapper: `eventType` decides which type `eventData` is cast to below, so the
  // two have to be set together.
  if (wrapper->eventData == nullptr) return 0;
  // The names come from the armature's data file.
  switch (wrapper->eventType) {
    case ArmatureWrapperEventPayload::MOVEMENT_EVENT: {
      auto* movement = static_cast<ArmatureMovementEventData*>(wrapper->eventData);
      _stack->callHandler(handler, {"armature movement event", movement->movementID.c_str()},
                          [movement](lua_State* L) {
                            // A null target is pushed as nil, so the script's parameters keep
                            // their places and the count of 3 holds.
                            object_to_luaval<Ref>(L, "ccs.Armature", movement->objTarget);
                            lua_pushinteger(L, movement->movementType);
                            LuaStack::pushBytes(L, movement->movementID.data(), movement->movementID.size());
                            return 3;
                          });
      break;
    }
    case ArmatureWrapperEventPayload::FRAME_EVENT: {
      auto* frame = static_cast<ArmatureFrameEventData*>(wrapper->eventData);
      _stack->callHandler(
          handler, {"armature frame event", frame->frameEventName.c_str()}, [frame](lua_State* L) {
            object_to_luaval<Ref>(L, "ccs.Bone", frame->objTarget);
            LuaStack::pushBytes(L, frame->frameEventName.data(), frame->frameEventName.size());
            lua_pushinteger(L, frame->originFrameIndex);
            lua_pushinteger(L, frame->currentFrameIndex);
            return 4;
          });
      break;
    }
    case ArmatureWrapperEventPayload::ASYNC_LOAD_PROGRESS: {
      // For this event `eventData` points directly at a float, not at a struct as in the two cases
      // above.
      const float progress = *static_cast<float*>(wrapper->eventData);
      _stack->callHandler(handler, {"armature load progress"}, [progress](lua_State* L) {
        lua_pushnumber(L, progress);
        return 1;
      });
      break;
    }
    default:
      break;
  }
  // What the armature handlers return is dropped; the caller gets 0 whether or not a handler was
  // called.
  return 0;
}

int LuaEngine::handleEventAcc(ScriptHandlerMgr::HandlerType type, void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  auto* payload = static_cast<AccelerationEventPayload*>(event->payload);
  if (payload->acc == nullptr) return 0;
  const int handler = handlerOf(event->object, type);
  return _stack->callHandler(handler, handlerRoad(type), [payload](lua_State* L) {
    // A null event becomes nil here and still takes up the first place, so x, y, z and the
    // timestamp are the second to fifth arguments in every case.
    object_to_luaval<Ref>(L, "cc.Event", payload->event);
    for (double value : {payload->acc->x, payload->acc->y, payload->acc->z, payload->acc->timestamp}) {
      lua_pushnumber(L, value);
    }
    return 5;
  });
}

int LuaEngine::handleEvenCustom(ScriptHandlerMgr::HandlerType type, void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  const int handler = handlerOf(event->object, type);
  // The payload is the event object itself, without a payload struct around it. Its name goes into
  // the road for the log, while the script receives only the object.
  auto* custom = static_cast<EventCustom*>(event->payload);
  return _stack->callHandler(handler, {"custom event", custom->getEventName().c_str()},
                             [custom](lua_State* L) {
                               object_to_luaval<Ref>(L, "cc.EventCustom", custom);
                               return 1;
                             });
}

int LuaEngine::handleEventKeyboard(ScriptHandlerMgr::HandlerType type, void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  auto* payload = static_cast<KeyboardEventPayload*>(event->payload);
  const int handler = handlerOf(event->object, type);
  return _stack->callHandler(handler, handlerRoad(type), [payload](lua_State* L) {
    // The key code comes first and the event second, whereas the acceleration handler above gets
    // its event first. A null event arrives as nil.
    lua_pushinteger(L, payload->keyCode);
    object_to_luaval<Ref>(L, "cc.Event", payload->event);
    return 2;
  });
}

int LuaEngine::handleEventTouch(ScriptHandlerMgr::HandlerType type, void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  auto* payload = static_cast<TouchEventPayload*>(event->payload);
  // Both objects are needed: when either is missing the script is not called, so the handler does
  // not have to expect nil.
  if (payload->touch == nullptr || payload->event == nullptr) return 0;
  const int handler = handlerOf(event->object, type);
  return _stack->callHandler(handler, handlerRoad(type), [payload](lua_State* L) {
    object_to_luaval<Ref>(L, "cc.Touch", payload->touch);
    object_to_luaval<Ref>(L, "cc.Event", payload->event);
    return 2;
  });
}

int LuaEngine::handleEventTouches(ScriptHandlerMgr::HandlerType type, void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  auto* payload = static_cast<TouchesEventPayload*>(event->payload);
  if (payload->event == nullptr || payload->touches.empty()) return 0;
  const int handler = handlerOf(event->object, type);
  return _stack->callHandler(handler, handlerRoad(type), [payload](lua_State* L) {
    // Unlike handleTouchesEvent, which pushes bare numbers, this fills an array with the touch
    // objects at keys 1, 2 and so on, in the order of the payload. lua_rawseti pops each touch,
    // which leaves the table on top for the next one and for the event after it.
    lua_createtable(L, static_cast<int>(payload->touches.size()), 0);
    int key = 1;
    for (Touch* touch : payload->touches) {
      object_to_luaval<Ref>(L, "cc.Touch", touch);
      lua_rawseti(L, -2, key++);
    }
    object_to_luaval<Ref>(L, "cc.Event", payload->event);
    return 2;
  });
}

int LuaEngine::handleEventMouse(ScriptHandlerMgr::HandlerType type, void* data) {
  auto* event = static_cast<ScriptHandlerEventData*>(data);
  auto* payload = static_cast<MouseEventPayload*>(event->payload);
  if (payload->event == nullptr) return 0;
  const int handler = handlerOf(event->object, type);
  return _stack->callHandler(handler, handlerRoad(type), [payload](lua_State* L) {
    // The same single argument is pushed for each mouse type, so a script tells pressing from
    // moving by the type its function was registered under or by what it reads from the event.
    object_to_luaval<Ref>(L, "cc.Event", payload->event);
    return 1;
  });
}

}  // namespace gx
