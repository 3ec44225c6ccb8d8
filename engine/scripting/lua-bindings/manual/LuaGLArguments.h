// What the hand-written GL bindings share: how one Lua argument is checked and converted,
// the errors they raise and the table reads that fill temporary arrays.
//
// Every such function is registered (by its library row of the binding tables) as a closure
// whose upvalue 1 is the name its errors carry (the GL function it calls, "drawPoint",
// "setShaderProgram" ...).
// Argument checks follow tolua++: the first argument that fails raises tolua's argument
// error "#ferror in function '<name>'.", which makes tolua name the argument and the type it
// expected. Size checks raise "error in function '<name>': <what is wrong>".
//
// Errors leave the function through Lua's error mechanism; the raising helpers hold nothing
// that needs destruction, so callers raise before they allocate.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "base/Types.h"
#include "host/GLES.h"
#include "math/NumberCasts.h"
#include "math/Vec2.h"

namespace gx {
class PointArray;
}

namespace gx::lua_gl {

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------

// A Lua number truncated toward zero into an integer type, saturating at its ends (NaN is 0).
template <class Integer>
Integer saturate(double number) {
  return gx::saturatingCast<Integer>(number);
}

// The low bits of a number truncated to a 64-bit integer: how byte and index entries narrow.
template <class Narrow>
Narrow lowBits(double number) {
  return static_cast<Narrow>(saturate<int64_t>(number));
}

// ---------------------------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------------------------

// The name in the running function's errors (its upvalue 1).
const char* functionName(lua_State* L);
// tolua's argument error for the running function (does not return).
[[noreturn]] void raiseArgumentError(lua_State* L, tolua_Error* err);
// tolua's argument error for argument `index`, which should have been `expected`.
[[noreturn]] void raiseArgumentError(lua_State* L, int index, const char* expected);
// The formatted text as a Lua error (does not return).
[[noreturn]] void raiseMessage(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "error in function '<name>': " followed by the formatted text (does not return).
[[noreturn]] void raiseError(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---------------------------------------------------------------------------------------------
// Argument kinds: check(L, index, err) as tolua checks, read(L, index) the converted value
// ---------------------------------------------------------------------------------------------

// "u": an unsigned 32-bit integer (names, enumerants, masks).
struct U {
  static bool check(lua_State* L, int i, tolua_Error* err) { return tolua_isnumber(L, i, 0, err) != 0; }
  static GLuint read(lua_State* L, int i) { return saturate<GLuint>(tolua_tonumber(L, i, 0)); }
};
// "i": a signed 32-bit integer.
struct I {
  static bool check(lua_State* L, int i, tolua_Error* err) { return tolua_isnumber(L, i, 0, err) != 0; }
  static GLint read(lua_State* L, int i) { return saturate<GLint>(tolua_tonumber(L, i, 0)); }
};
// "f": a float.
struct F {
  static bool check(lua_State* L, int i, tolua_Error* err) { return tolua_isnumber(L, i, 0, err) != 0; }
  static GLfloat read(lua_State* L, int i) { return static_cast<GLfloat>(tolua_tonumber(L, i, 0)); }
};
// An optional float that defaults to 1.
struct OptionalF {
  static bool check(lua_State* L, int i, tolua_Error* err) { return tolua_isnumber(L, i, 1, err) != 0; }
  static GLfloat read(lua_State* L, int i) { return static_cast<GLfloat>(tolua_tonumber(L, i, 1)); }
};
// "z": a number taken as a GL boolean (zero false).
struct Z {
  static bool check(lua_State* L, int i, tolua_Error* err) { return tolua_isnumber(L, i, 0, err) != 0; }
  static GLboolean read(lua_State* L, int i) {
    return saturate<int64_t>(tolua_tonumber(L, i, 0)) != 0 ? GL_TRUE : GL_FALSE;
  }
};
// "b": a Lua boolean.
struct B {
  static bool check(lua_State* L, int i, tolua_Error* err) { return tolua_isboolean(L, i, 0, err) != 0; }
  static GLboolean read(lua_State* L, int i) { return lua_toboolean(L, i) ? GL_TRUE : GL_FALSE; }
};
// "s": a string.
struct S {
  static bool check(lua_State* L, int i, tolua_Error* err) { return tolua_isstring(L, i, 0, err) != 0; }
  static const char* read(lua_State* L, int i) { return lua_tostring(L, i); }
};
// "t": a table; its index is what the function reads.
struct T {
  static bool check(lua_State* L, int i, tolua_Error* err) { return tolua_istable(L, i, 0, err) != 0; }
  static int read(lua_State*, int i) { return i; }
};
// A table that may be absent.
struct OptionalT {
  static bool check(lua_State* L, int i, tolua_Error* err) { return tolua_istable(L, i, 1, err) != 0; }
  static int read(lua_State*, int i) { return i; }
};

namespace detail {
template <class... Kinds, size_t... Index>
bool argumentsValid(lua_State* L, tolua_Error* err, std::index_sequence<Index...>) {
  return (Kinds::check(L, static_cast<int>(Index) + 1, err) && ...) &&
         tolua_isnoobj(L, static_cast<int>(sizeof...(Kinds)) + 1, err) != 0;
}
}  // namespace detail

// Checks arguments 1.. against the kinds and that nothing follows them; raises the
// function's argument error at the first that fails.
template <class... Kinds>
void checkArguments(lua_State* L) {
  tolua_Error err;
  if (!detail::argumentsValid<Kinds...>(L, &err, std::index_sequence_for<Kinds...>{})) {
    raiseArgumentError(L, &err);
  }
}

// ---------------------------------------------------------------------------------------------
// Counts and arrays
// ---------------------------------------------------------------------------------------------

// Argument `index` as a count: a number truncated toward zero and saturated at `high`;
// raises "argument #<index> (<what>) is negative" below zero.
int64_t readCount(lua_State* L, int index, const char* what,
                  int64_t high = std::numeric_limits<int32_t>::max());

// Raises "<what> holds <available> <unit>, GL <verb> <needed>" when available < needed.
void requireCapacity(lua_State* L, const char* what, int64_t available, int64_t needed, const char* unit,
                     const char* verb);

// `count` zero-filled elements; raises "not enough memory" when they cannot be had.
template <class Element>
std::vector<Element> allocateArray(lua_State* L, size_t count) {
  std::vector<Element> values;
  bool allocated = true;
  try {
    values.resize(count);
  } catch (const std::exception&) {
    allocated = false;
  }
  if (!allocated) raiseError(L, "not enough memory for %zu entries", count);
  return values;
}

// Entries 1..count of the table at `table`, each read with tolua's field read (a missing
// entry reads as 0) and converted by `convert`.
template <class Element, class Convert>
std::vector<Element> readArray(lua_State* L, int table, size_t count, Convert convert) {
  std::vector<Element> values = allocateArray<Element>(L, count);
  for (size_t i = 0; i < count; ++i) {
    values[i] = convert(tolua_tofieldnumber(L, table, static_cast<int>(i + 1), 0));
  }
  return values;
}

inline std::vector<GLfloat> readFloats(lua_State* L, int table, size_t count) {
  return readArray<GLfloat>(L, table, count, [](double v) { return static_cast<GLfloat>(v); });
}
inline std::vector<GLint> readInts(lua_State* L, int table, size_t count) {
  return readArray<GLint>(L, table, count, [](double v) { return saturate<GLint>(v); });
}

// Pushes a new array of the values (keys 1..count).
template <class Element>
void pushArray(lua_State* L, const Element* values, size_t count) {
  lua_createtable(L, static_cast<int>(count), 0);
  for (size_t i = 0; i < count; ++i) {
    lua_pushnumber(L, static_cast<lua_Number>(values[i]));
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

// Point lists: Lua arrays of {x, y} tables.
// Whether entries 1..count of the list at `list` are all tables; asked before an array of
// points is allocated, so a count larger than the list allocates nothing.
bool entriesAreTables(lua_State* L, int list, int64_t count);
// Entries 1..count of the list as points (the entries must be tables).
std::vector<Vec2> readPoints(lua_State* L, int list, int64_t count);
// The whole list as a new autoreleased point array; null when an entry is no table or the
// array cannot be made.
PointArray* readPointArray(lua_State* L, int list);

}  // namespace gx::lua_gl
