#include "scripting/lua-bindings/manual/lua_gx_manual.h"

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

#include "lua-libraries/lua_gx_manual.inc"
