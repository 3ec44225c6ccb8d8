// The hottest setters and getters of the scene graph, reachable from LuaJIT's compiled code.
//
// A script that moves tens of thousands of sprites a frame spends most of its time crossing
// into the generated wrappers through the classic C API, which the JIT compiler cannot follow.
// A binding table marks the few members worth it (`fast`); the class registers under such a
// member's name, in place of its generated wrapper, a small Lua function that the compiler
// traces: when the call is the ordinary one (a live object of a class marked `fast_receiver`
// whose userdata is of the object's kind, see ToluaObjectBox; numbers at the wrapper's usual
// count) it calls the engine through LuaJIT's FFI; for anything else it hands the call on,
// unchanged, to the wrapper, which raises the very errors it always has. The results are the
// wrapper's: a setter gives back its receiver, a getter the number.
//
// Only classes whose overrides of the marked members never call back into Lua may be fast
// receivers: an FFI call must not re-enter the Lua state.
#pragma once

#include <limits>

#include <lua.hpp>

#include "scripting/lua/LuaBasicConversions.h"

namespace gx::lua {

// The shapes of call that have a fast path; the values are the route maker's.
enum class FastShape {
  SetTwoNumbers = 1,  // setPosition(x, y)
  SetNumber = 2,      // setRotation(r)
  GetNumber = 3,      // getRotation()
};

// A member of a class with a fast path: its script name, its generated wrapper (which takes
// every call the route does not), its shape and the engine entry of the shape's C signature,
// which takes the object's address as its userdata carries it.
struct FastCall {
  const char* name;
  lua_CFunction wrapper;
  FastShape shape;
  void* entry;
};

// The engine entries of the shapes. `box` is the block of the receiver's userdata; a call the
// entry cannot make (a destroyed object, or one whose userdata is not of its kind) is left to
// the wrapper: the setters then answer false, the getter NaN.
inline bool fastReceiverLive(const ToluaObjectBox* box) {
  return box->object != nullptr && box->kind == box->metatable;
}

template <class T, void (T::*Method)(float, float)>
bool fastSetTwoNumbers(ToluaObjectBox* box, float first, float second) {
  if (!fastReceiverLive(box)) return false;
  (gx::lua_detail::objectOfKnownClass<T>(box->object)->*Method)(first, second);
  return true;
}

template <class T, void (T::*Method)(float)>
bool fastSetNumber(ToluaObjectBox* box, float value) {
  if (!fastReceiverLive(box)) return false;
  (gx::lua_detail::objectOfKnownClass<T>(box->object)->*Method)(value);
  return true;
}

template <class T, float (T::*Method)() const>
double fastGetNumber(ToluaObjectBox* box) {
  if (!fastReceiverLive(box)) return std::numeric_limits<double>::quiet_NaN();
  return (gx::lua_detail::objectOfKnownClass<T>(box->object)->*Method)();
}

template <class F>
void* fastEntry(F* function) {
  return reinterpret_cast<void*>(function);
}

// Pushes what the class metatable at `metatable` holds under `call`'s name from its
// registration on: the route over the wrapper, or the wrapper itself while LuaJIT's compiler
// is off (jit.on() and jit.off() swap them) or when there is no FFI.
void pushFastCall(lua_State* L, int metatable, const FastCall& call);

// Lets objects whose class is exactly `luaType` take the fast paths (registerClass calls it for
// a class marked `fast_receiver`).
void addFastReceiver(lua_State* L, const char* luaType);

}  // namespace gx::lua
