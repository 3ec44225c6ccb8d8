#include "scripting/lua-bindings/LuaFastCalls.h"

#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_class_tables.h"

namespace gx::lua {

namespace {

// Registry keys: the route maker of the state (false without the FFI) and the set of fast
// receivers' class metatables (metatable -> true), which every route reads as it is now.
constexpr const char* kRouteMaker = "gx.fastRouteMaker";
constexpr const char* kFastReceivers = "gx.fastReceivers";

// (listen: the compiler switch's) -> function(wrapper, shape, entry, fastReceivers, metatable,
// name) -> what the metatable holds under the name from now on. The route hands the userdata itself to the engine entry, which the FFI
// passes as the address of its block (a ToluaObjectBox: every userdata of a fast receiver's
// class is one): nothing is made per call, and the entry answers whether the object was live
// and of its userdata's kind.
//
// Interpreted, a route costs more than the wrapper it stands for (the FFI is slow without the
// compiler), so while the compiler is off (from the start, or after jit.off()) the class
// metatables hold the wrappers themselves, and a route a script kept hands its calls straight
// to its wrapper; jit.on() puts the routes back. Only names that still hold the route or the
// wrapper are swapped, never a function a script put there.
const char kMakeRoute[] = R"lua(
local listen = ...
local ffi = require("ffi")
local type, getmetatable, select, rawget, rawset = type, getmetatable, select, rawget, rawset
local signatures = {"bool (*)(void*, float, float)", "bool (*)(void*, float)", "double (*)(void*)"}
local interpreted  -- set below, by the compiler's switch
local routes = {}  -- every route made: { metatable, name, route, wrapper }

local function place()
  for i = 1, #routes do
    local metatable, name, route, wrapper = unpack(routes[i])
    local current = rawget(metatable, name)
    if current == route or current == wrapper then rawset(metatable, name, interpreted and wrapper or route) end
  end
end
interpreted = listen(function(now)
  interpreted = now
  place()
end)

local function route(wrapper, shape, entry, fast)
  local call = ffi.cast(signatures[shape], entry)
  -- Every route hands the arguments on as they came, so the wrapper sees their very count
  -- (the receiver included: a member called with a dot and nothing counts -1).
  if shape == 1 then
    return function(...)
      if interpreted then return wrapper(...) end
      local self, x, y = ...
      if type(x) == "number" and type(y) == "number" and select("#", ...) == 3 and type(self) == "userdata"
          and fast[getmetatable(self)] and call(self, x, y) then
        return self
      end
      return wrapper(...)
    end
  elseif shape == 2 then
    return function(...)
      if interpreted then return wrapper(...) end
      local self, value = ...
      if type(value) == "number" and select("#", ...) == 2 and type(self) == "userdata"
          and fast[getmetatable(self)] and call(self, value) then
        return self
      end
      return wrapper(...)
    end
  end
  -- A getter's entry answers NaN for an object it cannot read; the wrapper then answers (a
  -- NaN the object holds comes back from the wrapper as well).
  return function(...)
    if interpreted then return wrapper(...) end
    local self = ...
    if select("#", ...) == 1 and type(self) == "userdata" and fast[getmetatable(self)] then
      local value = call(self)
      if value == value then return value end
    end
    return wrapper(...)
  end
end

return function(wrapper, shape, entry, fast, metatable, name)
  local made = route(wrapper, shape, entry, fast)
  routes[#routes + 1] = { metatable, name, made, wrapper }
  return interpreted and wrapper or made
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
  toluafix_push_compiled_helper(L, kRouteMaker, kMakeRoute, sizeof(kMakeRoute) - 1, "fast calls");
}

}  // namespace

void pushFastCall(lua_State* L, int metatable, const FastCall& call) {
  if (metatable < 0 && metatable > LUA_REGISTRYINDEX) metatable = lua_gettop(L) + metatable + 1;
  pushRouteMaker(L);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    lua_pushcfunction(L, call.wrapper);
    return;
  }
  lua_pushcfunction(L, call.wrapper);
  lua_pushinteger(L, static_cast<lua_Integer>(call.shape));
  lua_pushlightuserdata(L, call.entry);
  pushRegistryTable(L, kFastReceivers);
  lua_pushvalue(L, metatable);
  lua_pushstring(L, call.name);
  if (!LuaStack::protectedCall(L, 6, 1) || !lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    lua_pushcfunction(L, call.wrapper);
  }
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
