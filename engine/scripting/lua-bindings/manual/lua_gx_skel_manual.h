// The hand-written functions of "sp.SkeletonAnimation": "create" (a LuaSkeletonAnimation),
// "registerSkelEventHandler" and "unregisterSkelEventHandler" (notifications as one table to
// a script function), "setBlendFunc" with two factors, "addAnimation" and "setAnimation".
// register_skel_module opens the skel binding module, generated and hand-written.
#pragma once

struct lua_State;

namespace gx::lua_skel {
// The hand-written entries of "sp.SkeletonAnimation", named by rows of tables/skel.toml.
int create(lua_State* L);
int registerSkelEventHandler(lua_State* L);
int unregisterSkelEventHandler(lua_State* L);
int setBlendFunc(lua_State* L);
int addAnimation(lua_State* L);
int setAnimation(lua_State* L);
}  // namespace gx::lua_skel

// Names the script-facing animation node's class for the pushes; returns 0.
int register_all_gx_skel_manual(lua_State* L);
// The module entry point the shell calls: the generated classes, then the functions above.
int register_skel_module(lua_State* L);
