// Reference counting, object ids and autorelease pools.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CoreTestObjects.h"
#include "base/AutoreleasePool.h"
#include "base/Macros.h"
#include "base/Ref.h"
#include "base/ScriptHeldObject.h"

using coretest::endFrame;
using coretest::Tracked;
using gx::AutoreleasePool;
using gx::PoolManager;

namespace {

// The id of the first object of the process, built before any test runs (no engine code
// constructs objects during static initialisation).
const unsigned int firstObjectId = [] {
  auto* probe = new Tracked();
  unsigned int id = probe->_ID;
  probe->release();
  return id;
}();

TEST(Ref, FirstObjectHasIdOneAndEveryFurtherObjectTheNext) {
  EXPECT_EQ(firstObjectId, 1u);
  auto* a = new Tracked();
  auto* b = new Tracked();
  EXPECT_EQ(b->_ID, a->_ID + 1);
  EXPECT_EQ(gx::Ref::getObjectIdCounter(), b->_ID);
  a->release();
  b->release();
}

TEST(Ref, IdsStayUniqueWhenThreadsConstructObjects) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 5000;
  std::vector<std::vector<Tracked*>> built(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&built, t] {
      for (int i = 0; i < kPerThread; ++i) built[t].push_back(new Tracked());
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<unsigned int> ids;
  for (auto& list : built) {
    for (Tracked* object : list) {
      ids.insert(object->_ID);
      object->release();
    }
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kPerThread));
}

