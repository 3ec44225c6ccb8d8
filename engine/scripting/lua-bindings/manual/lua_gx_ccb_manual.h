// The hand-written side of the ccb binding module: the functions of "cc.CCBProxy", "load" of
// "cc.CCBReader" and "setCallFuncForLuaCallbackNamed" of "cc.CCBAnimationManager" (rows of
// tables/ccb.toml), and the module's entry point, which the shell calls after the network
// module.
#pragma once

struct lua_State;

namespace gx::lua_ccb {
int proxyCreate(lua_State* L);
int proxyCreateCCBReader(lua_State* L);
int proxyReadCCBFromFile(lua_State* L);
int proxyGetNodeTypeName(lua_State* L);
int proxySetCallback(lua_State* L);
int load(lua_State* L);
int setCallFuncForLuaCallbackNamed(lua_State* L);
}  // namespace gx::lua_ccb

int register_all_gx_ccb_manual(lua_State* L);
int register_ccb_module(lua_State* L);
