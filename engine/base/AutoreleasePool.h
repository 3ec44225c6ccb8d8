// Autorelease pools collect the references that `Ref::autorelease` hands over and give
// them back all at once when cleared. PoolManager is the process-wide stack of pools: the
// top one is current, and the frame loop clears it after every frame. Constructing a pool
// pushes it (it becomes current); destroying it clears it and pops it, so pools nest
// strictly. The manager always holds its own first pool, "gx autorelease pool".
//
// Main-thread structures, no locking.
#pragma once

#include <string>
#include <vector>

#include "base/Ref.h"

namespace gx {

class AutoreleasePool {
 public:
  // Pushes itself on the manager's stack.
  explicit AutoreleasePool(const std::string& name);
  // Clears itself, then leaves the manager's stack.
  ~AutoreleasePool();

  AutoreleasePool(const AutoreleasePool&) = delete;
  AutoreleasePool& operator=(const AutoreleasePool&) = delete;

  // Appends the object; no retain and no duplicate check: each call is one release later.
  void addObject(Ref* object);

  // Releases every listed object once per listing, in the order of addition; a release that
  // is an object's last deletes it here, and so does every last release the destructors make
  // meanwhile. Objects that destructors autorelease into this pool during the clear are
  // released by the same clear.
  void clear();

  // Whether the object is listed (linear search, for checks and tests).
  bool contains(Ref* object) const;

  // Number of pending releases.
  size_t getObjectCount() const { return _managedObjectArray.size(); }

  bool isClearing() const { return _isClearing; }

  const std::string& getName() const { return _name; }

 private:
  // Objects in the order autorelease was called, one entry per call; not retained.
  std::vector<Ref*> _managedObjectArray;
  // The list being released by a running clear; swapped with _managedObjectArray so that
  // additions during the clear never reallocate the list under the walk. Keeps its capacity.
  std::vector<Ref*> _releasingObjectArray;
  // For identification only.
  std::string _name;
  // True while clear() walks the objects.
  bool _isClearing;
};

class PoolManager {
 public:
  // The manager, created with its first pool on first use.
  static PoolManager* getInstance();
  // Deletes the manager and every pool left on its stack (clearing them first).
  static void destroyInstance();

  // The top of the stack.
  AutoreleasePool* getCurrentPool() const { return _releasePoolStack.back(); }

  // Whether any pool on the stack lists the object.
  bool isObjectInPools(Ref* object) const;

  size_t getPoolCount() const { return _releasePoolStack.size(); }

  // Whether a last release on this thread goes to the current pool (Ref::release): on the
  // main thread, where the innermost of the scopes below defers (none open defers too), until
  // destroyInstance.
  static bool defersLastRelease();

  // For its lifetime, a last release deletes at once, as during a clear: for the end of a
  // service, which must free what it held before it returns (in a fixed order while every
  // cache and the GL context still exist, for the director; a device or a Lua state for
  // others), where no call and no frame can still read it. Main thread only.
  class ReleasingAtOnce {
   public:
    ReleasingAtOnce() : _saved(s_releasingAtOnce) { s_releasingAtOnce = true; }
    ~ReleasingAtOnce() { s_releasingAtOnce = _saved; }
    ReleasingAtOnce(const ReleasingAtOnce&) = delete;
    ReleasingAtOnce& operator=(const ReleasingAtOnce&) = delete;

   private:
    bool _saved;  // the mode of the scope around this one
  };

  // For its lifetime, last releases are deferred to the current pool again, also inside a
  // clear or a ReleasingAtOnce scope: the script host opens one wherever script code runs (a
  // call from the engine into a script, a chunk, the finalizers of a closing state), because
  // script code can let go of what the engine code below it still uses. Main thread only.
  // `belowEngineCode`: engine code waits below this script code (a callback, a finalizer the
  // collector runs inside any call), as opposed to a chunk the shell starts at the top.
  class DeferringReleases {
   public:
    explicit DeferringReleases(bool belowEngineCode = true)
        : _saved(s_releasingAtOnce), _counted(belowEngineCode) {
      s_releasingAtOnce = false;
      if (_counted) ++s_scriptDepth;
    }
    ~DeferringReleases() {
      if (_counted) --s_scriptDepth;
      s_releasingAtOnce = _saved;
    }
    DeferringReleases(const DeferringReleases&) = delete;
    DeferringReleases& operator=(const DeferringReleases&) = delete;

   private:
    bool _saved;    // the mode of the scope around this one
    bool _counted;  // whether it counts in s_scriptDepth
  };

  // Whether script code that engine code waits on is running below the caller (a counted
  // DeferringReleases scope is open): a frame loop or an end started from it must not free
  // what that code and the engine code below it still use.
  static bool isScriptCodeRunning() { return s_scriptDepth > 0; }

 private:
  friend class AutoreleasePool;

  PoolManager();
  ~PoolManager();

  // Called by the pool constructor.
  void push(AutoreleasePool* pool);
  // Called by the pool destructor: removes the pool from the stack.
  void pop(AutoreleasePool* pool);

  // The pool stack; the last element is current. Pools are owned by whoever created them;
  // the first one by the manager.
  std::vector<AutoreleasePool*> _releasePoolStack;

  static PoolManager* s_singleInstance;
  // The mode of the innermost open scope: true inside a clear or a ReleasingAtOnce scope
  // (last releases delete), false outside all and inside a DeferringReleases scope.
  static bool s_releasingAtOnce;
  // Open DeferringReleases scopes that engine code waits below.
  static int s_scriptDepth;
  // Set by destroyInstance, for good: the process is ending and no pool will be cleared any
  // more, so a manager made after it defers nothing.
  static bool s_ended;
};

}  // namespace gx