TEST(Ref, StartsWithOneReferenceAndDiesAtZero) {
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  EXPECT_EQ(object->getReferenceCount(), 1u);
  EXPECT_EQ(object->_luaID, 0);
  EXPECT_EQ(object->_scriptObject, nullptr);
  object->retain();
  EXPECT_EQ(object->getReferenceCount(), 2u);
  object->release();
  EXPECT_EQ(destroyed, 0);
  object->release();
  EXPECT_EQ(destroyed, 0) << "the last release on the main thread waits for the frame's end";
  EXPECT_EQ(object->getReferenceCount(), 1u) << "the pool holds it";
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

// An object whose last reference goes inside a call that still uses it: the call runs to its
// end on a whole object, and the object dies with the frame.
class SelfReleasing : public Tracked {
 public:
  using Tracked::Tracked;
  // Lets go of the last reference, then reads its own fields.
  int releaseAndRead() {
    release();
    return value;
  }
  int value = 42;
};

TEST(Ref, ALastReleaseInsideACallOnTheObjectWaitsForTheFrameEnd) {
  int destroyed = 0;
  auto* object = new SelfReleasing(&destroyed);
  EXPECT_EQ(object->releaseAndRead(), 42);
  EXPECT_EQ(destroyed, 0);
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

TEST(Ref, AnObjectRetainedAgainBeforeTheFrameEndLives) {
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  object->release();  // the pool holds the last reference
  object->retain();   // someone takes it again
  endFrame();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->getReferenceCount(), 1u);
  object->release();
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

TEST(Ref, ALastReleaseOffTheMainThreadDeletesAtOnce) {
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  std::thread([object] { object->release(); }).join();
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(PoolManager::getInstance()->isObjectInPools(object));
}

// What a destructor lets go during a clear dies inside that destructor, as it always did: an
// owner's destructor may rely on the order in which its parts go.
TEST(Ref, WhatADestructorLetsGoDuringAClearDiesInsideIt) {
  std::vector<std::string> order;
  auto* part = new Tracked();
  part->onDestroy = [&order] { order.push_back("part"); };
  auto* owner = new Tracked();
  owner->onDestroy = [&order, part] {
    part->release();
    order.push_back("owner after its part");
  };
  owner->release();
  EXPECT_TRUE(order.empty());
  endFrame();
  EXPECT_EQ(order, (std::vector<std::string>{"part", "owner after its part"}));
}

TEST(Ref, ReleasingAtOnceDeletesInsideItsScope) {
  int destroyed = 0;
  {
    const PoolManager::ReleasingAtOnce atOnce;
    (new Tracked(&destroyed))->release();
    EXPECT_EQ(destroyed, 1);
  }
  (new Tracked(&destroyed))->release();
  EXPECT_EQ(destroyed, 1) << "deferred again once the scope ended";
  endFrame();
  EXPECT_EQ(destroyed, 2);
}

// The hook before deletion sees the whole object, before any destructor ran.
class HookedObject : public gx::Ref {
 public:
  explicit HookedObject(std::vector<std::string>* order) : _order(order) {}
  ~HookedObject() override { _order->push_back("destructor"); }

 protected:
  void willBeDestroyed() override { _order->push_back("willBeDestroyed"); }

 private:
  std::vector<std::string>* _order;
};

TEST(Ref, WillBeDestroyedRunsOnceBeforeTheDestructors) {
  std::vector<std::string> order;
  (new HookedObject(&order))->release();
  endFrame();
  EXPECT_EQ(order, (std::vector<std::string>{"willBeDestroyed", "destructor"}));
}

TEST(Ref, CopyIsANewObjectWithItsOwnIdAndCount) {
  Tracked original;
  original.retain();
  original._luaID = 42;
  Tracked copy(original);
  EXPECT_NE(copy._ID, original._ID);
  EXPECT_EQ(copy.getReferenceCount(), 1u);
  EXPECT_EQ(copy._luaID, 0);
  original._luaID = 0;  // nothing to tell a script engine about on destruction
}

// A class with the usual create function; `init` fails when asked to.
class Creatable : public Tracked {
 public:
  GX_CREATE_FUNC(Creatable);
  bool init() { return !failInit; }

  static inline bool failInit = false;
  static inline int destroyed = 0;
  Creatable() : Tracked(&destroyed) {}
};

TEST(Ref, CreateFunctionAutoreleasesOrDeletesWhenInitFails) {
  Creatable* created = Creatable::create();
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(PoolManager::getInstance()->getCurrentPool()->contains(created));
  Creatable::failInit = true;
  EXPECT_EQ(Creatable::create(), nullptr);
  Creatable::failInit = false;
  EXPECT_EQ(Creatable::destroyed, 0);  // the failed one goes with the frame, as a last release does
  endFrame();
  EXPECT_EQ(Creatable::destroyed, 2);
}

// ---------------------------------------------------------------------------
// Autorelease pools
// ---------------------------------------------------------------------------

TEST(AutoreleasePool, FrameEndDestroysUnretainedAndKeepsRetained) {
  int destroyed = 0;
  Tracked::create(&destroyed);
  Tracked* kept = Tracked::create(&destroyed);
  kept->retain();
  endFrame();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(kept->getReferenceCount(), 1u);
  kept->release();
  EXPECT_EQ(destroyed, 1);
  endFrame();
  EXPECT_EQ(destroyed, 2);
}

TEST(AutoreleasePool, DoubleAutoreleaseReleasesTwice) {
  int destroyed = 0;
  Tracked* object = Tracked::create(&destroyed);
  object->retain();
  object->autorelease();
  EXPECT_EQ(object->getReferenceCount(), 2u);
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

TEST(AutoreleasePool, ReleasesInOrderOfAutorelease) {
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) {
    Tracked* object = Tracked::create();
    object->onDestroy = [&order, i] { order.push_back(i); };
  }
  endFrame();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(AutoreleasePool, NestedPoolCollectsOnlyWhileItIsCurrent) {
  int outerDestroyed = 0;
  int innerDestroyed = 0;
  AutoreleasePool* outer = PoolManager::getInstance()->getCurrentPool();
  Tracked::create(&outerDestroyed);
  {
    AutoreleasePool inner("inner");
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), &inner);
    Tracked::create(&innerDestroyed);
    Tracked::create(&innerDestroyed);
  }
  EXPECT_EQ(innerDestroyed, 2);
  EXPECT_EQ(outerDestroyed, 0);
  EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), outer);

  Tracked* later = Tracked::create(&outerDestroyed);
  EXPECT_TRUE(outer->contains(later));
  endFrame();
  EXPECT_EQ(outerDestroyed, 2);
}

// A destructor that autoreleases into the pool being cleared: the new object is released by
// the same clear, and enough of them arrive to outgrow the pool's reserved storage while the
// clear runs (ASan reports a walk over reallocated storage).
TEST(AutoreleasePool, ObjectsAutoreleasedDuringClearAreReleasedByThatClear) {
  constexpr int kParents = 400;
  int parentsDestroyed = 0;
  int childrenDestroyed = 0;
  for (int i = 0; i < kParents; ++i) {
    Tracked* parent = Tracked::create(&parentsDestroyed);
    parent->onDestroy = [&childrenDestroyed] { Tracked::create(&childrenDestroyed); };
  }
  AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
  pool->clear();
  EXPECT_EQ(parentsDestroyed, kParents);
  EXPECT_EQ(childrenDestroyed, kParents);
  EXPECT_EQ(pool->getObjectCount(), 0u);
  EXPECT_FALSE(pool->isClearing());
}

