/*
 * Connects the per-object tables of other bindings to the engine's death hooks, and implements two
 * guarded entries. Each entry checks its self object and argument count first and returns that
 * same object, except when release finds the last reference already given up and raises a Lua
 * error.
 */
#include "scripting/lua-bindings/manual/lua_gx_manual.h"

#include "base/ConsoleLog.h"
#include "base/Director.h"
#include "base/Ref.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua-bindings/manual/lua_gx_async_console_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_layer_input_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_node_manual.h"
#include "scripting/lua/LuaEngine.h"

int register_all_gx_manual(lua_State* L) {
  // The state serves only as a guard here; the hooks are registered without it.
  if (L == nullptr) return 0;
  // State these bindings keep beside engine objects goes with the object.
  gx::LuaEngine::addObjectDeathHook(gx::lua_manual::forgetLayerInput);
  gx::LuaEngine::addObjectDeathHook(gx::lua_manual::forgetConsoleCommands);
  return 0;
}

namespace gx::lua_manual {

int lua_gx_Ref_release(lua_State* L) {
  constexpr const char* kName = "lua_gx_Ref_release";
  Ref* object = self<Ref>(L, "cc.Ref", kName);
  requireArgumentCount(L, kWrongCountBlank, "cc.Ref:release", {0}, 0);
  if (object->isReleasePending()) {
    return luaL_error(L, "invalid 'self' in function '%s': its last reference was already let go", kName);
  }
  object->release();
  lua_settop(L, 1);  // calls chain, as on every entry that answers nothing
  return 1;
}

int lua_gx_Director_restart(lua_State* L) {
  // Called for its type check alone; the director it returns is not needed.
  self<Director>(L, "cc.Director", "lua_gx_Director_restart");
  requireArgumentCount(L, kWrongCountBlank, "cc.Director:restart", {0}, 0);
  log("cc.Director:restart: refused: a restart would stop the game for good (nothing runs its start again); "
      "replace the running scene instead");
  lua_settop(L, 1);
  return 1;
}

}  // namespace gx::lua_manual

#include "lua-libraries/lua_gx_manual.inc"
