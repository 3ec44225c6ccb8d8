// The hand-written part of module "cc" that is not an entry of a class: the table "cc.utils"
// and the hooks that drop the bindings' own state when an engine object dies. The
// hand-written entries of classes are rows of the binding tables (their `manual` key),
// registered with the generated ones.
#pragma once

#include <lua.hpp>

// Installs the object-death hooks of the hand-written bindings; returns 0, and does nothing
// for a null state.
int register_all_gx_manual(lua_State* L);
// Creates (or reuses) "cc.utils" and sets "captureScreen" and "findChildren" in it (generated
// from the binding tables); returns 1, and does nothing for a null state.
int register_all_gx_module_manual(lua_State* L);
