// The errors every Lua binding raises, generated or hand-written, in one place: how the
// arguments are counted and the exact texts of the wrong-count and invalid-arguments errors.
// Scripts and tests compare the texts exactly, so no binding formats them itself.
//
// The wrong-count text is "<name> has wrong number of arguments: <given>, was expecting
// <expected>" followed by an ending that depends on the kind of entry (members and
// constructors end with a blank and a line feed, statics of one engine function with a line
// feed and a blank, overloaded statics with nothing, most hand-written entries with a line
// feed).
#pragma once

#include <initializer_list>

#include <lua.hpp>

namespace gx::lua {

enum class CountEnding {
  BlankLineFeed,  // " \n"
  LineFeed,       // "\n"
  LineFeedBlank,  // "\n "
  None,           // ""
};

// The wrong-count format of an ending: it takes the name, the count given and the count
// expected, in that order.
constexpr const char* wrongCountFormat(CountEnding ending) {
  switch (ending) {
    case CountEnding::BlankLineFeed:
      return "%s has wrong number of arguments: %d, was expecting %d \n";
    case CountEnding::LineFeed:
      return "%s has wrong number of arguments: %d, was expecting %d\n";
    case CountEnding::LineFeedBlank:
      return "%s has wrong number of arguments: %d, was expecting %d\n ";
    case CountEnding::None:
      break;
  }
  return "%s has wrong number of arguments: %d, was expecting %d";
}

// The values after argument 1 (the receiver, or the class table of a static called with a
// colon): the stack height minus one, -1 for a static called with a dot and no arguments.
inline int argumentCount(lua_State* L) {
  return lua_gettop(L) - 1;
}

// Where the script runtime says the error happened: `Caller` lets it put the position of the
// calling script line in front of the text where it knows one (luaL_error), as the generated
// bindings do; `Nowhere` raises the text alone (the GL and older label bindings).
enum class ErrorPosition { Caller, Nowhere };

// Raises the wrong-count error naming `display` (does not return).
[[noreturn]] void raiseWrongCount(lua_State* L, CountEnding ending, const char* display, int given,
                                  int expected, ErrorPosition position = ErrorPosition::Caller);

// A wrong-count error that some hand-written entries word their own way (the format takes
// the name, the count given and the count expected, in that order; a null `display` leaves
// the name out, for texts that name no entry).
[[noreturn]] void raiseWrongCountWorded(lua_State* L, const char* format, const char* display, int given,
                                        int expected, ErrorPosition position = ErrorPosition::Caller);

// The argument count when it is one of `accepted`; otherwise the wrong-count error naming
// `expected`.
int requireArgumentCount(lua_State* L, CountEnding ending, const char* display,
                         std::initializer_list<int> accepted, int expected,
                         ErrorPosition position = ErrorPosition::Caller);

// The argument count when it is `accepted`; otherwise the wrong-count error worded by
// `format` (see raiseWrongCountWorded), naming `expected`.
int requireWordedCount(lua_State* L, const char* format, const char* display, int accepted, int expected,
                       ErrorPosition position = ErrorPosition::Caller);
// The same for an entry that takes one of several counts.
int requireWordedCount(lua_State* L, const char* format, const char* display,
                       std::initializer_list<int> accepted, int expected,
                       ErrorPosition position = ErrorPosition::Caller);

// "invalid arguments in function '<wrapper>'" through tolua's error (does not return).
[[noreturn]] void raiseInvalidArguments(lua_State* L, const char* wrapper);

// Whether the value at `index` is the userdata of an engine object that is gone: a userdata of
// a registered class whose object was destroyed reads as null (its address was emptied).
bool isFreedObject(lua_State* L, int index);

// "<display>: argument <argument> is an object that was freed": the error of a call whose forms
// failed because an object argument is gone, in place of the count or conversion error that
// would name no cause (does not return).
[[noreturn]] void raiseFreedArgument(lua_State* L, const char* display, int argument,
                                     ErrorPosition position = ErrorPosition::Caller);

}  // namespace gx::lua
