// The hand-written functions of "sp.SkeletonAnimation": "create" (a LuaSkeletonAnimation),
// "registerSkelEventHandler" and "unregisterSkelEventHandler" (notifications as one table to
// a script function), "setBlendFunc" with two factors, "addAnimation" and "setAnimation".
// register_skel_module opens the skel binding module, generated and hand-written.
#pragma once

struct lua_State;

// Adds the hand-written functions to the class table of "sp.SkeletonAnimation"; returns 0.
int register_all_gx_skel_manual(lua_State* L);
// The module entry point the shell calls: the generated classes, then the functions above.
int register_skel_module(lua_State* L);
