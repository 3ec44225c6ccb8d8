// Hand-written entries written into class tables after the generated registrations: each
// row names the class by its full Lua name (its key in the Lua registry), the entry and the
// function. A row whose class was never registered is skipped, so a table of rows may name
// classes whose bindings come with a later module.
//
// Each function is set as a closure with three upvalues: 1 the entry's name (the name its
// argument errors carry, see LuaGLArguments.h), 2 the class's Lua name, 3 the value the entry
// held before (the generated method it replaces, nil when there was none), so that a
// replacing form can hand the calls it does not take to the method it replaced.
#pragma once

#include <cstddef>

#include <lua.hpp>

namespace gx::lua_gl {

struct ManualPatch {
  const char* luaClass;  // "cc.GLProgram"
  const char* name;      // the Lua name of the entry
  lua_CFunction function;
};

// Writes the rows in order, with raw sets; leaves the Lua stack as it found it.
void applyManualPatches(lua_State* L, const ManualPatch* rows, size_t count);
template <size_t N>
void applyManualPatches(lua_State* L, const ManualPatch (&rows)[N]) {
  applyManualPatches(L, rows, N);
}

// Upvalues of a patched function.
inline int patchNameIndex() {
  return lua_upvalueindex(1);
}
inline int patchClassIndex() {
  return lua_upvalueindex(2);
}
inline int patchReplacedIndex() {
  return lua_upvalueindex(3);
}

}  // namespace gx::lua_gl
