#include "scripting/lua/LuaBridge.h"

namespace gx {

lua_State* LuaBridge::s_luaState = nullptr;
int LuaBridge::s_newFunctionId = 0;

namespace {

// function -> id, and id -> retain count.
constexpr const char* kFunctionIds = "lua_bridge_function_id";
constexpr const char* kRetainCounts = "lua_bridge_function_id_retain";

// Pushes the registry table under `key`, creating it when absent.
void pushBridgeTable(lua_State* L, const char* key) {
  lua_pushstring(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushstring(L, key);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the function whose id is `functionId` (nil when none), by a walk of the id table:
// releases are rare, and a second table would double what every retain writes.
void pushFunctionOfId(lua_State* L, int ids, int functionId) {
  lua_pushnil(L);
  while (lua_next(L, ids) != 0) {
    if (lua_tonumber(L, -1) == functionId) {
      lua_pop(L, 1);
      return;
    }
    lua_pop(L, 1);
  }
  lua_pushnil(L);
}

}  // namespace

int LuaBridge::retainLuaFunction(lua_State* L, int functionIndex, int* retainCountReturn) {
  pushBridgeTable(L, kFunctionIds);
  pushBridgeTable(L, kRetainCounts);
  const int function = functionIndex < 0 ? functionIndex - 2 : functionIndex;  // below the two tables
  lua_pushvalue(L, function);
  lua_rawget(L, -3);
  int functionId = 0;
  if (lua_isnumber(L, -1)) {
    functionId = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
  } else {
    lua_pop(L, 1);
    functionId = ++s_newFunctionId;
    lua_pushvalue(L, function);
    lua_pushinteger(L, functionId);
    lua_rawset(L, -4);
  }
  lua_rawgeti(L, -1, functionId);
  const int retainCount = (lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0) + 1;
  lua_pop(L, 1);
  lua_pushinteger(L, retainCount);
  lua_rawseti(L, -2, functionId);
  lua_pop(L, 2);
  if (retainCountReturn != nullptr) *retainCountReturn = retainCount;
  return functionId;
}

void LuaBridge::pushLuaFunctionById(lua_State* L, int functionId) {
  pushBridgeTable(L, kFunctionIds);
  pushFunctionOfId(L, lua_gettop(L), functionId);
  lua_remove(L, -2);
}

int LuaBridge::releaseLuaFunctionById(lua_State* L, int functionId) {
  pushBridgeTable(L, kFunctionIds);
  pushBridgeTable(L, kRetainCounts);
  lua_rawgeti(L, -1, functionId);
  int retainCount = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
  lua_pop(L, 1);
  if (retainCount > 0) --retainCount;
  if (retainCount > 0) {
    lua_pushinteger(L, retainCount);
    lua_rawseti(L, -2, functionId);
  } else {
    lua_pushnil(L);
    lua_rawseti(L, -2, functionId);
    pushFunctionOfId(L, lua_gettop(L) - 1, functionId);
    if (!lua_isnil(L, -1)) {
      lua_pushnil(L);
      lua_rawset(L, -4);  // ids[function] = nil
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 2);
  return retainCount;
}

}  // namespace gx
