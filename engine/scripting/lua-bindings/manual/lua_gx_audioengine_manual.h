// The hand-written part of the audio engine bindings: the three fields of "ccexp.AudioProfile"
// as Lua variables, "setFinishCallback" of "ccexp.AudioEngine", and the module's entry point,
// which the shell calls last of the binding modules it adds to the script engine.
#pragma once

struct lua_State;

namespace gx::lua_audioengine {
// setFinishCallback(id, function): the function is called once, with the id and the file as
// given to play2d, when the instance ends; released without a call when it is stopped first.
int AudioEngine_setFinishCallback(lua_State* L);
}  // namespace gx::lua_audioengine

// When the global "_G" is a table: registers "ccexp.AudioProfile" and "ccexp.AudioEngine"
// (the generated binding module "audioengine", with setFinishCallback as a row of its table)
// and adds the profile's variables "name", "maxInstances" and "minDelay". Returns 1 and leaves
// the stack as it found it.
int register_audioengine_module(lua_State* L);
