#include "scripting/lua/tolua_class_tables.h"

#include <string_view>

#include "scripting/lua/tolua_fix.h"

namespace {

// Marks the class table.
constexpr const char* kIsClass = ".isclass";
// Registry set of the class metatables whose events were replaced here.
constexpr const char* kPatchedMetatables = "toluafix_class_metatables";
// How deep below the global table modules and nested classes are searched.
constexpr int kModuleDepth = 4;

// tolua++'s own events, kept for everything that is not a class table.
lua_CFunction s_stockIndex = nullptr;
lua_CFunction s_stockNewIndex = nullptr;
lua_CFunction s_stockCall = nullptr;

bool isClassTable(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return false;
  lua_pushstring(L, kIsClass);
  lua_rawget(L, index);
  const bool isClass = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return isClass;
}

// Replaces the level on top of the stack by its metatable; false (level popped) at the end.
bool nextLevel(lua_State* L) {
  if (!lua_getmetatable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_remove(L, -2);
  return true;
}

// Pushes level[".sub"][key] raw (nil when the level has no such table or entry).
void rawGetIn(lua_State* L, int level, const char* sub, int key) {
  lua_pushstring(L, sub);
  lua_rawget(L, level);
  if (!lua_istable(L, -1)) return;  // leaves the non-table, which reads as nothing
  lua_pushvalue(L, key);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}

// (classTable, key): the value found walking up from the class metatable.
int classTableIndex(lua_State* L) {
  lua_getmetatable(L, 1);  // level
  do {
    const int level = lua_gettop(L);
    lua_pushvalue(L, 2);
    lua_rawget(L, level);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    rawGetIn(L, level, ".get", 2);
    if (lua_iscfunction(L, -1)) {
      lua_call(L, 0, 1);
      return 1;
    }
    if (lua_istable(L, -1)) return 1;
    lua_pop(L, 1);
  } while (nextLevel(L));
  lua_pushnil(L);
  return 1;
}

// Saves the value that an assignment to `key` replaces into ".backup" of the first level,
// from the class metatable up, that holds it (nothing when a level already saved one).
void backUpReplacedValue(lua_State* L, int key) {
  lua_getmetatable(L, 1);  // level
  do {
    const int level = lua_gettop(L);
    rawGetIn(L, level, ".backup", key);
    const bool alreadySaved = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (alreadySaved) break;
    lua_pushvalue(L, key);
    lua_rawget(L, level);  // level current
    if (!lua_isnil(L, -1)) {
      lua_pushstring(L, ".backup");
      lua_rawget(L, level);  // level current backup
      if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, ".backup");
        lua_pushvalue(L, -2);
        lua_rawset(L, level);
      }
      lua_pushvalue(L, key);
      lua_pushvalue(L, -3);
      lua_rawset(L, -3);
      lua_pop(L, 2);
      break;
    }
    lua_pop(L, 1);
  } while (nextLevel(L));
  lua_settop(L, 3);
}

// (classTable, key, value).
int classTableNewIndex(lua_State* L) {
  lua_getmetatable(L, 1);  // 4: class metatable
  rawGetIn(L, 4, ".set", 2);
  if (lua_iscfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
  }
  lua_settop(L, 3);
  backUpReplacedValue(L, 2);
  lua_getmetatable(L, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  return 0;
}

// (classTable, args...): calls the ".call" that the class or a base registered.
int classTableCall(lua_State* L) {
  lua_getmetatable(L, 1);
  do {
    lua_pushstring(L, ".call");
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
      lua_replace(L, -2);
      lua_insert(L, 1);
      lua_call(L, lua_gettop(L) - 1, 1);
      return 1;
    }
    lua_pop(L, 1);
  } while (nextLevel(L));
  return luaL_error(L, "Attempt to call a non-callable object.");
}

int indexEvent(lua_State* L) {
  return isClassTable(L, 1) ? classTableIndex(L) : s_stockIndex(L);
}

int newIndexEvent(lua_State* L) {
  return isClassTable(L, 1) ? classTableNewIndex(L) : s_stockNewIndex(L);
}

int callEvent(lua_State* L) {
  return isClassTable(L, 1) ? classTableCall(L) : s_stockCall(L);
}

