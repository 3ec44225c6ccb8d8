#include "scripting/lua-bindings/manual/lua_web_socket.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "base/Array.h"
#include "base/ConsoleLog.h"
#include "base/ScriptSupport.h"
#include "base/String.h"
#include "scripting/lua-bindings/GeneratedBindings.h"
#include "scripting/lua-bindings/LuaBindingTemplates.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"
#include "math/NumberCasts.h"

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
constexpr const char* kWebSocketType = "cc.WebSocket";

int handlerOf(LuaWebSocket* socket, HandlerType type) {
  return ScriptHandlerMgr::getInstance()->getObjectHandler(socket, type);
}

}  // namespace

// =============================================================================================
// The native object
// =============================================================================================

LuaWebSocket::~LuaWebSocket() {
  // While the script engine goes (the Lua state closing collects every socket) there is no
  // handler left to forget, and no manager to ask.
  if (ScriptEngineManager::getInstance()->getScriptEngine() != nullptr) {
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
  }
  // Closed here, while this delegate still exists; with its handlers gone no script runs.
  close();
}

void LuaWebSocket::onOpen(network::WebSocket* socket) {
  if (dynamic_cast<LuaWebSocket*>(socket) != this) return;
  lua_manual::sendCommonEvent(handlerOf(this, HandlerType::WEB_SOCKET_OPENED), "web socket open");
}

// The message is pushed inside the protected call of its function: when the script's memory
// cannot hold it (a string, or a table of one value per byte), the connection ends (1009) and
// the script hears the close, rather than the process ending or the message going unseen.
void LuaWebSocket::onMessage(network::WebSocket* socket, const network::WebSocket::Data& data) {
  if (dynamic_cast<LuaWebSocket*>(socket) != this) return;
  const int handler = handlerOf(this, HandlerType::WEB_SOCKET_RECEIVED);
  LuaStack* stack = lua_manual::engineStack();
  if (handler == 0 || stack == nullptr || stack->getLuaState() == nullptr) return;
  const size_t length = static_cast<size_t>(std::max<ssize_t>(data.length, 0));
  auto push = [&data, length](lua_State* L) {
    if (data.binary) {
      LuaStack::pushByteTable(L, data.bytes, length);
    } else {
      LuaStack::pushBytes(L, data.bytes, length);
    }
    return 1;
  };
  const char* road = data.binary ? "web socket binary message" : "web socket text message";
  const ScriptCallOutcome outcome = stack->dispatch({{road}, ScriptCallee::handler(handler), push});
  stack->clean();
  if (outcome.status != ScriptCallOutcome::Status::NotCalled) return;
  const std::string& failure = outcome.reason;
  // A connection that is ending already ends as it was going to.
  const bool open = getReadyState() == ReadyState::OPEN;
  gx::log("websocket: a %s message of %zu bytes from %s could not reach the script (%s)%s",
          data.binary ? "binary" : "text", length, getHost().c_str(), failure.c_str(),
          open ? ": connection closed (1009)" : "");
  failUndeliverable();
}

void LuaWebSocket::onClose(network::WebSocket* socket) {
  if (dynamic_cast<LuaWebSocket*>(socket) != this) return;
  lua_manual::sendCommonEvent(handlerOf(this, HandlerType::WEB_SOCKET_CLOSED), "web socket close");
  // A closed socket calls nothing more. Its functions usually refer to the socket itself, and
  // while the registry holds them the collector could never take it: let them go.
  ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

// Errors are not passed to scripts: the ready state shows them.
void LuaWebSocket::onError(network::WebSocket*, const network::WebSocket::ErrorCode&) {}

// =============================================================================================
// The script functions
// =============================================================================================

namespace lua_websocket {

namespace {

// tolua's argument error, naming the function the script called.
int raiseArgumentError(lua_State* L, tolua_Error* err) {
  const std::string message = std::string("#ferror in function '") + lua::manualEntryName(L) + "'.";
  tolua_error(L, message.c_str(), err);
  return 0;
}

LuaWebSocket* selfOf(lua_State* L) {
  return static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
}

// A new socket that belongs to Lua: pushed, and marked so that the collector deletes it.
int pushNewSocket(lua_State* L, const std::string& url, const std::vector<std::string>* protocols) {
  auto* socket = new (std::nothrow) LuaWebSocket();
  if (socket == nullptr) return 0;
  socket->init(*socket, url, protocols);
  tolua_pushusertype(L, socket, kWebSocketType);
  tolua_register_gc(L, lua_gettop(L));
  return 1;
}

}  // namespace

int tolua_Gx_WebSocket_create00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertable(L, 1, kWebSocketType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
      !tolua_isnoobj(L, 3, &err)) {
    return raiseArgumentError(L, &err);
  }
  return pushNewSocket(L, tolua_tostring(L, 2, ""), nullptr);
}

int tolua_Gx_WebSocket_createByAProtocol00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertable(L, 1, kWebSocketType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
      !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
    return raiseArgumentError(L, &err);
  }
  const std::vector<std::string> protocols = {tolua_tostring(L, 3, "")};
  return pushNewSocket(L, tolua_tostring(L, 2, ""), &protocols);
}

