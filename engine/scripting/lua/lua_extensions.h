// The socket library (LuaSocket) made loadable with require: its native modules come from the
// library linked into the program, its Lua modules from text embedded in the program at build
// time, so a game needs no Lua files of the library beside it.
#pragma once

#include <cstddef>

#include <lua.hpp>

namespace gx {

// A Lua module whose source text is kept in the program.
struct EmbeddedLuaModule {
  const char* name;  // the name require takes ("socket.url")
  const char* text;  // the module's source, `size` bytes
  size_t size;
};

// The socket library's Lua modules in the order they are preloaded (generated at build time).
extern const EmbeddedLuaModule kSocketLuaModules[];
extern const size_t kSocketLuaModuleCount;

// Stores in package.preload the openers of "socket.core" and "mime.core", then the compiled
// Lua modules "ltn12", "mime", "socket.ftp", "socket.headers", "socket.http", "socket.mbox",
// "socket.smtp", "socket.tp", "socket.url" and "socket". Leaves the Lua stack as it was.
int luaopen_lua_extensions(lua_State* L);

}  // namespace gx
