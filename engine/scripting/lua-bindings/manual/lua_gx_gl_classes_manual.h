// Hand-written methods of core classes whose engine calls take plain arrays with a count,
// pairs of GL enumerants or raw pointers: the polygon, point and spline methods of
// "cc.DrawNode", program creation from files, the program name, uniform setters from Lua
// arrays and the uniform and attribute look-ups of "cc.GLProgram", "setVertexAttribPointer"
// of "cc.GLProgramState", "setTexParameters" of "cc.Texture2D", and the two-number form of
// "setBlendFunc" for eight classes (other forms go to the generated method it replaces).
//
// They are written into the class tables after the generated registrations; a class whose
// table is not registered (yet) is skipped.
#pragma once

#include <cstddef>

#include <lua.hpp>

#include "scripting/lua-bindings/manual/ManualPatches.h"

namespace gx::lua_gl {

// The rows, in the order they are applied.
extern const ManualPatch kGLClassPatches[];
extern const size_t kGLClassPatchCount;

}  // namespace gx::lua_gl

// Applies the rows; returns 0, and does nothing for a null state.
int register_gl_classes_manual(lua_State* L);
