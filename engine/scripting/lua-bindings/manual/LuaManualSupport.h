// What the hand-written core bindings share: the argument count they check, their
// wrong-count errors, the receiver read, the script function ids they store and release,
// and a one-shot handle that calls a function id once and releases it, also when the engine
// drops the callback without calling it.
//
// Every binding counts the arguments after `self` (the stack size minus one) and reports a
// wrong count naming the Lua method, the count given and the count expected, through the
// one error module of the bindings; the endings of the text differ between families, so each
// is a constant below. An entry of one count checks it with requireArgumentCount; one of
// several counts calls lua::bind with a form per count (manualEntry), so no entry counts its
// arguments itself.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include <lua.hpp>

#include "scripting/lua-bindings/LuaBindingErrors.h"
#include "scripting/lua-bindings/LuaBindingTemplates.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace gx {
class LuaStack;
}

namespace gx::lua_manual {

// The wrong-count endings of the hand-written families (the texts are LuaBindingErrors.h's).
// A line feed:
constexpr lua::CountEnding kWrongCount = lua::CountEnding::LineFeed;
// A blank, then a line feed:
constexpr lua::CountEnding kWrongCountBlank = lua::CountEnding::BlankLineFeed;
// Nothing:
constexpr lua::CountEnding kWrongCountBare = lua::CountEnding::None;

using lua::raiseWrongCount;
using lua::requireArgumentCount;
// Entries that take more than one count dispatch through lua::bind with a form per count.
using lua::Arg;
using lua::bind;
using lua::manualEntry;
using lua::Pushed;
using lua::Rest;
using lua::Span;

// The receiver at argument 1 as an object of `type`; a value that is not a live object of
// that class raises "invalid 'self' in function '<name>'".
template <class T>
T* self(lua_State* L, const char* type, const char* name) {
  return luaval_to_self<T>(L, 1, type, name);
}

// An object argument of `type` (or a subclass); null for anything else, nil and a dead
// object included.
template <class T>
T* objectArgument(lua_State* L, int index, const char* type) {
  T* object = nullptr;
  if (lua_type(L, index) != LUA_TUSERDATA || !luaval_to_object<T>(L, index, type, &object)) return nullptr;
  return object;
}

// A string argument: a string or a number's text; any other value reads as "".
std::string stringArgument(lua_State* L, int index);

// The function at `index` stored under a new function id; 0 when it is no function.
int storeFunction(lua_State* L, int index);
// Releases a function id through the installed script engine (nothing for 0).
void releaseFunction(int handler);

// The Lua stack of the running script engine; null when there is none.
LuaStack* engineStack();

// Calls the function id as the script engine calls a named event with an empty name and no
// source object, so that it receives one argument, the empty string; `road` names the call in
// the log when it fails. Nothing for 0 or without a script engine.
void sendCommonEvent(int handler, const char* road);

// A function id that is called at most once and released exactly once: after its call, or
// when the last copy of the callback holding it goes without calling it (a request the
// engine dropped). Release happens on the main thread: a handle that dies on another thread
// posts it there.
class OneShotHandler {
 public:
  explicit OneShotHandler(int handler);
  ~OneShotHandler();
  OneShotHandler(const OneShotHandler&) = delete;
  OneShotHandler& operator=(const OneShotHandler&) = delete;

  // The id for a call that is about to happen, which releases the handle's claim: the caller
  // calls the function and then releases the id. 0 when it was taken already.
  int take();

 private:
  int _handler;                 // 0 once taken
  std::thread::id _mainThread;  // the thread the handle was made on, the script thread
};

using OneShotHandlerPtr = std::shared_ptr<OneShotHandler>;

}  // namespace gx::lua_manual