TEST(AutoreleasePool, ClearFromADestructorDuringClearReleasesEachOnce) {
  int destroyed = 0;
  AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
  Tracked* first = Tracked::create(&destroyed);
  first->onDestroy = [pool, &destroyed] {
    Tracked::create(&destroyed);
    pool->clear();
  };
  Tracked::create(&destroyed);
  pool->clear();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(pool->getObjectCount(), 0u);
}

TEST(AutoreleasePool, PoolDestroyedOutOfOrderLeavesTheStack) {
  PoolManager* manager = PoolManager::getInstance();
  AutoreleasePool* base = manager->getCurrentPool();
  size_t depth = manager->getPoolCount();
  auto* first = new AutoreleasePool("first");
  auto* second = new AutoreleasePool("second");
  coretest::LogCapture log;
  delete first;
  EXPECT_TRUE(log.contains("first"));
  EXPECT_EQ(manager->getCurrentPool(), second);
  delete second;
  EXPECT_EQ(manager->getCurrentPool(), base);
  EXPECT_EQ(manager->getPoolCount(), depth);
}

// The end of the pools is the end of the process: run in a child of its own, so the cases after
// it keep their deferred releases.
TEST(PoolManagerDeathTest, DestroyReleasesPendingObjectsAndAManagerMadeAfterTheEndDefersNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int destroyed = 0;
        Tracked::create(&destroyed);
        new AutoreleasePool("left open");
        Tracked::create(&destroyed);
        PoolManager::destroyInstance();
        if (destroyed != 2) std::exit(1);

        // Something released after the end still finds a manager with its first pool, but no
        // clear would ever come: a last release deletes at once.
        PoolManager* fresh = PoolManager::getInstance();
        if (fresh->getPoolCount() != 1u || fresh->getCurrentPool()->getName() != "gx autorelease pool") std::exit(2);
        (new Tracked(&destroyed))->release();
        std::exit(destroyed == 3 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Ref, ASecondReleaseOfAnObjectWhoseLastReleaseIsPendingIsRefused) {
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  object->release();  // the pool holds the last reference
  EXPECT_TRUE(object->isReleasePending());
  coretest::LogCapture log;
  object->release();  // would make the clear free it and then release it again
  EXPECT_TRUE(log.contains("already let go"));
  EXPECT_EQ(object->getReferenceCount(), 1u);
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

TEST(Ref, AnAutoreleaseOfAReferenceThePoolAlreadyOwnsIsRefused) {
  int destroyed = 0;
  Tracked* object = Tracked::create(&destroyed);
  coretest::LogCapture log;
  object->autorelease();
  EXPECT_TRUE(log.contains("already owed to a pool"));
  EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->getObjectCount(), 1u);
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

TEST(Ref, RetainingAgainAfterAPendingReleaseAllowsOneMoreRelease) {
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  object->release();
  object->retain();
  EXPECT_FALSE(object->isReleasePending());
  object->release();  // the retain's reference: the pool's is left
  EXPECT_TRUE(object->isReleasePending());
  coretest::LogCapture log;
  object->release();
  EXPECT_TRUE(log.contains("already let go"));
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

TEST(Ref, AnObjectBeingDestroyedCannotBeRetained) {
  coretest::LogCapture log;
  auto* object = new Tracked();
  object->onDestroy = [object] { object->retain(); };
  object->release();
  endFrame();
  EXPECT_TRUE(log.contains("retain of an object being destroyed"));
}

TEST(PoolManager, ScriptCodeDefersReleasesInsideAClearAndInsideAnEnd) {
  // A destructor run by the clear calls script code, which lets go of an object the destructor
  // still uses: it dies later in the same clear, not under the destructor.
  std::vector<std::string> order;
  auto* used = new Tracked();
  used->onDestroy = [&order] { order.push_back("used"); };
  auto* owner = new Tracked();
  owner->onDestroy = [&order, used] {
    {
      const PoolManager::DeferringReleases script;
      used->release();
    }
    order.push_back("owner still using it");
  };
  owner->release();
  endFrame();
  EXPECT_EQ(order, (std::vector<std::string>{"owner still using it", "used"}));

  int destroyed = 0;
  {
    const PoolManager::ReleasingAtOnce end;
    {
      const PoolManager::DeferringReleases script;
      EXPECT_TRUE(PoolManager::isScriptCodeRunning());
      (new Tracked(&destroyed))->release();
      {
        // The innermost scope decides: an end that the script calls frees at once.
        const PoolManager::ReleasingAtOnce nestedEnd;
        (new Tracked(&destroyed))->release();
        EXPECT_EQ(destroyed, 1);
      }
    }
    EXPECT_FALSE(PoolManager::isScriptCodeRunning());
    EXPECT_EQ(destroyed, 1) << "what the script let go waits for the pool";
    (new Tracked(&destroyed))->release();
    EXPECT_EQ(destroyed, 2);
  }
  endFrame();
  EXPECT_EQ(destroyed, 3);
}

TEST(PoolManager, IsObjectInPoolsSearchesEveryPool) {
  PoolManager* manager = PoolManager::getInstance();
  Tracked* outerObject = Tracked::create();
  {
    AutoreleasePool inner("inner");
    Tracked* innerObject = Tracked::create();
    auto* loose = new Tracked();
    EXPECT_TRUE(manager->isObjectInPools(outerObject));
    EXPECT_TRUE(manager->isObjectInPools(innerObject));
    EXPECT_FALSE(manager->isObjectInPools(loose));
    loose->release();
  }
  endFrame();
}

// ---------------------------------------------------------------------------
// Script engine notification
// ---------------------------------------------------------------------------

TEST(RefScript, DestroyingAnyObjectTellsTheEngineOnce) {
  // Also an object that never reached a script: engine code may have registered script
  // handlers for it.
  coretest::ScopedFakeEngine engine(gx::kScriptTypeLUA);
  auto* pushed = new Tracked();
  pushed->_luaID = static_cast<int>(pushed->_ID);
  auto* neverPushed = new Tracked();
  pushed->release();
  neverPushed->release();
  endFrame();
  ASSERT_EQ(engine->removedObjects.size(), 2u);
  EXPECT_EQ(engine->removedObjects[0], pushed);
  EXPECT_EQ(engine->removedObjects[1], neverPushed);
}

namespace {

// A plain engine object as scripts hold it (a joint, a solve record).
struct PlainObject : gx::ScriptHeldObject {
  int payload = 0;
};

}  // namespace

TEST(PlainScriptObject, OnlyAnObjectAScriptHeldTellsTheEngineOfItsDeath) {
  coretest::ScopedFakeEngine engine(gx::kScriptTypeLUA);
  auto held = std::make_unique<PlainObject>();
  held->_heldByScript = true;
  gx::ScriptHeldObject* heldBase = held.get();
  {
    PlainObject neverPushed;
    PlainObject copy(*held);  // a copy is a new object no script has seen
    EXPECT_FALSE(copy._heldByScript);
  }
  EXPECT_TRUE(engine->removedPlainObjects.empty());
  held.reset();
  ASSERT_EQ(engine->removedPlainObjects.size(), 1u);
  EXPECT_EQ(engine->removedPlainObjects[0], heldBase);
}

namespace {

// Records, when the script engine forgets it, whether its own destructor has run.
class DestructorWitness : public gx::Ref {
 public:
  explicit DestructorWitness(bool* destructed) : _destructed(destructed) {}
  ~DestructorWitness() override { *_destructed = true; }

 private:
  bool* _destructed;
};

class ForgettingRecorder : public coretest::FakeScriptEngine {
 public:
  explicit ForgettingRecorder(const bool* destructed) : _destructed(destructed) {}
  void removeScriptObjectByObject(gx::Ref* object) override {
    destructedWhenForgotten.push_back(*_destructed);
    coretest::FakeScriptEngine::removeScriptObjectByObject(object);
  }
  std::vector<bool> destructedWhenForgotten;

 private:
  const bool* _destructed;
};

}  // namespace

TEST(RefScript, TheEngineForgetsAnObjectBeforeAnyDestructorRunsAndOnce) {
  bool destructed = false;
  auto* engine = new ForgettingRecorder(&destructed);
  gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
  (new DestructorWitness(&destructed))->release();
  endFrame();
  EXPECT_EQ(engine->destructedWhenForgotten, std::vector<bool>{false});
  // Deleted directly, not through its last release (no script can be running on it then): the
  // base destructor still tells the engine, once.
  destructed = false;
  delete new DestructorWitness(&destructed);
  EXPECT_EQ(engine->destructedWhenForgotten, (std::vector<bool>{false, true}));
  gx::ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST(RefScript, AJavaScriptEngineHearsOfEveryDestruction) {
  coretest::ScopedFakeEngine engine(gx::kScriptTypeJavascript);
  auto* object = new Tracked();
  object->release();
  endFrame();
  ASSERT_EQ(engine->removedObjects.size(), 1u);
  EXPECT_EQ(engine->removedObjects[0], object);
}

TEST(RefScript, ObjectKnownToScriptsDiesQuietlyWithoutAnEngine) {
  gx::ScriptEngineManager::getInstance()->removeScriptEngine();
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  object->_luaID = 5;
  object->release();
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
