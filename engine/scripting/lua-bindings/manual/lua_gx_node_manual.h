// Node, camera and sprite-batch methods for scripts that the generated class tables lack:
// size and anchor setters taking a table or two numbers, the position as two numbers, child
// enumeration with a script callback, additional transforms from an affine or a matrix table,
// quaternion rotation, the sprites under a batch node, the camera's unprojection, and the
// "cc.utils" search of children by name.
#pragma once

#include <lua.hpp>

namespace gx::lua_manual {

int tolua_gx_Node_setContentSize(lua_State* L);
int tolua_gx_Node_setAnchorPoint(lua_State* L);
int tolua_gx_Node_getPosition(lua_State* L);
int lua_gx_Node_enumerateChildren(lua_State* L);
int lua_gx_Node_setAdditionalTransform(lua_State* L);
int lua_gx_Node_setRotationQuat(lua_State* L);
int tolua_gx_SpriteBatchNode_getDescendants(lua_State* L);
int lua_gx_Camera_unproject(lua_State* L);
int tolua_gx_utils_findChildren(lua_State* L);

}  // namespace gx::lua_manual
