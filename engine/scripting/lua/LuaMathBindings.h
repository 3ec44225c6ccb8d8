// Matrix and vector operations for scripts, which hold matrices as arrays of 16 numbers
// (storage order) and vectors and quaternions as tables with x, y, z (, w). Five globals:
// mat4_getInversed(m), mat4_transformVector(m, x, y, z, w, dst3) or (m, v4, dst4),
// mat4_decompose(m, scale, rotation, translation) (a non-nil placeholder asks for that
// component), mat4_multiply(a, b) and vec3_cross(a, b [, dst]). Results are new tables; an
// argument that does not convert, or a count that fits no form, returns nothing.
#pragma once

#include <lua.hpp>

// Installs the five functions as globals (generated from the binding tables); returns 1, and
// does nothing for a null state.
int register_all_gx_math_manual(lua_State* L);
