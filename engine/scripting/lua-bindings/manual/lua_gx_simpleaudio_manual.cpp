/*
 * Runs the generated simple audio registration only if _G is a table, then pops it.
 */
#include "scripting/lua-bindings/manual/lua_gx_simpleaudio_manual.h"

#include <lua.hpp>

#include "scripting/lua-bindings/GeneratedBindings.h"

int register_simpleaudio_module(lua_State* L) {
  lua_getglobal(L, "_G");
  if (lua_istable(L, -1)) register_all_gx_simpleaudio(L);
  lua_pop(L, 1);
  return 1;
}
