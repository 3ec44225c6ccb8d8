/*
 * Binds one tile map query: a Lua coordinate goes in, the cell's GID and flip flags come out as
 * two numbers.
 */
#include "scripting/lua-bindings/manual/lua_gx_experimental_manual.h"

#include <cstdint>

#include <lua.hpp>

#include "2d/FastTMXLayer.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"

namespace gx::lua_experimental {

namespace {
constexpr const char* kLayerType = "ccexp.TMXLayer";
}  // namespace

// The second argument only asks for the flags; its value is never used.
int TMXLayer_getTileGIDAt(lua_State* L) {
  static const char* const kName = "ccexp.TMXLayer:getTileGIDAt";
  const int argc = lua_manual::requireArgumentCount(L, lua_manual::kWrongCountBlank, kName, {1, 2}, 1);
  experimental::TMXLayer* layer =
      lua_manual::self<experimental::TMXLayer>(L, kLayerType, "lua_gx_experimental_TMXLayer_getTileGIDAt");
  Vec2 coordinate;
  int ignored = 0;
  const bool coordinateConverts = luaval_to_vec2(L, 2, &coordinate, kName);
  // With one argument, index 3 is not read at all, so its absence cannot make the call fail.
  const bool flagsConvert = argc == 1 || luaval_to_int32(L, 3, &ignored, kName);
  if (!coordinateConverts || !flagsConvert) return 0;
  TMXTileFlags flags = static_cast<TMXTileFlags>(0);
  const int gid = layer->getTileGIDAt(coordinate, argc == 2 ? &flags : nullptr);
  // The GID comes as an int but is pushed as unsigned: an int of -1 would reach the script as
  // 4294967295.
  lua_pushnumber(L, static_cast<uint32_t>(gid));
  lua_pushnumber(L, static_cast<int32_t>(static_cast<uint32_t>(flags)));
  return 2;
}

}  // namespace gx::lua_experimental
