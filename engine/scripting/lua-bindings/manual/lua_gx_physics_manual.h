// Hand-written physics bindings: the node's and the scene's physics entry points, the world's
// scene and queries with Lua functions, the debug-draw constants and PHYSICS_INFINITY.
#pragma once

struct lua_State;

int register_all_gx_physics_manual(lua_State* L);
