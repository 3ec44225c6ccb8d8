/*
 * Opens the extension, WebSocket and XMLHttpRequest bindings in a fixed order while the globals
 * table lies on the stack, then pops that table to restore the balance.
 */
#include "scripting/lua-bindings/manual/lua_gx_network_manual.h"

#include <lua.hpp>

#include "scripting/lua-bindings/manual/lua_web_socket.h"
#include "scripting/lua-bindings/manual/lua_xml_http_request.h"
#include "scripting/lua/lua_extensions.h"

namespace gx {

int register_network_module(lua_State* L) {
  lua_getglobal(L, "_G");
  if (lua_istable(L, -1)) {
    luaopen_lua_extensions(L);
    tolua_web_socket_open(L);
    register_web_socket_manual(L);
    register_xml_http_request(L);
  }
  lua_pop(L, 1);
  return 1;
}

}  // namespace gx
