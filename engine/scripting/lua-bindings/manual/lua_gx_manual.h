// The hand-written part of module "cc" that is not an entry of a class: the table "cc.utils"
// and the hooks that drop the bindings' own state when an engine object dies; and the entries
// that guard an object's lifetime and the director's against what a script may ask of them.
// The hand-written entries of classes are rows of the binding tables (their `manual` key),
// registered with the generated ones.
#pragma once

#include <lua.hpp>

// Installs the object-death hooks of the hand-written bindings; returns 0, and does nothing
// for a null state.
int register_all_gx_manual(lua_State* L);
// Creates (or reuses) "cc.utils" and sets "captureScreen" and "findChildren" in it (generated
// from the binding tables); returns 1, and does nothing for a null state.
int register_all_gx_module_manual(lua_State* L);

namespace gx::lua_manual {

// cc.Ref:release(): a release of an object whose last release already went to the pool (it
// dies when the frame ends) raises "invalid 'self' in function 'lua_gx_Ref_release'", as a
// release of a freed object always did, instead of making the pool free it twice.
int lua_gx_Ref_release(lua_State* L);
// cc.Director:restart(): refused, logged. A restart stops every schedule and listener and
// frees the scenes, and no script engine runs the game's start again, so the game would stop
// for good; a script that wants a fresh start replaces its scene.
int lua_gx_Director_restart(lua_State* L);

}  // namespace gx::lua_manual
