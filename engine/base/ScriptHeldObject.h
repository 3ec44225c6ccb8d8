// The base of engine objects that scripts hold as plain userdata: objects that are not
// reference counted and whose life the engine decides alone (a physics world dies with its
// scene, a joint when it is removed, a solve record when its callback returns, the simple
// audio front at its end). A script may keep the userdata longer than the object lives; the
// destructor tells the installed script engine, as Ref's destructor does, and the script host
// empties every userdata that points at the object, so a later call through it is refused
// with an error instead of reaching freed memory.
//
// The script host marks the object when it first pushes it; an object no script has seen
// skips the script engine entirely, so the base costs a flag and a test.
#pragma once

namespace gx {

class ScriptHeldObject {
 public:
  // A copy is a new object that no script has seen.
  ScriptHeldObject(const ScriptHeldObject& /*other*/) {}
  ScriptHeldObject& operator=(const ScriptHeldObject& /*other*/) { return *this; }

  // Whether a script was handed this object (written by the script host on the first push).
  bool _heldByScript = false;

 protected:
  ScriptHeldObject() = default;
  // Not virtual: the object is deleted through its own class, never through this base.
  ~ScriptHeldObject();
};

}  // namespace gx
