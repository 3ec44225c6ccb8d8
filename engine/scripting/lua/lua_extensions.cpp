/*
 * Fills package.preload so that require finds the socket library in the program: native openers
 * are stored as they are, embedded Lua texts as compiled chunks that have not run yet.
 */
#include "scripting/lua/lua_extensions.h"

#include "base/Console.h"

// The socket library's native openers (its static archives).
extern "C" int luaopen_socket_core(lua_State* L);
extern "C" int luaopen_mime_core(lua_State* L);

namespace gx {

int luaopen_lua_extensions(lua_State* L) {
  const int top = lua_gettop(L);
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) lua_getfield(L, -1, "preload");
  // One test covers both failures: package missing, or its preload not a table.
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return 0;
  }
  static const luaL_Reg kNativeModules[] = {
      {"socket.core", luaopen_socket_core},
      {"mime.core", luaopen_mime_core},
  };
  for (const luaL_Reg& module : kNativeModules) {
    lua_pushcfunction(L, module.func);
    lua_setfield(L, -2, module.name);
  }
  for (size_t i = 0; i < kSocketLuaModuleCount; ++i) {
    const EmbeddedLuaModule& module = kSocketLuaModules[i];
    if (luaL_loadbuffer(L, module.text, module.size, module.name) != 0) {
      gx::log("[LUA ERROR] %s", lua_tostring(L, -1));
      // Drops the error message, leaving preload on top for the next module.
      lua_pop(L, 1);
      continue;
    }
    lua_setfield(L, -2, module.name);
  }
  lua_settop(L, top);
  return 0;
}

}  // namespace gx
