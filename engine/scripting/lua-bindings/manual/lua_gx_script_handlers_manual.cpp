/*
 * Connects script functions to nodes, menu items, the scheduler and call-function actions.
 * storeFunction turns a function into an integer handler, which is then filed with
 * ScriptHandlerMgr under an object and a handler type, or given straight to the node or scheduler.
 * A call-function action looks its handler up again when it runs; its optional extra value waits
 * in the Lua registry, owned by an ExtraValue that the action's callback shares. Reading the
 * view's touches is separate and uses no handlers.
 */
#include "scripting/lua-bindings/manual/lua_gx_script_handlers_manual.h"

#include <memory>
#include <vector>

#include "2d/MenuItem.h"
#include "2d/Node.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "platform/GLView.h"
#include "scripting/lua-bindings/manual/LuaCallFunc.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"

namespace gx::lua_manual {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// The object is checked before the count, so a bad object is reported first. The expected count
// leaves the object itself out.
template <class T>
T* selfWithCount(lua_State* L, const char* type, const char* name, int expected) {
  T* object = self<T>(L, type, name);
  requireArgumentCount(L, kWrongCount, name, {expected}, expected);
  return object;
}

template <class T>
int registerHandler(lua_State* L, const char* type, const char* name, HandlerType handlerType) {
  // The count is checked before storeFunction runs in the next statement, so a refused call stores
  // nothing.
  T* object = selfWithCount<T>(L, type, name, 1);
  ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<Ref*>(object), storeFunction(L, 2),
                                                    handlerType);
  return 0;
}

// The object and handler type are enough to find the record, so the script does not pass the
// function again. Both templates cast to Ref in the same way, giving the manager the same pointer
// each time.
template <class T>
int unregisterHandler(lua_State* L, const char* type, const char* name, HandlerType handlerType) {
  T* object = selfWithCount<T>(L, type, name, 0);
  ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<Ref*>(object), handlerType);
  return 0;
}

// The extra value of a call-function action, shared by the action and its copies: passed to
// the first execution of any of them, then released; released with the last of them when
// none ever ran.
class ExtraValue {
 public:
  ExtraValue(lua_State* L, int reference) : _state(L), _reference(reference) {}
  ~ExtraValue() { release(); }
  // A copy would release the same registry reference a second time; sharing goes through
  // shared_ptr instead.
  ExtraValue(const ExtraValue&) = delete;
  ExtraValue& operator=(const ExtraValue&) = delete;

  // Pushes the value on L (the state's own, or a thread of it) when it is a table still held;
  // answers whether it pushed.
  bool pushTable(lua_State* L) const {
    if (!_held || !stateAlive()) return false;
    // The registry is common to all threads of a state, so L may be a coroutine. A value that is
    // not a table is popped again: with an extra of 5 the function gets only the target.
    lua_rawgeti(L, LUA_REGISTRYINDEX, _reference);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
  }
  void release() {
    if (_held && stateAlive()) luaL_unref(_state, LUA_REGISTRYINDEX, _reference);
    // Makes a second release harmless, as when the destructor follows the release after the first
    // run. Lua may reuse a freed reference number, so releasing it twice could drop another value.
    _held = false;
  }

 private:
  // The state closes with its engine; a reference into a closed state is simply forgotten.
  bool stateAlive() const {
    LuaStack* stack = engineStack();
    return stack != nullptr && stack->getLuaState() == _state;
  }

  lua_State* _state;
  int _reference;
  bool _held = true;
};

// The body of a script call-function action: the action's own handler with the target and,
// the first time, the extra table.
void callActionHandler(const std::shared_ptr<ExtraValue>& extra, void* action, Node* target) {
  // The void pointer is turned back into LuaCallFunc before Ref, so the compiler can adjust the
  // address for the base class. A direct cast to Ref could give a pointer the manager does not
  // know.
  const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(
      static_cast<Ref*>(static_cast<LuaCallFunc*>(action)), HandlerType::CALL_FUNC_ACTION);
  // This return and the next leave the extra value held, since nothing has run yet.
  if (handler == 0) return;
  LuaStack* stack = engineStack();
  if (stack == nullptr) return;
  stack->callHandler(handler, {"call-func action"}, [&extra, target](lua_State* L) {
    if (target != nullptr) {
      object_to_luaval<Ref>(L, "cc.Node", target);
    } else {
      // Nil holds the first place when there is no target, so the extra table is the second
      // argument in either case.
      lua_pushnil(L);
    }
    return extra != nullptr && extra->pushTable(L) ? 2 : 1;
  });
  // Released after the call even when the value was not a table; later runs pass the target alone.
  if (extra != nullptr) extra->release();
}

}  // namespace

int tolua_gx_Node_registerScriptHandler(lua_State* L) {
  return registerHandler<Node>(L, "cc.Node", "cc.Node:registerScriptHandler", HandlerType::NODE_LIFECYCLE);
}

