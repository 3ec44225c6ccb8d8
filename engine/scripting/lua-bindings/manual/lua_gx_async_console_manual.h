// Script callbacks of the services that answer later or from another thread: the texture
// cache's background load, the screen capture of the next frame, and the debug console's
// commands; and two plain console operations, pausing and writing to a console connection.
//
// The load and capture callbacks are one-shot: their function is released after its call,
// or when the engine drops the request without calling it. A console command's function is
// a custom handler of the console: it lives until the command is replaced by another script
// command of the same name or the console dies. Scripts run on the main thread only: a
// command typed on the console thread is handed over through the scheduler.
#pragma once

#include <lua.hpp>

namespace gx {
class Ref;
}

namespace gx::lua_manual {

int lua_gx_TextureCache_addImageAsync(lua_State* L);
int tolua_gx_utils_captureScreen(lua_State* L);
int lua_gx_Console_wait(lua_State* L);
int lua_gx_Console_send(lua_State* L);
int lua_gx_Console_addCommand(lua_State* L);

// Forgets the script commands of a console that died (an object death hook).
void forgetConsoleCommands(Ref* object);

}  // namespace gx::lua_manual
