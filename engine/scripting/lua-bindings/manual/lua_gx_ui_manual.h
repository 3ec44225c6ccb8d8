// Module "ccui" at start-up: the generated widget classes, then what is written by hand for
// them. The shell registers it among its modules (and the script tests do the same).
#pragma once

struct lua_State;

// Pushes the global "_G" and, when it is a table, registers module "ccui" into it and then
// the hand-written additions; leaves the stack as it found it. Returns 1. (The name is the
// one the shell's module list has always used.)
int register_ui_moudle(lua_State* L);
