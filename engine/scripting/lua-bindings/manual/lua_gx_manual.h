// The hand-written part of module "cc": one ordered table of (class, entry, function) rows
// written into the class tables after the generated registrations, so that an entry of the
// same name here replaces the generated one; the table "cc.utils"; and the registration of
// the hooks that drop the bindings' own state when an engine object dies.
#pragma once

#include <cstddef>

#include <lua.hpp>

#include "scripting/lua-bindings/manual/ManualPatches.h"

namespace gx::lua_manual {

// The rows, in the order they are applied (the GL rows, kGLClassPatches, follow them; the two
// tables name different entries, so their relative order changes nothing).
extern const lua_gl::ManualPatch kCoreClassPatches[];
extern const size_t kCoreClassPatchCount;

// Applies the rows of both tables that name `luaClass`: for a class registered after the
// manual registration ran (a binding module the shell adds later).
void applyManualPatchesForClass(lua_State* L, const char* luaClass);

}  // namespace gx::lua_manual

// Patches the class tables; returns 0, and does nothing for a null state.
int register_all_gx_manual(lua_State* L);
// Creates (or reuses) "cc.utils" in the table on top of the stack's "cc" and sets
// "captureScreen" and "findChildren" in it; returns 0, and does nothing for a null state.
int register_all_gx_module_manual(lua_State* L);
