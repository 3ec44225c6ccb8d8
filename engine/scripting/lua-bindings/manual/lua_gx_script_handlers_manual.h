// Script functions hung on engine callbacks that have no listener object: a node's life
// cycle and per-frame update, a menu item's activation, free-running scheduler timers, the
// call-function action made from Lua (LuaCallFunc), and the touches currently down on the
// GL view.
#pragma once

#include <lua.hpp>

namespace gx::lua_manual {

int tolua_gx_Node_registerScriptHandler(lua_State* L);
int tolua_gx_Node_unregisterScriptHandler(lua_State* L);
int tolua_Gx_Node_scheduleUpdateWithPriorityLua(lua_State* L);
int tolua_gx_Node_unscheduleUpdate(lua_State* L);
int tolua_gx_MenuItem_registerScriptTapHandler(lua_State* L);
int tolua_gx_MenuItem_unregisterScriptTapHandler(lua_State* L);
int tolua_gx_Scheduler_scheduleScriptFunc(lua_State* L);
int tolua_gx_Scheduler_unscheduleScriptEntry(lua_State* L);
int tolua_gx_CallFunc_create(lua_State* L);
int lua_gx_GLView_getAllTouches(lua_State* L);

}  // namespace gx::lua_manual
