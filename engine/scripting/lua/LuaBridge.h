// Keeps Lua functions that native platform code holds (the script bridge hands them over as
// integer ids) alive, counting how often each was handed over, until native code releases
// them. A function keeps one id however often it is retained; ids are never reused.
//
// Main thread only.
#pragma once

#include <lua.hpp>

namespace gx {

class LuaBridge {
 public:
  // The state the script bridge was opened on.
  static lua_State* getLuaState() { return s_luaState; }

  // Retains the function at the (negative, top-relative) index and returns its id; the new
  // retain count goes to `retainCountReturn` when given.
  static int retainLuaFunction(lua_State* L, int functionIndex, int* retainCountReturn);
  // Pushes the function of the id (nil when there is none).
  static void pushLuaFunctionById(lua_State* L, int functionId);
  // One retain less; at zero the function and its id are forgotten. Returns the remaining
  // count, 0 for an id that is not retained.
  static int releaseLuaFunctionById(lua_State* L, int functionId);

  static lua_State* s_luaState;  // recorded by the script bridge when it opens
  static int s_newFunctionId;    // the last id given out

 private:
  LuaBridge() = delete;
};

}  // namespace gx
