// Script drawing with raw GL: the Lua class "cc.GLNode" (base "cc.Node"), the module
// "cc.DrawPrimitives" and the global module "gl".
#pragma once

#include <lua.hpp>

// Declares "cc.GLNode" with "create" and "setShaderProgram", the module "cc.DrawPrimitives"
// and, at global level, the module "gl"; expects the global table on top of the stack.
// Returns 1.
int tolua_opengl_open(lua_State* L);

// Adds "registerScriptDrawHandler" and "unregisterScriptDrawHandler" to "cc.GLNode" when the
// class is registered. Returns 0 for a null state, 1 otherwise.
int register_glnode_manual(lua_State* L);
