// Constructors whose argument shapes the generated bindings cannot express: composite
// actions from argument lists or arrays, curve actions from arrays of points, `reverse` of
// grid and camera actions, the orbit camera's spherical radius as three results, menus and
// their alignment from argument lists, the menu item creators and LayerMultiplex.
//
// Object arguments are checked for their class: one of another class is skipped where the
// list may skip values, so no item or action of the wrong kind reaches the engine.
#pragma once

#include <lua.hpp>

namespace gx::lua_manual {

int tolua_gx_Sequence_create(lua_State* L);
int tolua_gx_Spawn_create(lua_State* L);
int tolua_gx_BezierBy_create(lua_State* L);
int tolua_gx_BezierTo_create(lua_State* L);
int tolua_gx_CatmullRomBy_create(lua_State* L);
int tolua_gx_CatmullRomTo_create(lua_State* L);
int lua_gx_CardinalSplineBy_create(lua_State* L);
int tolua_gx_GridAction_reverse(lua_State* L);
int tolua_gx_ActionCamera_reverse(lua_State* L);
int lua_gx_OrbitCamera_sphericalRadius(lua_State* L);
int tolua_gx_Menu_create(lua_State* L);
int tolua_gx_Menu_alignItemsInRows(lua_State* L);
int tolua_gx_Menu_alignItemsInColumns(lua_State* L);
int tolua_gx_MenuItemToggle_create(lua_State* L);
int tolua_gx_MenuItemSprite_create(lua_State* L);
int tolua_gx_MenuItemFont_create(lua_State* L);
int tolua_gx_MenuItemLabel_create(lua_State* L);
int tolua_gx_MenuItemImage_create(lua_State* L);
int tolua_gx_LayerMultiplex_create(lua_State* L);

}  // namespace gx::lua_manual
