/*
 * Checks the arguments of Lua binding calls and raises the Lua errors for bad ones. The require
 * functions return the argument count when it is accepted and otherwise end in
 * raiseWrongCountWorded, which formats the message and leaves through Lua's error mechanism. Since
 * that exit may be a longjmp that skips C++ destructors, messages are built in plain stack arrays,
 * and callers should hold nothing that needs cleanup when they call a raise function.
 */
#include "scripting/lua-bindings/LuaBindingErrors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tolua++.h"

namespace gx::lua {

void raiseWrongCountWorded(lua_State* L, const char* format, const char* display, int given, int expected,
                           ErrorPosition position) {
  char message[320];
  // The format must match this choice: a string and two integers with a display name, only the two
  // integers without one.
  if (display != nullptr) {
    std::snprintf(message, sizeof message, format, display, given, expected);
  } else {
    std::snprintf(message, sizeof message, format, given, expected);
  }
  // luaL_error puts the calling script line's position in front where it knows one.
  if (position == ErrorPosition::Caller) luaL_error(L, "%s", message);
  // lua_pushstring copies the text, so the error value outlives this stack array. Raised this way,
  // the message carries no script position.
  lua_pushstring(L, message);
  lua_error(L);
  std::abort();  // neither returns
}

void raiseWrongCount(lua_State* L, CountEnding ending, const char* display, int given, int expected,
                     ErrorPosition position) {
  raiseWrongCountWorded(L, wrongCountFormat(ending), display, given, expected, position);
}

int requireArgumentCount(lua_State* L, CountEnding ending, const char* display,
                         std::initializer_list<int> accepted, int expected, ErrorPosition position) {
  const int given = argumentCount(L);
  // Only the accepted list decides whether the call passes; expected is merely the number quoted
  // in the message, so the two can differ when several counts are allowed.
  if (std::find(accepted.begin(), accepted.end(), given) == accepted.end()) {
    raiseWrongCount(L, ending, display, given, expected, position);
  }
  return given;
}

int requireWordedCount(lua_State* L, const char* format, const char* display, int accepted, int expected,
                       ErrorPosition position) {
  // The braces make a one-element list, which selects the overload below instead of calling this
  // one again.
  return requireWordedCount(L, format, display, {accepted}, expected, position);
}

int requireWordedCount(lua_State* L, const char* format, const char* display,
                       std::initializer_list<int> accepted, int expected, ErrorPosition position) {
  const int given = argumentCount(L);
  if (std::find(accepted.begin(), accepted.end(), given) == accepted.end()) {
    raiseWrongCountWorded(L, format, display, given, expected, position);
  }
  return given;
}

bool isFreedObject(lua_State* L, int index) {
  // A userdata of another kind (a proxy, a file) may be smaller than an address: only one whose
  // metatable is a class the binding runtime registered (recorded under its name) is read.
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*)) return false;
  // On 0 nothing was pushed, so this return leaves the stack balanced. Otherwise the raw lookup
  // replaces the metatable with its registry entry and the pop removes that, so a negative index
  // again names the same value when the userdata is read.
  if (lua_getmetatable(L, index) == 0) return false;
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool registered = lua_type(L, -1) == LUA_TSTRING;
  lua_pop(L, 1);
  return registered && *static_cast<void**>(lua_touserdata(L, index)) == nullptr;
}

void raiseFreedArgument(lua_State* L, const char* display, int argument, ErrorPosition position) {
  char message[320];
  std::snprintf(message, sizeof message, "%s: argument %d is an object that was freed", display, argument);
  if (position == ErrorPosition::Caller) luaL_error(L, "%s", message);
  lua_pushstring(L, message);
  lua_error(L);
  std::abort();  // neither returns
}

void raiseInvalidArguments(lua_State* L, const char* wrapper) {
  char message[256];
  std::snprintf(message, sizeof message, "invalid arguments in function '%s'", wrapper);
  // tolua_error consults its third argument only for messages starting with '#', so null is fine
  // here.
  tolua_error(L, message, nullptr);
  std::abort();  // tolua_error does not return
}

}  // namespace gx::lua
