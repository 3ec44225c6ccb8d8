// The module "cc.DrawPrimitives": the engine's immediate drawing functions for scripts, meant
// to run inside a GLNode's draw function while the renderer executes its commands.
#pragma once

#include <lua.hpp>

namespace gx {

// Registers the module "DrawPrimitives" in the module that tolua has open (module "cc").
void register_draw_primitives_module(lua_State* L);

}  // namespace gx
