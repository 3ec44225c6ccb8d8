/*
 * Patches class tables found in the registry row by row, so a later row for the same entry
 * receives the earlier row's closure as its replaced value.
 */
#include "scripting/lua-bindings/manual/ManualPatches.h"

namespace gx::lua_gl {

void applyManualPatches(lua_State* L, const ManualPatch* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ManualPatch& row = rows[i];
    lua_pushstring(L, row.luaClass);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
      // Absolute, since the pushes below would shift a relative index.
      const int classTable = lua_gettop(L);
      lua_pushstring(L, row.name);  // key
      lua_pushstring(L, row.name);
      lua_pushstring(L, row.luaClass);
      lua_pushstring(L, row.name);
      lua_rawget(L, classTable);
      lua_pushcclosure(L, row.function, 3);
      lua_rawset(L, classTable);
    }
    lua_pop(L, 1);
  }
}

}  // namespace gx::lua_gl
