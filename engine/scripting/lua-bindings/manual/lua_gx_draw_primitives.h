// The module "cc.DrawPrimitives": the engine's immediate drawing functions for scripts, meant
// to run inside a GLNode's draw function while the renderer executes its commands.
#pragma once

#include <lua.hpp>

namespace gx {

// Registers the module "DrawPrimitives" in the module that tolua has open (module "cc").
// Registers the module "cc.DrawPrimitives" (generated from the binding tables). Returns 1; 0
// for a null state.
int register_draw_primitives_module(lua_State* L);

}  // namespace gx
