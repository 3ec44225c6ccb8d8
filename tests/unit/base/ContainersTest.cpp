// Reference effects of gx::Vector and gx::Map.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "CoreTestObjects.h"
#include "base/Map.h"
#include "base/Vector.h"

using coretest::endFrame;
using coretest::Tracked;

namespace {

// A few loose objects with a count of one each, released by the fixture.
class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& object : objects) object = new Tracked(&destroyed);
  }
  void TearDown() override {
    // Containers local to a test body are gone by now, so the count given up here is normally the
    // last one. A null entry is skipped.
    for (auto* object : objects) {
      if (object != nullptr) object->release();
    }
    // They die with the frame, and must while `destroyed` still exists.
    endFrame();
  }
  // The fixture's own hold makes the baseline 1, and each place in a container adds one.
  unsigned count(int i) const { return objects[i]->getReferenceCount(); }

  int destroyed = 0;
  Tracked* objects[3] = {};
};

// ---------------------------------------------------------------------------
// Vector
// ---------------------------------------------------------------------------

TEST(VectorFrame, AutoreleasedObjectPushedIsHeldByTheVectorAlone) {
  int destroyed = 0;
  gx::Vector<Tracked*> vector;
  Tracked* object = Tracked::create(&destroyed);
  vector.pushBack(object);
  // One count dates from creation and is owed to the autorelease pool, the other is the vector's.
  // Ending the frame takes away the first.
  EXPECT_EQ(object->getReferenceCount(), 2u);
  endFrame();
  EXPECT_EQ(object->getReferenceCount(), 1u);
  vector.erase(0);
  EXPECT_TRUE(vector.empty());
  EXPECT_EQ(destroyed, 0);  // the last release lets the object live to the end of the frame
  endFrame();
  EXPECT_EQ(destroyed, 1);
}

using VectorRefs = Objects;