int tolua_gx_Node_unregisterScriptHandler(lua_State* L) {
  return unregisterHandler<Node>(L, "cc.Node", "cc.Node:unregisterScriptHandler",
                                 HandlerType::NODE_LIFECYCLE);
}

int tolua_Gx_Node_scheduleUpdateWithPriorityLua(lua_State* L) {
  static const char* const kName = "cc.Node:scheduleUpdateWithPriorityLua";
  Node* node = selfWithCount<Node>(L, "cc.Node", kName, 2);
  int priority = 0;
  // The priority is converted before the function is stored, so a failed conversion leaves no
  // handler behind.
  if (!luaval_to_int32(L, 3, &priority, kName)) return 0;
  node->scheduleUpdateWithPriorityLua(storeFunction(L, 2), priority);
  return 0;
}

int tolua_gx_Node_unscheduleUpdate(lua_State* L) {
  selfWithCount<Node>(L, "cc.Node", "cc.Node:unscheduleUpdate", 0)->unscheduleUpdate();
  return 0;
}

int tolua_gx_MenuItem_registerScriptTapHandler(lua_State* L) {
  return registerHandler<MenuItem>(L, "cc.MenuItem", "cc.MenuItem:registerScriptTapHandler",
                                   HandlerType::MENU_ITEM_TAP);
}

int tolua_gx_MenuItem_unregisterScriptTapHandler(lua_State* L) {
  return unregisterHandler<MenuItem>(L, "cc.MenuItem", "cc.MenuItem:unregisterScriptTapHandler",
                                     HandlerType::MENU_ITEM_TAP);
}

int tolua_gx_Scheduler_scheduleScriptFunc(lua_State* L) {
  static const char* const kName = "cc.Scheduler:scheduleScriptFunc";
  Scheduler* scheduler = selfWithCount<Scheduler>(L, "cc.Scheduler", kName, 3);
  const int handler = storeFunction(L, 2);
  const auto interval = static_cast<float>(lua_tonumber(L, 3));
  // Lua truth applies: only nil and false count as false, so passing 0 here means paused.
  const bool paused = lua_toboolean(L, 4) != 0;
  // The number returned identifies the entry; the script passes it to unscheduleScriptEntry to
  // stop the calls.
  lua_pushnumber(L, scheduler->scheduleScriptFunc(static_cast<unsigned int>(handler), interval, paused));
  return 1;
}

int tolua_gx_Scheduler_unscheduleScriptEntry(lua_State* L) {
  static const char* const kName = "cc.Scheduler:unscheduleScriptEntry";
  Scheduler* scheduler = selfWithCount<Scheduler>(L, "cc.Scheduler", kName, 1);
  unsigned int entry = 0;
  luaval_to_uint32(L, 2, &entry, kName);
  scheduler->unscheduleScriptEntry(entry);
  return 0;
}

int tolua_gx_CallFunc_create(lua_State* L) {
  static const char* const kName = "cc.CallFunc:create";
  // The function, and an extra value the script may add.
  return bind<void>(L, manualEntry(kName, 1, kWrongCount), [&](Arg function, Span<0, 1> extraValue) {
    const int handler = storeFunction(L, function.index);
    std::shared_ptr<ExtraValue> extra;
    if (extraValue.count == 1) {
      // luaL_ref pops the value it stores, so a copy is pushed and the argument stays in its slot.
      lua_pushvalue(L, extraValue.first);
      extra = std::make_shared<ExtraValue>(L, luaL_ref(L, LUA_REGISTRYINDEX));
    }
    LuaCallFunc* action = LuaCallFunc::create([extra](void* self, Node* target) {
      // A copy: the call may destroy the action, and this function with it.
      const std::shared_ptr<ExtraValue> shared = extra;
      callActionHandler(shared, self, target);
    });
    if (action == nullptr) {
      // No action exists to carry the handler, so it is released by hand; the extra value goes
      // with its last shared pointer.
      releaseFunction(handler);
      return Pushed{0};
    }
    // Done after creation because the action's address is the key by which callActionHandler finds
    // the handler.
    ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<Ref*>(action), handler,
                                                      HandlerType::CALL_FUNC_ACTION);
    object_to_luaval(L, "cc.CallFunc", action);
    return Pushed{1};
  });
}

int lua_gx_GLView_getAllTouches(lua_State* L) {
  static const char* const kName = "cc.GLView:getAllTouches";
  GLView* view = self<GLView>(L, "cc.GLView", kName);
  requireArgumentCount(L, kWrongCountBlank, kName, {0}, 0);
  const std::vector<Touch*> touches = view->getAllTouches();
  lua_createtable(L, static_cast<int>(touches.size()), 0);
  // Moves only when a touch is stored, so skipped nulls leave no holes; the table size above is
  // just a hint.
  int index = 1;
  for (Touch* touch : touches) {
    if (touch == nullptr) continue;
    object_to_luaval(L, "cc.Touch", touch);
    lua_rawseti(L, -2, index++);
  }
  return 1;
}

}  // namespace gx::lua_manual