int tolua_Gx_WebSocket_createByProtocolArray00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertable(L, 1, kWebSocketType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
      !tolua_isusertype(L, 3, "CCArray", 0, &err) || !tolua_isnoobj(L, 4, &err)) {
    return raiseArgumentError(L, &err);
  }
  std::vector<std::string> protocols;
  if (auto* array = static_cast<__Array*>(tolua_tousertype(L, 3, nullptr))) {
    for (Ref* element : *array) {
      if (element == nullptr) break;
      if (auto* text = dynamic_cast<__String*>(element)) protocols.emplace_back(text->getCString());
    }
  }
  // An empty list counts as none: the socket offers "default-protocol".
  return pushNewSocket(L, tolua_tostring(L, 2, ""), &protocols);
}

int tolua_Gx_WebSocket_getReadyState00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isnoobj(L, 2, &err))
    return raiseArgumentError(L, &err);
  LuaWebSocket* self = selfOf(L);
  tolua_pushnumber(L, self != nullptr ? static_cast<lua_Number>(self->getReadyState()) : -1);
  return 1;
}

int tolua_Gx_WebSocket_close00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isnoobj(L, 2, &err))
    return raiseArgumentError(L, &err);
  if (LuaWebSocket* self = selfOf(L)) self->close();
  return 0;
}

// A string without a zero byte goes as text; one with a zero byte inside goes whole as binary.
int tolua_Gx_WebSocket_sendString00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
      !tolua_isnoobj(L, 3, &err)) {
    return raiseArgumentError(L, &err);
  }
  LuaWebSocket* self = selfOf(L);
  size_t length = 0;
  const char* bytes = lua_tolstring(L, 2, &length);
  if (self == nullptr || bytes == nullptr) return 0;
  if (std::strlen(bytes) == length) {
    self->send(std::string(bytes, length));
  } else {
    self->send(reinterpret_cast<const unsigned char*>(bytes), static_cast<unsigned int>(length));
  }
  return 0;
}

// The kind is not range-checked: one outside 0 to 3 is stored under its type and never called.
int tolua_Gx_WebSocket_registerScriptHandler00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) ||
      !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 3, 0, &err) ||
      !tolua_isnoobj(L, 4, &err)) {
    return raiseArgumentError(L, &err);
  }
  LuaWebSocket* self = selfOf(L);
  if (self == nullptr) return 0;
  const int handler = toluafix_ref_function(L, 2, 0);
  const int kind = gx::saturatingCast<int>(tolua_tonumber(L, 3, 0));
  const auto type = static_cast<HandlerType>(static_cast<int>(HandlerType::WEB_SOCKET_OPENED) + kind);
  ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, type);
  return 0;
}

int tolua_Gx_WebSocket_unregisterScriptHandler00(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
      !tolua_isnoobj(L, 3, &err)) {
    return raiseArgumentError(L, &err);
  }
  LuaWebSocket* self = selfOf(L);
  if (self == nullptr) return 0;
  const int kind = gx::saturatingCast<int>(tolua_tonumber(L, 2, 0));
  const auto type = static_cast<HandlerType>(static_cast<int>(HandlerType::WEB_SOCKET_OPENED) + kind);
  ScriptHandlerMgr::getInstance()->removeObjectHandler(self, type);
  return 0;
}

int tolua_collect_LuaWebSocket(lua_State* L) {
  delete static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
  return 0;
}

}  // namespace lua_websocket

// =============================================================================================
// Registration
// =============================================================================================

int tolua_web_socket_open(lua_State* L) {
  tolua_open(L);
  return register_all_gx_network(L);
}

int register_web_socket_manual(lua_State* L) {
  if (L == nullptr) return 0;
  lua_pushstring(L, kWebSocketType);
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
  return 1;
}

}  // namespace gx
