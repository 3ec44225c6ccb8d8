/*
 * Keeps, per engine object, the ids of the script functions to call for each handler type, and
 * exposes registration and removal to Lua. A binding checks its Lua arguments, turns the function
 * into an id and passes it to addObjectHandler; getObjectHandler later answers that id. While a
 * script engine is set, no two pairs of an object share an id, so removing a pair can release its
 * id without affecting another pair. Pairs leave the map before their ids are released.
 */
#include "scripting/lua/ScriptHandlerMgr.h"

#include <algorithm>

#include <tolua++.h>

#include "base/Ref.h"
#include "base/ScriptSupport.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/tolua_fix.h"

namespace gx {

ScriptHandlerMgr* ScriptHandlerMgr::_scriptHandlerMgr = nullptr;

namespace {

ScriptEngineProtocol* scriptEngine() {
  return ScriptEngineManager::getInstance()->getScriptEngine();
}

// Does nothing when no script engine is set, so pairs can still be removed then.
void releaseFunction(int handler) {
  if (ScriptEngineProtocol* engine = scriptEngine()) engine->removeScriptHandler(handler);
}

}  // namespace

ScriptHandlerMgr* ScriptHandlerMgr::getInstance() {
  if (_scriptHandlerMgr == nullptr) _scriptHandlerMgr = new ScriptHandlerMgr();
  return _scriptHandlerMgr;
}

// Pointers from an earlier getInstance dangle after this; the next call builds an empty manager.
void ScriptHandlerMgr::destroyInstance() {
  delete _scriptHandlerMgr;
  _scriptHandlerMgr = nullptr;
}

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType handlerType) {
  if (object == nullptr) return;
  // Creates an empty list for a new object, hence the null test first. The reference survives
  // removeObjectHandler below, which erases pairs but leaves the map entry in place.
  std::vector<HandlerPair>& handlers = _mapObjectHandlers[object];
  auto registered = std::find_if(handlers.begin(), handlers.end(), [handlerType](const HandlerPair& pair) {
    return pair.first == handlerType;
  });
  if (registered != handlers.end() && registered->second == handler) {
    // The same function again: it moves to the end, and nothing is released.
    handlers.erase(registered);
  } else {
    removeObjectHandler(object, handlerType);
  }
  // Tested after the type's old pair is gone, so only other types count. With (40, 7) stored,
  // adding 7 for type 42 asks the engine for another id, say 9, and stores (42, 9); removing type
  // 42 then releases 9, and type 40 still calls 7.
  const bool shared = std::any_of(handlers.begin(), handlers.end(),
                                  [handler](const HandlerPair& pair) { return pair.second == handler; });
  if (shared) {
    if (ScriptEngineProtocol* engine = scriptEngine()) {
      // Without an id of its own (the copy did not fit, and was logged) the entry is not kept:
      // releasing the other type's id would take its function too.
      const int own = engine->reallocateScriptHandler(handler);
      // The type's former pair has already been removed, so the type ends up with no handler.
      if (own <= 0) return;
      handler = own;
    }
  }
  handlers.emplace_back(handlerType, handler);
}

void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType handlerType) {
  // Uses find rather than operator[], so that asking about an unknown object adds no entry.
  auto entry = _mapObjectHandlers.find(object);
  if (object == nullptr || entry == _mapObjectHandlers.end()) return;
  std::vector<HandlerPair>& handlers = entry->second;
  auto found = std::find_if(handlers.begin(), handlers.end(),
                            [handlerType](const HandlerPair& pair) { return pair.first == handlerType; });
  if (found == handlers.end()) return;
  // Copied out because the erase invalidates the iterator; the release comes last, so a lookup
  // made during it no longer finds the pair. An emptied list stays in the map until
  // removeObjectAllHandlers.
  const int handler = found->second;
  handlers.erase(found);
  releaseFunction(handler);
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType handlerType) const {
  auto entry = _mapObjectHandlers.find(object);
  if (object == nullptr || entry == _mapObjectHandlers.end()) return 0;
  // addObjectHandler keeps at most one pair per type, so the first match is the only one.
  for (const HandlerPair& pair : entry->second) {
    if (pair.first == handlerType) return pair.second;
  }
  return 0;
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object) {
  auto entry = _mapObjectHandlers.find(object);
  if (object == nullptr || entry == _mapObjectHandlers.end()) return;
  // Forget the object before releasing: a release must find the manager consistent.
  const std::vector<HandlerPair> handlers = std::move(entry->second);
  _mapObjectHandlers.erase(entry);
  for (const HandlerPair& pair : handlers) releaseFunction(pair.second);
}

