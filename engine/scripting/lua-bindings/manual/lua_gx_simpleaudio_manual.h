// The entry point of the simple audio bindings, which the shell calls first among the
// binding modules it adds to the script engine.
#pragma once

struct lua_State;

// When the global "_G" is a table, registers "cc.SimpleAudioEngine" into module "cc" (the
// generated binding module "simpleaudio"); returns 1 and leaves the stack as it found it.
int register_simpleaudio_module(lua_State* L);
