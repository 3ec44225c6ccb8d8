// Ownership in types: a RefPtr field holds one reference and lets go of it exactly once;
// create and createFrom hand a new object to the pool or release it when its init fails.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CoreTestObjects.h"
#include "base/AutoreleasePool.h"
#include "base/RefPtr.h"

using coretest::endFrame;
using coretest::Tracked;
using gx::RefPtr;

namespace {

TEST(RefPtr, HoldsOneReferenceFromSetUntilResetOrDestruction) {
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  {
    RefPtr<Tracked> field = object;
    EXPECT_EQ(object->getReferenceCount(), 2u);
    RefPtr<Tracked> copy = field;
    EXPECT_EQ(object->getReferenceCount(), 3u);
    RefPtr<Tracked> moved = std::move(copy);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(object->getReferenceCount(), 3u);
    moved.reset();
    EXPECT_EQ(object->getReferenceCount(), 2u);
  }
  EXPECT_EQ(object->getReferenceCount(), 1u);
  object->release();
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

TEST(RefPtr, SettingTheHeldObjectAgainKeepsIt) {
  int destroyed = 0;
  RefPtr<Tracked> field = RefPtr<Tracked>::adopt(new Tracked(&destroyed));
  EXPECT_EQ(field->getReferenceCount(), 1u);
  Tracked* same = field;
  field = same;  // retained before the old reference goes, so never freed on the way
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(field->getReferenceCount(), 1u);
  field = nullptr;
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

// Replacing a held object takes the new reference before it lets go of the old one, as the
// engine's setters did by hand: the old object's destructor already sees the new one held.
TEST(RefPtr, RetainsTheNewObjectBeforeReleasingTheOld) {
  std::vector<std::string> events;
  auto* first = new Tracked();
  auto* second = new Tracked();
  RefPtr<Tracked> field = RefPtr<Tracked>::adopt(first);
  first->onDestroy = [&] {
    events.push_back("first freed, second held by " + std::to_string(second->getReferenceCount()));
  };
  field = second;
  endFrame();  // the last release of the first goes with the frame
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "first freed, second held by 2");
  second->release();
}

TEST(RefPtr, DetachHandsTheReferenceOverWithoutReleasing) {
  int destroyed = 0;
  RefPtr<Tracked> field = RefPtr<Tracked>::adopt(new Tracked(&destroyed));
  Tracked* object = field.detach();
  EXPECT_EQ(field.get(), nullptr);
  EXPECT_EQ(object->getReferenceCount(), 1u);
  object->release();
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

// A class whose constructor is its own, and whose init succeeds or fails on request.
class Made : public Tracked {
 public:
  static inline int destroyed = 0;
  static Made* make(bool succeed) {
    return gx::createFrom(
        new Made(), [](Made* made, bool ok) { return made->setUp(ok); }, succeed);
  }
  bool setUp(bool ok) {
    ranSetUp = true;
    return ok;
  }
  bool ranSetUp = false;

 private:
  Made() : Tracked(&destroyed) {}
};

TEST(Create, HandsTheObjectToThePoolOrReleasesItWhenInitFails) {
  Made::destroyed = 0;
  Made* made = Made::make(true);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->ranSetUp);
  EXPECT_TRUE(gx::PoolManager::getInstance()->getCurrentPool()->contains(made));
  EXPECT_EQ(Made::make(false), nullptr);
  EXPECT_EQ(Made::destroyed, 0);  // the failed one goes with the frame, as a last release does
  endFrame();
  EXPECT_EQ(Made::destroyed, 2);

  // The public-constructor form, with a member function as the init.
  int destroyed = 0;
  struct Plain : Tracked {
    explicit Plain(int* counter = nullptr) : Tracked(counter) {}
    bool init(int* counter, bool ok) {
      *counter += 10;
      return ok;
    }
  };
  EXPECT_EQ(gx::create<Plain>(&Plain::init, &destroyed, false), nullptr);
  EXPECT_EQ(destroyed, 10);
  Plain* plain = gx::create<Plain>(&Plain::init, &destroyed, true);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(destroyed, 20);
  endFrame();
}

}  // namespace
