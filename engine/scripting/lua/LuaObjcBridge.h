// The script bridge to native classes: "LuaObjcBridge.callStaticMethod(className, methodName,
// argument)" finds a class of host::NativeClassRegistry by name and one of its class methods,
// passes a table argument as a dictionary and answers (true, result) or (false, code).
//
// A table argument makes the call one of the method named with a trailing ':'. Its string
// (or number) keys become dictionary keys; booleans, numbers (as doubles), strings and
// functions cross, a function as the id of a LuaBridge retain that native code gives back
// through host::NativeClassRegistry::releaseScriptFunction. Results come back as Lua values:
// a dictionary as a table, an array as its description text.
//
// Main thread only.
#pragma once

#include <lua.hpp>

#include "host/NativeClassRegistry.h"

namespace gx {

class LuaObjcBridge {
 public:
  // The second result of a failed call.
  enum Error {
    kErrorInvalidArguments = -1,  // not three arguments, or a class or method name that is no text
    kErrorClassNotFound = -2,
    kErrorInvalidSelector = -3,  // no selector can be made of the method name
    kErrorMethodThrew = -4,
    kErrorMethodNotFound = -5,  // the class has no method of that selector
  };

  // Records the state in LuaBridge::s_luaState, sets the global "LuaObjcBridge" and lets
  // native code reach script functions through the registry.
  static int luaopen_luaoc(lua_State* L);
  // "callStaticMethod": always two results.
  static int callObjcStaticMethod(lua_State* L);
  // Pushes one native value as a Lua value.
  static void pushValue(lua_State* L, const host::NativeValue& value);
  // The table at `index` as a dictionary (see above).
  static host::NativeDictionary tableToDictionary(lua_State* L, int index);

 private:
  LuaObjcBridge() = delete;
};

// Sets the global table "LuaObjcBridge" with "callStaticMethod" (generated from the binding
// tables); luaopen_luaoc calls it. Returns 1.
int register_luaoc_module(lua_State* L);

}  // namespace gx
