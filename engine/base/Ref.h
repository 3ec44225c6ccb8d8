// Ref is the reference-counted root of nearly every engine class. An object is born with
// one reference; `retain` adds one, `release` drops one, and `autorelease` hands the
// caller's reference to the current autorelease pool, which the frame loop clears after
// every frame. So an object made by a `create` function lives to the end of the frame unless
// something retained it.
//
// The last reference let go on the main thread goes through the pool too: the object dies
// when the pool is cleared, after the frame is drawn, never inside the call that let it go.
// A call may still be running on the object (a method that stops the action holding its
// last reference), on its parent (a child holding its parent's last reference), or the frame
// being built may still read it (a node visited, then removed); each of those would otherwise
// read freed memory. Retaining the object again before the clear keeps it. While a pool is
// being cleared the last release deletes at once, so destructors let go of what they own in
// the order they always did; so it does on other threads, and where the end of a service must
// free what it held before it returns (PoolManager::ReleasingAtOnce: the director's end, the
// script engine's, the audio engines'). Script code never runs where frees are immediate: the
// script host enters PoolManager::DeferringReleases around every run of script code, so a
// script handler that a destructor or an end calls defers its last releases again.
//
// The pool may own only references that exist: a release or an autorelease that would leave the
// pool owing more releases than the object has references (a second release of an object whose
// last reference already went to the pool) is refused and logged. An object
// whose destruction has begun (count 0) is refused a retain, and the script host forgets it
// before its destructors run, so no script reaches it half destroyed.
//
// Every object gets a process-wide serial number at construction (the first is 1). The
// script host uses it as the object's script reference id, and the destructor is where the
// installed script engine learns that the native object is gone.
//
// Counts are main-thread state and take no lock; only the id counter is shared by the
// threads that construct objects.
#pragma once

#include <cstdint>

namespace gx {

class Ref;

// Objects that can make a copy of themselves; `clone` returns a new, autoreleased copy.
class Clonable {
 public:
  virtual ~Clonable() = default;
  virtual Clonable* clone() const = 0;
};

class Ref {
 public:
  virtual ~Ref();

  // One more reference; refused (logged) for an object being destroyed.
  void retain();

  // One reference less. The last one let go on the main thread hands the object to the
  // current autorelease pool, which deletes it when cleared (until then the count reads 1);
  // on another thread it deletes the object at once. Refused (logged) when every reference
  // left is already owed to a pool: the object's last release has happened.
  void release();

  // Hands one reference to the current autorelease pool (the count is unchanged now and
  // drops by one when the pool is cleared). Returns the object itself; refused (logged, the
  // object still returned) when every reference is already owed to a pool.
  Ref* autorelease();

  unsigned int getReferenceCount() const { return _referenceCount; }

  // Whether the pools already owe every reference the object has: its last release has
  // happened and it dies when the pool is cleared, unless it is retained again first.
  bool isReleasePending() const { return _referenceCount != 0 && _referenceCount <= _poolReleases; }

  // The number of objects constructed so far in the process (the last id given out).
  static unsigned int getObjectIdCounter();

 protected:
  Ref();

  // A copy is a new object: it gets its own id and a count of one, and no script state.
  Ref(const Ref& other);
  // Assigning the contents of another object keeps this object's identity and count.
  Ref& operator=(const Ref& other);

  // Called once when the last reference is let go, right before the object is deleted and
  // before any destructor runs, so the object is still whole. Nodes use it to make every weak
  // pointer to them read null before the derived destructors let go of what points back.
  virtual void willBeDestroyed() {}

 private:
  friend class AutoreleasePool;

  // One reference less, deleting the object at once when none is left: the pool's own
  // release, and the last release off the main thread.
  void dropReference();
  // Hands one reference to the current pool, when the pools do not owe all of them already.
  bool addToCurrentPool(const char* call);

  // Number of owners; the object is deleted when it drops to zero.
  unsigned int _referenceCount;
  // Releases the autorelease pools owe the object (one per listing); never above the count.
  // Main-thread state, as the pools are.
  unsigned int _poolReleases;

 public:
  // Process-wide serial number of this object, 1 for the first object; wraps at 2^32.
  unsigned int _ID;
  // The script host's reference id for this object: 0 until the object is first pushed
  // into a script, then the object's _ID. Written by the script host.
  int _luaID;
  // Reserved for a script engine that keeps one object of its own per native object.
  void* _scriptObject;
};

}  // namespace gx
