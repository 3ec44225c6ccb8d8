// Ref is the reference-counted root of nearly every engine class. An object is born with
// one reference; `retain` adds one, `release` drops one and deletes the object when none is
// left, and `autorelease` hands the caller's reference to the current autorelease pool,
// which the frame loop clears after every frame. So an object made by a `create` function
// lives to the end of the frame unless something retained it.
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

  // One more reference.
  void retain();

  // One reference less; the object is deleted at once when the count reaches zero.
  void release();

  // Hands one reference to the current autorelease pool (the count is unchanged now and
  // drops by one when the pool is cleared). Returns the object itself.
  Ref* autorelease();

  unsigned int getReferenceCount() const { return _referenceCount; }

  // The number of objects constructed so far in the process (the last id given out).
  static unsigned int getObjectIdCounter();

 protected:
  Ref();

  // A copy is a new object: it gets its own id and a count of one, and no script state.
  Ref(const Ref& other);
  // Assigning the contents of another object keeps this object's identity and count.
  Ref& operator=(const Ref& other);

 private:
  // Number of owners; the object is deleted when it drops to zero.
  unsigned int _referenceCount;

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
