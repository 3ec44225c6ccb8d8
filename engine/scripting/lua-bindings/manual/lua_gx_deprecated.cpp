#include "scripting/lua-bindings/manual/lua_gx_deprecated.h"

#include <utility>

#include "base/Console.h"
#include "base/Director.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "math/Vec2.h"

namespace gx::lua_deprecated {

const char kRefType[] = "cc.Ref";

namespace {

using lua_gl::checkArguments;
using lua_gl::F;

constexpr char kCCPoint[] = "CCPoint";
constexpr char kCCRect[] = "CCRect";
constexpr char kCCSize[] = "CCSize";

// ---------------------------------------------------------------------------------------------
// CCPoint, CCRect, CCSize: constructors of the plain tables, through the engine's float types
// ---------------------------------------------------------------------------------------------

float number(lua_State* L, int i) {
  return static_cast<float>(tolua_tonumber(L, i, 0));
}

void pushPoint(lua_State* L, bool given) {
  vec2_to_luaval(L, given ? Vec2(number(L, 2), number(L, 3)) : Vec2::ZERO);
}

void pushRect(lua_State* L, bool given) {
  rect_to_luaval(L, given ? Rect(number(L, 2), number(L, 3), number(L, 4), number(L, 5)) : Rect::ZERO);
}

void pushSize(lua_State* L, bool given) {
  size_to_luaval(L, given ? Size(number(L, 2), number(L, 3)) : Size::ZERO);
}

// "new", "new_local" and ".call": the form with all numbers, else the form without any,
// whose check raises the error of a call that matches neither.
template <const char* Name, void (*Push)(lua_State*, bool), class... Numbers>
int construct(lua_State* L) {
  if (argumentsMatch<ClassTable<Name>, Numbers...>(L)) {
    Push(L, true);
    return 1;
  }
  checkArguments<ClassTable<Name>>(L);
  Push(L, false);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Matrix-stack globals, on the director's deprecated current stack
// ---------------------------------------------------------------------------------------------

int kmGLPushMatrixBinding(lua_State* L) {
  checkArguments<>(L);
  kmGLPushMatrix();
  return 0;
}

int kmGLTranslatefBinding(lua_State* L) {
  checkArguments<F, F, F>(L);
  kmGLTranslatef(F::read(L, 1), F::read(L, 2), F::read(L, 3));
  return 0;
}

int kmGLPopMatrixBinding(lua_State* L) {
  checkArguments<>(L);
  // The director keeps the bottom matrix of a stack whatever is popped; a script that pops
  // more than it pushed is told so.
  if (Director::getInstance()->getMatrixStackDepth(currentActiveStackType) <= 1) {
    gx::log("kmGLPopMatrix: the matrix stack holds no pushed matrix; nothing popped");
    return 0;
  }
  kmGLPopMatrix();
  return 0;
}

// Entries 1..16 of the table in storage order over the identity; any entry that is no number
// refuses the whole table before anything is loaded.
int kmGLLoadMatrixBinding(lua_State* L) {
  checkArguments<lua_gl::T>(L);
  Mat4 matrix = Mat4::IDENTITY;
  const size_t length = lua_objlen(L, 1);
  for (size_t i = 0; i < length && i < 16; ++i) {
    lua_rawgeti(L, 1, static_cast<int>(i + 1));
    if (!lua_isnumber(L, -1)) lua_gl::raiseArgumentError(L, 1, "table of numbers");
    matrix.m[i] = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  kmGLLoadMatrix(&matrix);
  return 0;
}

}  // namespace

}  // namespace gx::lua_deprecated

#include "lua-libraries/lua_gx_deprecated.inc"
