#include "scripting/lua-bindings/LuaFastCalls.h"

#include <cstddef>

// The routes read a userdata's box through a C declaration of their own (kMakeRoute).
static_assert(sizeof(ToluaObjectBox) == 4 * sizeof(void*) && offsetof(ToluaObjectBox, kind) == 3 * sizeof(void*),
              "the fast routes' declaration of ToluaObjectBox");

namespace gx::lua {

namespace {

// Registry keys: the route maker of the state (false without the FFI) and the set of fast
// receivers' class metatables (metatable -> true), which every route reads as it is now.
constexpr const char* kRouteMaker = "gx.fastRouteMaker";
constexpr const char* kFastReceivers = "gx.fastReceivers";

// (wrapper, shape, entry, fastReceivers) -> the route.
const char kMakeRoute[] = R"lua(
local ffi = require("ffi")
local type, getmetatable, select = type, getmetatable, select
local signatures = {"void (*)(void*, float, float)", "void (*)(void*, float)", "float (*)(void*)"}
-- ToluaObjectBox: a userdata of a fast receiver's class is always one of these.
local boxes = ffi.typeof("struct { void* object; const void* metatable; const void* mark; const void* kind; } *")
return function(wrapper, shape, entry, fast)
  local call = ffi.cast(signatures[shape], entry)
  -- Every route hands the arguments on as they came, so the wrapper sees their very count
  -- (the receiver included: a member called with a dot and nothing counts -1).
  if shape == 1 then
    return function(...)
      local self, x, y = ...
      if select("#", ...) == 3 and type(self) == "userdata" and fast[getmetatable(self)]
          and type(x) == "number" and type(y) == "number" then
        local box = ffi.cast(boxes, self)
        local object = box.object
        if object ~= nil and box.kind == box.metatable then
          call(object, x, y)
          return self
        end
      end
      return wrapper(...)
    end
  elseif shape == 2 then
    return function(...)
      local self, value = ...
      if select("#", ...) == 2 and type(self) == "userdata" and fast[getmetatable(self)]
          and type(value) == "number" then
        local box = ffi.cast(boxes, self)
        local object = box.object
        if object ~= nil and box.kind == box.metatable then
          call(object, value)
          return self
        end
      end
      return wrapper(...)
    end
  end
  return function(...)
    local self = ...
    if select("#", ...) == 1 and type(self) == "userdata" and fast[getmetatable(self)] then
      local box = ffi.cast(boxes, self)
      local object = box.object
      if object ~= nil and box.kind == box.metatable then return call(object) end
    end
    return wrapper(...)
  end
end
)lua";

// Pushes the registry table under `key`, made when missing.
void pushRegistryTable(lua_State* L, const char* key) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, key);
}

// Pushes the state's route maker; false when the state has no FFI.
void pushRouteMaker(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kRouteMaker);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  if (luaL_loadbuffer(L, kMakeRoute, sizeof(kMakeRoute) - 1, "fast calls") != 0 ||
      lua_pcall(L, 0, 1, 0) != 0 || !lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    lua_pushboolean(L, 0);
  }
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kRouteMaker);
}

}  // namespace

void routeFastCalls(lua_State* L, const char* luaType, const FastCall* calls) {
  const int top = lua_gettop(L);
  pushRouteMaker(L);
  const int maker = lua_gettop(L);
  luaL_getmetatable(L, luaType);
  const int methods = lua_gettop(L);
  if (lua_isfunction(L, maker) && lua_istable(L, methods)) {
    pushRegistryTable(L, kFastReceivers);
    const int receivers = lua_gettop(L);
    for (const FastCall* call = calls; call->name != nullptr; ++call) {
      lua_pushvalue(L, maker);
      lua_pushstring(L, call->name);
      lua_rawget(L, methods);  // the wrapper the route hands the rest to
      if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        continue;
      }
      lua_pushinteger(L, static_cast<lua_Integer>(call->shape));
      lua_pushlightuserdata(L, call->entry);
      lua_pushvalue(L, receivers);
      if (lua_pcall(L, 4, 1, 0) == 0 && lua_isfunction(L, -1)) {
        lua_pushstring(L, call->name);
        lua_insert(L, -2);
        lua_rawset(L, methods);
      } else {
        lua_pop(L, 1);
      }
    }
  }
  lua_settop(L, top);
}

void addFastReceiver(lua_State* L, const char* luaType) {
  pushRegistryTable(L, kFastReceivers);
  luaL_getmetatable(L, luaType);
  if (lua_istable(L, -1)) {
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
  } else {
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

}  // namespace gx::lua