// The name a tolua++ class metatable at `index` is registered under, or null when the table
// is no class metatable (tolua++ keeps registry[mt] = name and registry[name] = mt).
const char* classMetatableName(lua_State* L, int index) {
  lua_pushvalue(L, index);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isstring(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  const char* name = lua_tostring(L, -1);  // kept alive by the registry entry
  lua_pushvalue(L, -1);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool isMetatable = lua_rawequal(L, -1, index) != 0;
  lua_pop(L, 2);
  return isMetatable ? name : nullptr;
}

// Remembers tolua++'s events from the first class metatable seen, and installs ours in the
// metatable at `mt` once.
void patchMetatable(lua_State* L, int mt) {
  lua_pushstring(L, kPatchedMetatables);
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, mt);
  lua_rawget(L, -2);
  const bool patched = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (!patched) {
    struct Event {
      const char* name;
      lua_CFunction* stock;
      lua_CFunction ours;
    };
    const Event events[] = {
        {"__index", &s_stockIndex, indexEvent},
        {"__newindex", &s_stockNewIndex, newIndexEvent},
        {"__call", &s_stockCall, callEvent},
    };
    for (const Event& event : events) {
      lua_pushstring(L, event.name);
      lua_rawget(L, mt);
      lua_CFunction current = lua_tocfunction(L, -1);
      lua_pop(L, 1);
      if (*event.stock == nullptr && current != event.ours) *event.stock = current;
      lua_pushstring(L, event.name);
      lua_pushcfunction(L, event.ours);
      lua_rawset(L, mt);
    }
    lua_pushvalue(L, mt);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// Pushes a new class table over the class metatable at `mt` registered as `name`.
void pushClassTable(lua_State* L, int mt, const char* name) {
  lua_newtable(L);
  lua_pushstring(L, kIsClass);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pushvalue(L, mt);
  lua_setmetatable(L, -2);
  // tolua++'s class-table test (tolua_isusertable) looks the table's name up in the registry.
  lua_pushvalue(L, -1);
  lua_pushstring(L, name);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Moves what a registration stored straight into the class table (a module reopened by name
// after the table was made) into the class metatable, so instances find it too.
void moveEntriesToMetatable(lua_State* L, int classTable, int mt) {
  lua_pushnil(L);
  while (lua_next(L, classTable) != 0) {
    const bool marker = lua_type(L, -2) == LUA_TSTRING && std::string_view(lua_tostring(L, -2)) == kIsClass;
    if (!marker) {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, mt);  // mt[key] = value; the key stays for lua_next
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, classTable);
    } else {
      lua_pop(L, 1);
    }
  }
}

void visitModule(lua_State* L, int module, int visited, int depth);

// Looks at module[key] (key and value on top of the stack, value topmost).
void visitField(lua_State* L, int module, int visited, int depth) {
  const int value = lua_gettop(L);
  if (!lua_istable(L, value)) return;
  lua_pushvalue(L, value);
  lua_rawget(L, visited);
  const bool seen = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (seen) return;
  lua_pushvalue(L, value);
  lua_pushboolean(L, 1);
  lua_rawset(L, visited);

  if (isClassTable(L, value)) {
    lua_getmetatable(L, value);
    moveEntriesToMetatable(L, value, value + 1);
    visitModule(L, value + 1, visited, depth + 1);
    lua_pop(L, 1);
    return;
  }
  if (const char* name = classMetatableName(L, value)) {
    patchMetatable(L, value);
    pushClassTable(L, value, name);
    lua_pushvalue(L, value - 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, module);  // an existing field: allowed while the module is traversed
    lua_pushvalue(L, -1);
    lua_pushboolean(L, 1);
    lua_rawset(L, visited);
    lua_pop(L, 1);
  }
  visitModule(L, value, visited, depth + 1);
}

void visitModule(lua_State* L, int module, int visited, int depth) {
  if (depth > kModuleDepth) return;
  lua_pushnil(L);
  while (lua_next(L, module) != 0) {
    visitField(L, module, visited, depth);
    lua_pop(L, 1);
  }
}

}  // namespace

void toluafix_make_class_tables(lua_State* L) {
  const int top = lua_gettop(L);
  lua_pushstring(L, kPatchedMetatables);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pushstring(L, kPatchedMetatables);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_settop(L, top);
  lua_newtable(L);  // visited
  const int visited = lua_gettop(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_pushvalue(L, -1);
  lua_pushboolean(L, 1);
  lua_rawset(L, visited);
  visitModule(L, visited + 1, visited, 1);
  lua_settop(L, top);
}

// ---------------------------------------------------------------------------
// tolua.getcfunction and tolua.iskindof
// ---------------------------------------------------------------------------

int tolua_bnd_getcfunction(lua_State* L) {
  if (!lua_isstring(L, 2)) return luaL_error(L, "Invalid argument #2 to getcfunction: string expected.");
  if (!lua_getmetatable(L, 1))
    return luaL_error(L, "Invalid argument #1 to getcfunction: class or object expected.");
  do {
    const int level = lua_gettop(L);
    rawGetIn(L, level, ".backup", 2);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  } while (nextLevel(L));
  return 0;
}

int tolua_bnd_iskindof(lua_State* L) {
  const char* type = luaL_checkstring(L, 2);
  if (!lua_getmetatable(L, 1))
    return luaL_error(L, "Invalid argument #1 to iskindof: class or object expected.");
  lua_pop(L, 1);
  tolua_Error err;
  lua_pushboolean(L, tolua_isusertype(L, 1, type, 0, &err));
  return 1;
}

void toluafix_open_class_functions(lua_State* L) {
  lua_getglobal(L, "tolua");
  if (lua_istable(L, -1)) {
    lua_pushstring(L, "getcfunction");
    lua_pushcfunction(L, tolua_bnd_getcfunction);
    lua_rawset(L, -3);
    lua_pushstring(L, "iskindof");
    lua_pushcfunction(L, tolua_bnd_iskindof);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}
