// Script drawing with raw GL: the Lua class "cc.GLNode" (base "cc.Node"), the module
// "cc.DrawPrimitives" and the global module "gl".
#pragma once

#include <lua.hpp>

// Declares "cc.GLNode" with "create", "setShaderProgram", "registerScriptDrawHandler" and
// "unregisterScriptDrawHandler" (generated from the binding tables; the module
// "cc.DrawPrimitives" and the global module "gl" come with their own registrations).
// Returns 1; 0 for a null state.
int tolua_opengl_open(lua_State* L);

// The GL node's place in the start-up order; its functions come with tolua_opengl_open.
// Returns 0 for a null state, 1 otherwise.
int register_glnode_manual(lua_State* L);
