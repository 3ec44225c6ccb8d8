#include "scripting/lua-bindings/manual/lua_gx_manual.h"

#include <tolua++.h>

#include "scripting/lua-bindings/manual/lua_gx_async_console_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_layer_input_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_node_manual.h"
#include "scripting/lua/LuaEngine.h"

int register_all_gx_manual(lua_State* L) {
  if (L == nullptr) return 0;
  // State these bindings keep beside engine objects goes with the object.
  gx::LuaEngine::addObjectDeathHook(gx::lua_manual::forgetLayerInput);
  gx::LuaEngine::addObjectDeathHook(gx::lua_manual::forgetConsoleCommands);
  return 0;
}

int register_all_gx_module_manual(lua_State* L) {
  if (L == nullptr) return 0;
  tolua_open(L);
  // The "cc" of the table on top of the stack, as the generated registration opens it.
  lua_pushstring(L, "cc");
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "cc");
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_pushstring(L, "utils");
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "utils");
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_pushcfunction(L, gx::lua_manual::tolua_gx_utils_captureScreen);
  lua_setfield(L, -2, "captureScreen");
  lua_pushcfunction(L, gx::lua_manual::tolua_gx_utils_findChildren);
  lua_setfield(L, -2, "findChildren");
  lua_pop(L, 2);
  return 0;
}
