// The network module's entry point for scripts: the socket library's modules, then the
// classes "cc.WebSocket" and "cc.XMLHttpRequest".
#pragma once

struct lua_State;

namespace gx {

// Does nothing unless the global "_G" is a table. Returns 1.
int register_network_module(lua_State* L);

}  // namespace gx