// The type is returned even if addObjectHandler stored nothing, as for a null object.
ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler) {
  int type = static_cast<int>(HandlerType::CUSTOM_HANDLER_BASE);
  auto entry = _mapObjectHandlers.find(object);
  if (entry != _mapObjectHandlers.end()) {
    // Types below the base have no effect: with 4, 10000 and 10001 present, the maximum goes
    // 10000, 10001, 10002, and 10002 is returned. Removing the largest type frees its number for
    // the next call.
    for (const HandlerPair& pair : entry->second) type = std::max(type, static_cast<int>(pair.first) + 1);
  }
  const auto handlerType = static_cast<HandlerType>(type);
  addObjectHandler(object, handler, handlerType);
  return handlerType;
}

// ---------------------------------------------------------------------------
// The Lua class "ScriptHandlerMgr"
// ---------------------------------------------------------------------------

namespace {

// The handler type a script passed, as an int (out-of-range numbers saturate).
ScriptHandlerMgr::HandlerType handlerTypeArgument(lua_State* L, int index) {
  int type = 0;
  luaval_to_int32(L, index, &type);
  return static_cast<ScriptHandlerMgr::HandlerType>(type);
}

// The manager the call was made on; raises `message` when the receiver carries none.
ScriptHandlerMgr* receiver(lua_State* L, const char* message) {
  auto* manager = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
  // tolua_error raises a Lua error and does not come back, so callers can use the result without a
  // null test.
  if (manager == nullptr) tolua_error(L, message, nullptr);
  return manager;
}

// The engine object of argument 2, by its Ref address.
void* objectArgument(lua_State* L) {
  return tolua_tousertype(L, 2, nullptr);
}

int tolua_Gx_ScriptHandlerMgr_getInstance00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertable(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
    tolua_error(L, "#ferror in function 'getInstance'.", &err);
    return 0;
  }
  tolua_pushusertype_internal(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr", 0);
  return 1;
}

int tolua_Gx_ScriptHandlerMgr_registerScriptHandler00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
      !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 4, 0, &err) ||
      !tolua_isnoobj(L, 5, &err)) {
    tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
    return 0;
  }
  ScriptHandlerMgr* manager = receiver(
      L, "invalid 'scriptHanlderMgr' in function 'tolua_Gx_ScriptHandlerMgr_registerScriptHandler00'\n");
  // A dead or absent object keeps nothing, so its function is not stored either.
  if (void* object = objectArgument(L)) {
    // From here the manager holds the function id and releases it when the pair is replaced or
    // removed.
    manager->addObjectHandler(object, toluafix_ref_function(L, 3, 0), handlerTypeArgument(L, 4));
  }
  return 1;
}

int tolua_Gx_ScriptHandlerMgr_unregisterScriptHandler00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
      !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
    tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
    return 0;
  }
  ScriptHandlerMgr* manager = receiver(
      L, "invalid 'scriptHanlderMgr' in function 'tolua_Gx_ScriptHandlerMgr_unregisterScriptHandler00'\n");
  // A null object is ignored by the manager, so unregistering from one changes nothing.
  manager->removeObjectHandler(objectArgument(L), handlerTypeArgument(L, 3));
  return 1;
}

int tolua_Gx_ScriptHandlerMgr_removeObjectAllHandlers00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
      !tolua_isnoobj(L, 3, &err)) {
    tolua_error(L, "#ferror in function 'removeObjectAllHandlers'.", &err);
    return 0;
  }
  ScriptHandlerMgr* manager = receiver(
      L, "invalid 'scriptHanlderMgr' in function 'tolua_Gx_ScriptHandlerMgr_removeObjectAllHandlers00'\n");
  manager->removeObjectAllHandlers(objectArgument(L));
  return 1;
}

}  // namespace

}  // namespace gx

#include "lua-libraries/ScriptHandlerMgr.inc"
