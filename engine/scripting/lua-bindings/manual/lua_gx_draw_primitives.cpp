/*
 * Lets Lua scripts draw points, lines, rectangles, polygons, circles and curves, and set the draw
 * colour and point size, through DrawPrimitives. Each wrapper first has checkArguments accept the
 * kinds of its arguments, then reads them by position, calls the engine and returns nothing to the
 * script. The check must come first, because the readers do not repeat it. Point lists take two
 * routes: points and polygons come with a count and pass through readCountedList, while the two
 * splines turn a table into a PointArray.
 */
#include "scripting/lua-bindings/manual/lua_gx_draw_primitives.h"

#include <vector>

#include "2d/DrawPrimitives.h"
#include "scripting/lua-bindings/manual/LuaGLArguments.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace gx {

namespace {

using namespace lua_gl;

// Argument kinds beyond the plain GL ones: points and colours are tables of fields.
struct Point : T {
  // Point inherits its argument check and replaces only the reading, so the fields are first
  // looked at here, after the check.
  static Vec2 read(lua_State* L, int i) {
    Vec2 point;
    luaval_to_vec2(L, i, &point);
    return point;
  }
};
struct Color : T {
  static Color4F read(lua_State* L, int i) {
    Color4F color;
    luaval_to_color4f(L, i, &color);
    return color;
  }
};

// A counted list (argument 1, its count at `countIndex`): refused when the count is
// negative or when one of the first `count` entries is no table, before anything is
// allocated.
std::vector<Vec2> readCountedList(lua_State* L, int countIndex) {
  const int64_t count = readCount(L, countIndex, "count");
  // For a table of three points, a count of 2 takes the first two, 0 gives an empty list and 5
  // raises, since entry 4 is no table. Raising before the vector exists matters: a Lua error that
  // leaves by longjmp runs no destructors.
  if (!entriesAreTables(L, 1, count)) raiseArgumentError(L, 1, "table of count points");
  return readPoints(L, 1, count);
}

int drawPoint(lua_State* L) {
  checkArguments<Point>(L);
  DrawPrimitives::drawPoint(Point::read(L, 1));
  return 0;
}

int drawPoints(lua_State* L) {
  checkArguments<T, F>(L);
  const std::vector<Vec2> points = readCountedList(L, 2);
  // An empty vector may have a null data(), so a count of 0 draws nothing instead of calling the
  // engine.
  if (!points.empty()) DrawPrimitives::drawPoints(points.data(), static_cast<unsigned int>(points.size()));
  return 0;
}

int drawLine(lua_State* L) {
  checkArguments<Point, Point>(L);
  DrawPrimitives::drawLine(Point::read(L, 1), Point::read(L, 2));
  return 0;
}

int drawRect(lua_State* L) {
  checkArguments<Point, Point>(L);
  DrawPrimitives::drawRect(Point::read(L, 1), Point::read(L, 2));
  return 0;
}

int drawSolidRect(lua_State* L) {
  checkArguments<Point, Point, Color>(L);
  DrawPrimitives::drawSolidRect(Point::read(L, 1), Point::read(L, 2), Color::read(L, 3));
  return 0;
}

int drawPoly(lua_State* L) {
  checkArguments<T, F, B>(L);
  const std::vector<Vec2> points = readCountedList(L, 2);
  if (!points.empty()) {
    DrawPrimitives::drawPoly(points.data(), static_cast<unsigned int>(points.size()),
                             B::read(L, 3) != GL_FALSE);
  }
  return 0;
}

int drawSolidPoly(lua_State* L) {
  checkArguments<T, F, Color>(L);
  const std::vector<Vec2> points = readCountedList(L, 2);
  if (!points.empty()) {
    DrawPrimitives::drawSolidPoly(points.data(), static_cast<unsigned int>(points.size()), Color::read(L, 3));
  }
  return 0;
}

int drawCircle(lua_State* L) {
  checkArguments<Point, F, F, U, B, OptionalF, OptionalF>(L);
  DrawPrimitives::drawCircle(Point::read(L, 1), F::read(L, 2), F::read(L, 3), U::read(L, 4),
                             B::read(L, 5) != GL_FALSE, OptionalF::read(L, 6), OptionalF::read(L, 7));
  return 0;
}

int drawSolidCircle(lua_State* L) {
  // With no flag at position 5, the optional numbers stand at 5 and 6, not at 6 and 7 as in
  // drawCircle; kinds and read positions must change together.
  checkArguments<Point, F, F, U, OptionalF, OptionalF>(L);
  DrawPrimitives::drawSolidCircle(Point::read(L, 1), F::read(L, 2), F::read(L, 3), U::read(L, 4),
                                  OptionalF::read(L, 5), OptionalF::read(L, 6));
  return 0;
}

int drawQuadBezier(lua_State* L) {
  checkArguments<Point, Point, Point, U>(L);
  DrawPrimitives::drawQuadBezier(Point::read(L, 1), Point::read(L, 2), Point::read(L, 3), U::read(L, 4));
  return 0;
}

int drawCubicBezier(lua_State* L) {
  checkArguments<Point, Point, Point, Point, U>(L);
  DrawPrimitives::drawCubicBezier(Point::read(L, 1), Point::read(L, 2), Point::read(L, 3), Point::read(L, 4),
                                  U::read(L, 5));
  return 0;
}

int drawCatmullRom(lua_State* L) {
  checkArguments<T, U>(L);
  // A null PointArray ends the call quietly: nothing is drawn and no error is raised here.
  if (PointArray* points = readPointArray(L, 1)) DrawPrimitives::drawCatmullRom(points, U::read(L, 2));
  return 0;
}

int drawCardinalSpline(lua_State* L) {
  checkArguments<T, F, U>(L);
  if (PointArray* points = readPointArray(L, 1)) {
    DrawPrimitives::drawCardinalSpline(points, F::read(L, 2), U::read(L, 3));
  }
  return 0;
}

// Each channel is the low 8 bits of the truncated number (256 is 0).
int drawColor4B(lua_State* L) {
  checkArguments<F, F, F, F>(L);
  // Channels wrap instead of clamping: 300.7 truncates to 300 and gives 44 (300 - 256).
  DrawPrimitives::setDrawColor4B(
      lowBits<uint8_t>(tolua_tonumber(L, 1, 0)), lowBits<uint8_t>(tolua_tonumber(L, 2, 0)),
      lowBits<uint8_t>(tolua_tonumber(L, 3, 0)), lowBits<uint8_t>(tolua_tonumber(L, 4, 0)));
  return 0;
}

int drawColor4F(lua_State* L) {
  checkArguments<F, F, F, F>(L);
  DrawPrimitives::setDrawColor4F(F::read(L, 1), F::read(L, 2), F::read(L, 3), F::read(L, 4));
  return 0;
}

int setPointSize(lua_State* L) {
  checkArguments<F>(L);
  DrawPrimitives::setPointSize(F::read(L, 1));
  return 0;
}

}  // namespace

}  // namespace gx

#include "lua-libraries/lua_gx_draw_primitives.inc"
