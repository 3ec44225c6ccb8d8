// The Lua engine over the stage, as the shell installs it (every script module and the native
// bridge), for the targets whose readers a script drives: the script object of HTTP requests
// and documents with script controllers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "FuzzStage.h"
#include "FuzzSupport.h"
#include "base/ScriptSupport.h"
#include "ios/LuaNativeInterface.h"
#include "scripting/lua/LuaEngine.h"
#include "shell/AppDelegate.h"

namespace gxfuzz {

inline lua_State* luaStage() {
  static lua_State* const state = [] {
    stage();
    gx::LuaStack::setStartupModules(AppDelegate::scriptModules());
    gx::LuaEngine* lua = gx::LuaEngine::getInstance();
    gx::ScriptEngineManager::getInstance()->setScriptEngine(lua);
    AppDelegate::installScriptModules(lua->getLuaStack(), RegisterLNI);
    return lua->getLuaStack()->getLuaState();
  }();
  return state;
}

// Runs a chunk of the target's own; it must not fail (a failure is the target's fault, not a
// finding), so it stops the run with the message.
inline void runLua(const std::string& chunk) {
  lua_State* state = luaStage();
  if (luaL_dostring(state, chunk.c_str()) != 0) {
    std::fprintf(stderr, "fuzz target script failed: %s\n", lua_tostring(state, -1));
    std::abort();
  }
  lua_settop(state, 0);
}

// The boolean a global function of the target's script returns.
inline bool luaAsks(const char* function) {
  lua_State* state = luaStage();
  lua_getglobal(state, function);
  if (lua_pcall(state, 0, 1, 0) != 0) {
    std::fprintf(stderr, "fuzz target script failed: %s\n", lua_tostring(state, -1));
    std::abort();
  }
  const bool answer = lua_toboolean(state, -1) != 0;
  lua_settop(state, 0);
  return answer;
}

}  // namespace gxfuzz
