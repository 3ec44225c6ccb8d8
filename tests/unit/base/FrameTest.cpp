// A simulated frame that keeps many objects in every kind of container: each object must be
// destroyed exactly once, at the right time, whichever container lets go of it last.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreTestObjects.h"
#include "gx.h"

using coretest::endFrame;
using coretest::Tracked;

namespace {

constexpr int kObjects = 10000;

TEST(Frame, ObjectsHeldByEveryContainerAreDestroyedExactlyOnce) {
  std::vector<int> destroyed(kObjects, 0);
  std::vector<Tracked*> objects;
  objects.reserve(kObjects);

  auto* vector = new gx::Vector<Tracked*>();
  auto* map = new gx::Map<int, Tracked*>();
  gx::__Array* array = gx::__Array::create();
  gx::__Dictionary* dictionary = gx::__Dictionary::create();
  array->retain();
  dictionary->retain();

  // Frame 1: create (autoreleased) and store everywhere.
  for (int i = 0; i < kObjects; ++i) {
    Tracked* object = Tracked::create(&destroyed[i]);
    objects.push_back(object);
    vector->pushBack(object);
    map->insert(i, object);
    array->addObject(object);
    dictionary->setObject(object, "object" + std::to_string(i));
  }
  endFrame();
  for (int i = 0; i < kObjects; ++i) ASSERT_EQ(objects[i]->getReferenceCount(), 4u) << i;

  // Frame 2: every container lets go in its own way; nothing dies until the last one does.
  for (int i = 0; i < kObjects; i += 2) vector->eraseObject(objects[i]);
  delete vector;
  for (int i = 0; i < kObjects; i += 3) map->erase(i);
  map->clear();
  delete map;
  for (int i = kObjects - 1; i >= 0; i -= 5) array->removeObjectAtIndex(i);
  array->release();
  for (int i = 0; i < kObjects; ++i) ASSERT_EQ(destroyed[i], 0) << i;

  for (int i = 0; i < kObjects; i += 7) dictionary->removeObjectForKey("object" + std::to_string(i));
  dictionary->release();
  endFrame();

  for (int i = 0; i < kObjects; ++i) ASSERT_EQ(destroyed[i], 1) << i;
}

}  // namespace
