// The hand-written part of the video player's bindings (binding module "experimental_video",
// Lua module "ccexp"): "addEventListener" of "ccexp.VideoPlayer", whose function receives the
// player and the event's number.
#pragma once

struct lua_State;

namespace gx::lua_experimental_video {
// addEventListener(function): the function replaces the player's listener; its id is recorded
// with the script handler manager, which releases it when the player dies.
int VideoPlayer_addEventListener(lua_State* L);
}  // namespace gx::lua_experimental_video
