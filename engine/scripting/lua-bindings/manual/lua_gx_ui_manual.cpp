#include "scripting/lua-bindings/manual/lua_gx_ui_manual.h"

#include <tolua++.h>

#include "scripting/lua-bindings/GeneratedBindings.h"

int register_ui_moudle(lua_State* L) {
  lua_getglobal(L, "_G");
  if (lua_istable(L, -1)) {
    register_all_gx_ui(L);
    // Later steps, each added with what it registers: the hand-written widget callbacks,
    // the video player and its manual additions, the focus listener's three functions.
  }
  lua_pop(L, 1);
  return 1;
}
