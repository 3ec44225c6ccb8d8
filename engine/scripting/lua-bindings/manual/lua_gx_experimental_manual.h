// The hand-written part of the fast tile map's bindings (binding module "experimental", Lua
// module "ccexp"): "getTileGIDAt" of "ccexp.TMXLayer", which returns the cell's flip flags
// beside its GID.
#pragma once

struct lua_State;

namespace gx::lua_experimental {
// getTileGIDAt(coordinate [, anything]): the GID as an unsigned number and, when a second
// argument asks for them, the flags as a signed 32-bit number (a horizontally flipped tile
// gives a negative one), else 0. A coordinate or second argument that does not convert gives
// no values and no error.
int TMXLayer_getTileGIDAt(lua_State* L);
}  // namespace gx::lua_experimental
