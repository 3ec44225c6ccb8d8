// The hottest setters and getters of the scene graph, reachable from LuaJIT's compiled code.
//
// A script that moves tens of thousands of sprites a frame spends most of its time crossing
// into the generated wrappers through the classic C API, which the JIT compiler cannot follow.
// A binding table marks the few members worth it (`fast`); the class's method then becomes a
// small Lua function that the compiler traces: when the call is the ordinary one (a live
// object of a class marked `fast_receiver` whose userdata is of the object's kind, see
// ToluaObjectBox; numbers at the wrapper's usual count) it calls the
// engine through LuaJIT's FFI; for anything else it hands the call on, unchanged, to the
// wrapper it replaced, which raises the very errors it always has. The results are the
// wrapper's: a setter gives back its receiver, a getter the number.
//
// Only classes whose overrides of the marked members never call back into Lua may be fast
// receivers: an FFI call must not re-enter the Lua state.
#pragma once

#include <lua.hpp>

#include "scripting/lua/LuaBasicConversions.h"

namespace gx::lua {

// The shapes of call that have a fast path; the values are the route maker's.
enum class FastShape {
  SetTwoNumbers = 1,  // setPosition(x, y)
  SetNumber = 2,      // setRotation(r)
  GetNumber = 3,      // getRotation()
};

// A member of a class with a fast path: its script name, its shape and the engine entry of
// the shape's C signature, which takes the object's address as its userdata carries it.
struct FastCall {
  const char* name;
  FastShape shape;
  void* entry;
};

template <class T, void (T::*Method)(float, float)>
void fastSetTwoNumbers(void* address, float first, float second) {
  (gx::lua_detail::objectOfKnownClass<T>(address)->*Method)(first, second);
}

template <class T, void (T::*Method)(float)>
void fastSetNumber(void* address, float value) {
  (gx::lua_detail::objectOfKnownClass<T>(address)->*Method)(value);
}

template <class T, float (T::*Method)() const>
float fastGetNumber(void* address) {
  return (gx::lua_detail::objectOfKnownClass<T>(address)->*Method)();
}

template <class F>
void* fastEntry(F* function) {
  return reinterpret_cast<void*>(function);
}

// Replaces each of `calls` (ending in a null name) in the class metatable of `luaType` by its
// route over the function registered there now. Without LuaJIT's FFI nothing changes.
void routeFastCalls(lua_State* L, const char* luaType, const FastCall* calls);

// Lets objects whose class is exactly `luaType` take the fast paths.
void addFastReceiver(lua_State* L, const char* luaType);

}  // namespace gx::lua
