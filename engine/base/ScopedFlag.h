// A flag that says "this is running" (a frame, the scheduler's walk of its callbacks, a draw,
// an armature handing out its events) held for exactly the length of a scope, and a depth
// counted the same way. What runs inside may call a script; set and cleared by hand, a flag
// that an early way out (an exception, an error unwinding through) left set would refuse
// every later run. These put back what they found on every way out.
#pragma once

namespace gx {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag, bool value = true) : _flag(flag), _previous(flag) { _flag = value; }
  ~ScopedFlag() { _flag = _previous; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& _flag;     // owned by the object whose run it marks
  bool _previous;  // what it held before the scope
};

class ScopedDepth {
 public:
  explicit ScopedDepth(int& depth) : _depth(depth) { ++_depth; }
  ~ScopedDepth() { --_depth; }
  ScopedDepth(const ScopedDepth&) = delete;
  ScopedDepth& operator=(const ScopedDepth&) = delete;

 private:
  int& _depth;  // owned by the code whose nesting it counts
};

}  // namespace gx
