// The class-name registry.
#include <gtest/gtest.h>

#include "CoreTestObjects.h"
#include "base/ObjectFactory.h"

using coretest::Tracked;
using gx::ObjectFactory;

namespace {

// Shared by all tests of the process and never reset, so a test must allow for calls made by the
// ones before it.
int createdByFirst = 0;
int createdBySecond = 0;

gx::Ref* createFirst() {
  ++createdByFirst;
  return Tracked::create();
}

gx::Ref* createSecond() {
  ++createdBySecond;
  return Tracked::create();
}

// Registered from a static initialiser, as widget classes do.
ObjectFactory::TInfo staticRegistration("FactoryTestStatic", &createFirst);

TEST(ObjectFactory, StaticRegistrationCreatesAutoreleasedObjects) {
  gx::Ref* object = ObjectFactory::getInstance()->createObject("FactoryTestStatic");
  ASSERT_NE(object, nullptr);
  EXPECT_NE(dynamic_cast<Tracked*>(object), nullptr);
  // The single reference is the one the pool owes, so the frame's end below frees the object
  // without a release here.
  EXPECT_EQ(object->getReferenceCount(), 1u);
  EXPECT_TRUE(gx::PoolManager::getInstance()->isObjectInPools(object));
  coretest::endFrame();
}

TEST(ObjectFactory, TheFirstRegistrationOfANameWins) {
  ObjectFactory* factory = ObjectFactory::getInstance();
  factory->registerType(ObjectFactory::TInfo("FactoryTestTwice", &createFirst));
  factory->registerType(ObjectFactory::TInfo("FactoryTestTwice", &createSecond));
  // The static registration test may already have raised this counter, so only the difference is
  // checked.
  int before = createdByFirst;
  factory->createObject("FactoryTestTwice");
  EXPECT_EQ(createdByFirst, before + 1);
  EXPECT_EQ(createdBySecond, 0);
  coretest::endFrame();
}

TEST(ObjectFactory, AFailedLookupLeavesTheNameFreeForALaterRegistration) {
  ObjectFactory* factory = ObjectFactory::getInstance();
  // Looking up an unknown name gives null and must not leave an empty entry behind, which would
  // block the registration below under the first-wins rule.
  EXPECT_EQ(factory->createObject("FactoryTestLate"), nullptr);
  EXPECT_FALSE(factory->isRegistered("FactoryTestLate"));
  // Constructing a TInfo with a name and a creator is enough to register it; no registerType call
  // follows.
  ObjectFactory::TInfo late("FactoryTestLate", &createSecond);
  EXPECT_NE(factory->createObject("FactoryTestLate"), nullptr);
  EXPECT_EQ(createdBySecond, 1);
  coretest::endFrame();
}

TEST(ObjectFactory, CreatorObjectsAndEmptyEntries) {
  ObjectFactory* factory = ObjectFactory::getInstance();
  int calls = 0;
  // A capturing lambda cannot be a plain function pointer, hence InstanceFunc. It refers to a
  // local counter, so the creator may be called only while this test runs.
  ObjectFactory::TInfo scripted("FactoryTestScripted", ObjectFactory::InstanceFunc([&calls]() -> gx::Ref* {
                                  ++calls;
                                  return Tracked::create();
                                }));
  EXPECT_NE(factory->createObject("FactoryTestScripted"), nullptr);
  EXPECT_EQ(calls, 1);

  // Default-built, this entry has no creator and has to be named and registered by hand. Creating
  // from it yields null instead of calling an empty function.
  ObjectFactory::TInfo empty;
  empty._class = "FactoryTestEmpty";
  factory->registerType(empty);
  EXPECT_EQ(factory->createObject("FactoryTestEmpty"), nullptr);
  coretest::endFrame();
}

}  // namespace
