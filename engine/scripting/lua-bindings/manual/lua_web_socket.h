// "cc.WebSocket" for scripts: each script object is one `LuaWebSocket`, a client web socket
// that is its own delegate and hands its open, message and close notifications to the script
// functions registered under handler types 16 + kind (0 open, 1 message, 2 close; 3, the
// error, is stored and never called: errors do not reach scripts).
//
// Unlike the engine's reference-counted objects, a web socket belongs to Lua: the creating
// functions mark it for collection, and when no script value refers to it any more the
// collector deletes it. Its destructor first forgets every function registered for it, then
// closes the connection, so no script function runs while it goes.
//
// Every function is hand-written and a row of the class's binding table (tables/network.toml);
// `tolua_web_socket_open` registers that table's binding module.
#pragma once

#include <string>

#include "network/WebSocket.h"

struct lua_State;

namespace gx {

class LuaWebSocket : public network::WebSocket, public network::WebSocket::Delegate {
 public:
  ~LuaWebSocket() override;

  void onOpen(network::WebSocket* socket) override;
  void onMessage(network::WebSocket* socket, const network::WebSocket::Data& data) override;
  void onClose(network::WebSocket* socket) override;
  void onError(network::WebSocket* socket, const network::WebSocket::ErrorCode& error) override;
};

// The class "cc.WebSocket" in module "cc" with all its functions; returns 1.
int tolua_web_socket_open(lua_State* L);
// 0 without a state, else 1. "registerScriptHandler" and "unregisterScriptHandler" are rows of
// the class's table and come with it: nothing is left to add here.
int register_web_socket_manual(lua_State* L);

namespace lua_websocket {

// The rows of tables/network.toml.
int tolua_Gx_WebSocket_create00(lua_State* L);
int tolua_Gx_WebSocket_createByAProtocol00(lua_State* L);
int tolua_Gx_WebSocket_createByProtocolArray00(lua_State* L);
int tolua_Gx_WebSocket_getReadyState00(lua_State* L);
int tolua_Gx_WebSocket_close00(lua_State* L);
int tolua_Gx_WebSocket_sendString00(lua_State* L);
int tolua_Gx_WebSocket_registerScriptHandler00(lua_State* L);
int tolua_Gx_WebSocket_unregisterScriptHandler00(lua_State* L);
// The class's collector: deletes the socket of a userdata marked for collection.
int tolua_collect_LuaWebSocket(lua_State* L);

}  // namespace lua_websocket
}  // namespace gx