TEST_F(VectorRefs, CopyRetainsEachAndDestroyingTheCopyReleases) {
  gx::Vector<Tracked*> vector{objects[0], objects[1], objects[2]};
  {
    gx::Vector<Tracked*> copy(vector);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(count(i), 3u);
    gx::Vector<Tracked*> assigned;
    // This gives the target something to let go of. Object 0 is already at 4 here, held by the
    // fixture and three vectors, and has to stay at 4 after the assignment; a forgotten release
    // would make it 5.
    assigned.pushBack(objects[0]);
    assigned = vector;
    EXPECT_EQ(count(0), 4u);
    EXPECT_EQ(count(1), 4u);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(count(i), 2u);
}

TEST_F(VectorRefs, MoveTakesOverWithoutRetainingAndReleasesTheOldContents) {
  gx::Vector<Tracked*> source{objects[0], objects[1]};
  gx::Vector<Tracked*> target{objects[2]};
  // Objects 0 and 1 change owner with their counts untouched, while object 2, the old content,
  // falls from 2 to 1.
  target = std::move(source);
  EXPECT_TRUE(source.empty());
  EXPECT_EQ(target.size(), 2);
  EXPECT_EQ(count(0), 2u);
  EXPECT_EQ(count(2), 1u);
  gx::Vector<Tracked*> constructed(std::move(target));
  EXPECT_EQ(count(0), 2u);
  EXPECT_EQ(constructed.size(), 2);
}

TEST_F(VectorRefs, SelfAssignmentChangesNothing) {
  gx::Vector<Tracked*> vector{objects[0], objects[1]};
  // Both sides of the assignments are the same vector. An assignment that released its old
  // contents before looking at the source would end up empty.
  auto& alias = vector;
  vector = alias;
  vector = std::move(alias);
  EXPECT_EQ(vector.size(), 2);
  EXPECT_EQ(count(0), 2u);
  EXPECT_EQ(count(1), 2u);
}

TEST_F(VectorRefs, EraseObjectRemovesFirstOrEveryOccurrence) {
  gx::Vector<Tracked*> vector{objects[0], objects[1], objects[0], objects[0]};
  // The vector retains once per occurrence: three places plus the fixture make 4.
  EXPECT_EQ(count(0), 4u);
  vector.eraseObject(objects[0]);
  EXPECT_EQ(count(0), 3u);
  EXPECT_EQ(vector.at(0), objects[1]);
  // The flag removes the two remaining occurrences in one call, so the count falls from 3 to 1.
  vector.eraseObject(objects[0], true);
  EXPECT_EQ(count(0), 1u);
  EXPECT_EQ(vector.size(), 1);
  EXPECT_FALSE(vector.contains(objects[0]));
  vector.eraseObject(objects[2]);  // absent: nothing
  EXPECT_EQ(count(2), 1u);
}

TEST_F(VectorRefs, InsertReplacePopAndLookups) {
  gx::Vector<Tracked*> vector;
  vector.pushBack(objects[0]);
  // Inserting at the front moves object 0 to index 1, the slot that is replaced below.
  vector.insert(0, objects[1]);
  EXPECT_EQ(vector.getIndex(objects[0]), 1);
  EXPECT_EQ(vector.getIndex(objects[2]), -1);
  vector.replace(1, objects[2]);
  EXPECT_EQ(count(0), 1u);
  EXPECT_EQ(count(2), 2u);
  vector.replace(1, objects[2]);  // the same object: retain first, so it survives
  EXPECT_EQ(count(2), 2u);
  vector.popBack();
  EXPECT_EQ(count(2), 1u);
  EXPECT_EQ(vector.back(), objects[1]);

  gx::Vector<Tracked*> more{objects[0], objects[2]};
  // Appending a whole vector retains its elements again and leaves the source as it was. The order
  // is now objects 1, 0, 2.
  vector.pushBack(more);
  EXPECT_EQ(vector.size(), 3);
  // The returned iterator stands on the element that followed the erased one. Object 0 drops from
  // 3 to 2, held by the fixture and the other vector.
  auto next = vector.erase(vector.begin() + 1);
  EXPECT_EQ(*next, objects[2]);
  EXPECT_EQ(count(0), 2u);
}

// A destructor run by a removal (where last releases delete at once: during a clear, or off the
// main thread) sees the vector without the dying element and may change it.
TEST(VectorRemoval, DestructorsSeeAConsistentVector) {
  // While this guard lives, a last release deletes immediately, so destructors run inside the
  // removal calls. Otherwise they would wait for the end of the frame and the test would not
  // exercise re-entry.
  const gx::PoolManager::ReleasingAtOnce atOnce;
  gx::Vector<Tracked*> vector;
  int destroyed = 0;
  unsigned seenCounts = 0;
  for (int i = 0; i < 4; ++i) {
    auto* object = new Tracked(&destroyed);
    // Reads every remaining element: a dangling one would be a use after free.
    object->onDestroy = [&vector, &seenCounts] {
      for (Tracked* other : vector) seenCounts += other->getReferenceCount();
    };
    vector.pushBack(object);
    // Giving up the creation count leaves the vector as sole owner, so removing the object
    // destroys it.
    object->release();
  }
  // These removals should show the dying object 3, 2 and 1 survivors in turn, and the final clear
  // none.
  vector.erase(0);
  vector.eraseObject(vector.at(0));
  vector.popBack();
  vector.clear();
  EXPECT_EQ(destroyed, 4);
  EXPECT_GT(seenCounts, 0u);

  auto* late = new Tracked(&destroyed);
  auto* adder = new Tracked(&destroyed);
  // This destructor changes the vector in the middle of clear. The clear must therefore detach its
  // elements before releasing them, or it would also discard the one just added.
  adder->onDestroy = [&vector, late] { vector.pushBack(late); };
  vector.pushBack(adder);
  adder->release();
  vector.clear();  // the added object stays, held once
  ASSERT_EQ(vector.size(), 1);
  EXPECT_EQ(late->getReferenceCount(), 2u);
  late->release();
}

// ---------------------------------------------------------------------------
// Map
// ---------------------------------------------------------------------------

using MapRefs = Objects;

TEST_F(MapRefs, InsertUnderAnExistingKeyReleasesTheOldValueOnce) {
  gx::Map<std::string, Tracked*> map;
  map.insert("a", objects[0]);
  // The old value falls from 2 to 1 and the new one rises to 2. Inserting the same object again
  // below must balance its retain and release, leaving 2.
  map.insert("a", objects[1]);
  EXPECT_EQ(count(0), 1u);
  EXPECT_EQ(count(1), 2u);
  EXPECT_EQ(map.at("a"), objects[1]);
  map.insert("a", objects[1]);
  EXPECT_EQ(count(1), 2u);
  EXPECT_EQ(map.size(), 1);
}

TEST_F(MapRefs, EraseReportsWhetherTheKeyWasThere) {
  gx::Map<int, Tracked*> map;
  map.insert(1, objects[0]);
  // The result is the number of entries removed, so a missing key gives 0 and touches no count.
  EXPECT_EQ(map.erase(2), 0u);
  EXPECT_EQ(count(0), 2u);
  EXPECT_EQ(map.erase(1), 1u);
  EXPECT_EQ(count(0), 1u);
  // Looking up a key that is absent gives null, so callers have to check the result.
  EXPECT_EQ(map.at(1), nullptr);
}

TEST_F(MapRefs, CopyRetainsAssignmentReleasesCurrentAndSelfAssignmentChangesNothing) {
  gx::Map<std::string, Tracked*> map;
  map.insert("a", objects[0]);
  map.insert("b", objects[1]);
  {
    gx::Map<std::string, Tracked*> copy(map);
    EXPECT_EQ(count(0), 3u);
    gx::Map<std::string, Tracked*> assigned;
    assigned.insert("c", objects[2]);
    assigned = map;
    // Object 2 was the target's old value and is back to the fixture's count alone. Object 0 is
    // held by the fixture and three maps.
    EXPECT_EQ(count(2), 1u);
    EXPECT_EQ(count(0), 4u);
  }
  EXPECT_EQ(count(0), 2u);
  auto& alias = map;
  map = alias;
  map = std::move(alias);
  EXPECT_EQ(count(0), 2u);
  EXPECT_EQ(map.size(), 2);
  // This is a lookup by value: it lists the keys under which the object is stored.
  EXPECT_EQ(map.keys(objects[1]), std::vector<std::string>{"b"});
  map.clear();
  EXPECT_EQ(count(0), 1u);
  EXPECT_EQ(count(1), 1u);
}

}  // namespace
