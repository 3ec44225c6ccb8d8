/*
 * Matrix and vector operations for scripts, working on plain Lua values instead of engine objects.
 * Each function converts its arguments into local engine values, runs the engine's math on those
 * and pushes the outcome as a new Lua value, so a result reaches the script only as a return value
 * and never through an argument. A wrong argument count, where it is checked, or a failed
 * conversion returns no values and raises no error here. The functions are local to this
 * translation unit, so the include at the end has to follow them.
 */
#include "scripting/lua/LuaMathBindings.h"

#include <cfloat>

#include "scripting/lua/LuaBasicConversions.h"

namespace {

// An argument read as a number (0 when absent or not a number), kept inside the float range.
float numberArgument(lua_State* L, int index) {
  const double number = lua_tonumber(L, index);
  // Clamped before the cast, because converting a double beyond the float range is undefined: 1e39
  // becomes FLT_MAX. NaN fails both comparisons and passes through.
  if (number > FLT_MAX) return FLT_MAX;
  if (number < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(number);
}

int lua_gx_mat4_getInversed(lua_State* L) {
  gx::Mat4 matrix;
  if (lua_gettop(L) != 1 || !luaval_to_mat4(L, 1, &matrix, "")) return 0;
  mat4_to_luaval(L, matrix.getInversed());
  return 1;
}

int lua_gx_mat4_transformVector(lua_State* L) {
  gx::Mat4 matrix;
  const int argc = lua_gettop(L);
  // Six arguments mean matrix, x, y, z, w and a vec3; three mean matrix, vec4 and a vec4.
  if ((argc != 6 && argc != 3) || !luaval_to_mat4(L, 1, &matrix, "")) return 0;
  if (argc == 6) {
    gx::Vec3 selector;  // only chooses the form
    if (!luaval_to_vec3(L, 6, &selector, "")) return 0;
    gx::Vec3 result;
    matrix.transformVector(numberArgument(L, 2), numberArgument(L, 3), numberArgument(L, 4),
                           numberArgument(L, 5), &result);
    vec3_to_luaval(L, result);
    return 1;
  }
  gx::Vec4 vector;
  gx::Vec4 selector;
  if (!luaval_to_vec4(L, 2, &vector, "") || !luaval_to_vec4(L, 3, &selector, "")) return 0;
  gx::Vec4 result;
  matrix.transformVector(vector, &result);
  vec4_to_luaval(L, result);
  return 1;
}

int lua_gx_mat4_decompose(lua_State* L) {
  gx::Mat4 matrix;
  if (!luaval_to_mat4(L, 1, &matrix, "")) return 0;
  // Only nil or a missing argument leaves a part out; false counts as wanted and must then convert
  // like a placeholder. With (m, nil, q) the result table holds just "rotation".
  const bool wantScale = !lua_isnoneornil(L, 2);
  const bool wantRotation = !lua_isnoneornil(L, 3);
  const bool wantTranslation = !lua_isnoneornil(L, 4);
  if (!wantScale && !wantRotation && !wantTranslation) return 0;
  // The placeholders must have the right shape, although their values are not used.
  gx::Vec3 scale;
  gx::Quaternion rotation;
  gx::Vec3 translation;
  if ((wantScale && !luaval_to_vec3(L, 2, &scale, "")) ||
      (wantRotation && !luaval_to_quaternion(L, 3, &rotation, "")) ||
      (wantTranslation && !luaval_to_vec3(L, 4, &translation, ""))) {
    return 0;
  }
  matrix.decompose(wantScale ? &scale : nullptr, wantRotation ? &rotation : nullptr,
                   wantTranslation ? &translation : nullptr);
  lua_newtable(L);
  if (wantScale) {
    vec3_to_luaval(L, scale);
    lua_setfield(L, -2, "scale");
  }
  if (wantRotation) {
    quaternion_to_luaval(L, rotation);
    lua_setfield(L, -2, "rotation");
  }
  if (wantTranslation) {
    vec3_to_luaval(L, translation);
    lua_setfield(L, -2, "translation");
  }
  return 1;
}

int lua_gx_mat4_multiply(lua_State* L) {
  gx::Mat4 left;
  gx::Mat4 right;
  if (lua_gettop(L) != 2 || !luaval_to_mat4(L, 1, &left, "") || !luaval_to_mat4(L, 2, &right, "")) return 0;
  // The product replaces the local left operand, so the operand order matters and the script's own
  // matrix stays unchanged.
  left.multiply(right);
  mat4_to_luaval(L, left);
  return 1;
}

int lua_gx_vec3_cross(lua_State* L) {
  const int argc = lua_gettop(L);
  gx::Vec3 a;
  gx::Vec3 b;
  if ((argc != 2 && argc != 3) || !luaval_to_vec3(L, 1, &a, "") || !luaval_to_vec3(L, 2, &b, "")) return 0;
  // The third vector only has to convert; the cross product is returned, not written back into it.
  if (argc == 3) {
    gx::Vec3 result;
    if (!luaval_to_vec3(L, 3, &result, "")) return 0;
    gx::Vec3::cross(a, b, &result);
    vec3_to_luaval(L, result);
    return 1;
  }
  a.cross(b);
  vec3_to_luaval(L, a);
  return 1;
}

}  // namespace

#include "lua-libraries/LuaMathBindings.inc"
