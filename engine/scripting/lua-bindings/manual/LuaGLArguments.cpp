/*
 * Reads and checks Lua arguments for the GL bindings and raises their errors. The raising
 * functions build the text in fixed buffers on the C stack and then leave through Lua, so code
 * after such a call does not run. Counts are read first, then capacities or list entries are
 * checked, and only then are points copied into C++ memory. Text longer than a buffer is cut.
 */
#include "scripting/lua-bindings/manual/LuaGLArguments.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "2d/ActionCatmullRom.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace gx::lua_gl {

const char* functionName(lua_State* L) {
  const char* name = lua_tostring(L, lua_upvalueindex(1));
  return name != nullptr ? name : "?";
}

void raiseArgumentError(lua_State* L, tolua_Error* err) {
  char message[160];
  std::snprintf(message, sizeof message, "#ferror in function '%s'.", functionName(L));
  tolua_error(L, message, err);
  std::abort();  // tolua_error does not return
}

void raiseArgumentError(lua_State* L, int index, const char* expected) {
  tolua_Error err{};
  err.index = index;
  // With array at 0, tolua reports the argument itself rather than the elements of an array.
  err.array = 0;
  err.type = expected;
  raiseArgumentError(L, &err);
}

namespace {

// Formats the message into a buffer and ends the caller's va_list before raising: lua_error
// does not return, so nothing after it could end it.
[[noreturn]] void raiseText(lua_State* L, const char* message) {
  lua_pushstring(L, message);
  lua_error(L);
  std::abort();  // lua_error does not return
}

}  // namespace

void raiseMessage(lua_State* L, const char* format, ...) {
  char message[320];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  raiseText(L, message);
}

void raiseError(lua_State* L, const char* format, ...) {
  char prefixed[320];
  // Works in two passes: this one puts the prefix before the caller's format and leaves its
  // specifiers in place, and vsnprintf below fills them in.
  std::snprintf(prefixed, sizeof prefixed, "error in function '%s': %s", functionName(L), format);
  char message[320];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, prefixed, arguments);
  va_end(arguments);
  raiseText(L, message);
}

int64_t readCount(lua_State* L, int index, const char* what, int64_t high) {
  const double number = tolua_tonumber(L, index, 0);
  // The sign is tested before truncation, so -0.5 raises instead of becoming 0. A count of 2.9
  // gives 2, and one above `high` gives `high`.
  if (number < 0) raiseError(L, "argument #%d (%s) is negative", index, what);
  const int64_t count = saturate<int64_t>(number);
  return count < high ? count : high;
}

void requireCapacity(lua_State* L, const char* what, int64_t available, int64_t needed, const char* unit,
                     const char* verb) {
  if (available >= needed) return;
  raiseError(L, "%s holds %lld %s, GL %s %lld", what, static_cast<long long>(available), unit, verb,
             static_cast<long long>(needed));
}

// Stops at the first entry that is no table, so a count far beyond the list's end costs only one
// read past its last entry. A count of 0 gives true.
bool entriesAreTables(lua_State* L, int list, int64_t count) {
  for (int64_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, list, static_cast<int>(i));
    const bool isTable = lua_istable(L, -1);
    // Popping in each round keeps the Lua stack from growing with the list.
    lua_pop(L, 1);
    if (!isTable) return false;
  }
  return true;
}

std::vector<Vec2> readPoints(lua_State* L, int list, int64_t count) {
  std::vector<Vec2> points = allocateArray<Vec2>(L, static_cast<size_t>(count));
  for (size_t i = 0; i < points.size(); ++i) {
    lua_rawgeti(L, list, static_cast<int>(i + 1));
    luaval_to_vec2(L, -1, &points[i]);
    lua_pop(L, 1);
  }
  return points;
}

PointArray* readPointArray(lua_State* L, int list) {
  Vec2* converted = nullptr;
  int count = 0;
  if (!luaval_to_array_of_vec2(L, list, &converted, &count)) return nullptr;
  PointArray* array = PointArray::create(count);
  // The null test sits in the loop condition so that a failed create still reaches the delete[]
  // and frees the converted points.
  for (int i = 0; array != nullptr && i < count; ++i) array->addControlPoint(converted[i]);
  delete[] converted;
  return array;
}

}  // namespace gx::lua_gl
