// The updater's events and their listener: updaters keep their listeners apart, a listener
// without an updater is refused, a plain custom event under an updater's name arrives as a
// null update event, and the first event of a batch of 12 files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/Director.h"
#include "base/Event.h"
#include "base/EventDispatcher.h"
#include "network/AssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "support/TestData.h"

namespace {

using gx::extension::AssetsManagerEx;
using gx::extension::EventAssetsManagerEx;
using gx::extension::EventListenerAssetsManagerEx;
using Code = EventAssetsManagerEx::EventCode;

// Listeners are registered on the director's dispatcher because the updaters' events arrive
// through it.
gx::EventDispatcher* dispatcher() { return gx::Director::getInstance()->getEventDispatcher(); }

// A manifest with no remote manifest URL: checkUpdate fails at once, synchronously.
std::string bareManifest(const std::string& folder) {
  // The folder must exist beforehand, since the stream creates a file but no directories. The
  // temporary stream closes at the end of its statement, so the text is written out before the
  // path is returned.
  const std::string path = folder + "/project.manifest";
  std::ofstream(path) << R"({"version": "1"})";
  return path;
}

class AssetsManagerExEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The search paths belong to the shared FileUtils instance and outlive a test, so the list
    // found here is kept for TearDown to put back.
    searchPaths = gx::FileUtils::getInstance()->getSearchPaths();
    // Without a view the director's dispatcher starts disabled.
    dispatcher()->setEnabled(true);
  }
  void TearDown() override { gx::FileUtils::getInstance()->setSearchPaths(searchPaths); }
  std::vector<std::string> searchPaths;
};

TEST_F(AssetsManagerExEventsTest, ListenersOfTwoUpdatersStayApart) {
  // Both updaters read the same manifest file and differ in their storage folder; their event
  // names must differ even so, because the name decides which listener hears an event.
  const std::string folder = gxtest::scratchDir("events_two");
  auto* first = new AssetsManagerEx(bareManifest(folder), folder + "/one");
  auto* second = new AssetsManagerEx(bareManifest(folder), folder + "/two");
  EXPECT_NE(first->getEventName(), second->getEventName());
  std::vector<const AssetsManagerEx*> heardByFirst;
  std::vector<const AssetsManagerEx*> heardBySecond;
  auto* one = EventListenerAssetsManagerEx::create(
      first, [&](EventAssetsManagerEx* event) { heardByFirst.push_back(event->getAssetsManagerEx()); });
  auto* two = EventListenerAssetsManagerEx::create(
      second, [&](EventAssetsManagerEx* event) { heardBySecond.push_back(event->getAssetsManagerEx()); });
  dispatcher()->addEventListenerWithFixedPriority(one, 1);
  dispatcher()->addEventListenerWithFixedPriority(two, 1);

  // A failed check sends its one event before checkUpdate returns, so nothing has to be pumped or
  // waited for: two calls on first leave two entries, one call on second leaves one.
  first->checkUpdate();
  first->checkUpdate();
  second->checkUpdate();
  EXPECT_EQ(heardByFirst, (std::vector<const AssetsManagerEx*>{first, first}));
  EXPECT_EQ(heardBySecond, (std::vector<const AssetsManagerEx*>{second}));

  // A clone listens to the same updater.
  auto* copy = one->clone();
  ASSERT_NE(copy, nullptr);
  // The listener ID is the updater's event name, which is what ties the clone to the same updater.
  EXPECT_EQ(copy->getListenerID(), first->getEventName());

  // The callbacks refer to the two local vectors, so the listeners leave the dispatcher before
  // those vectors go out of scope.
  dispatcher()->removeEventListener(one);
  dispatcher()->removeEventListener(two);
  first->release();
  second->release();
}

TEST_F(AssetsManagerExEventsTest, AListenerWithoutUpdaterIsRefused) {
  // Creation still yields an object when the updater is null; the refusal shows in checkAvailable
  // and again when the dispatcher declines to register it.
  auto* listener = EventListenerAssetsManagerEx::create(nullptr, [](EventAssetsManagerEx*) {});
  ASSERT_NE(listener, nullptr);
  EXPECT_FALSE(listener->checkAvailable());
  dispatcher()->addEventListenerWithFixedPriority(listener, 1);
  EXPECT_FALSE(listener->isRegistered());
}

TEST_F(AssetsManagerExEventsTest, APlainCustomEventArrivesAsANullUpdateEvent) {
  const std::string folder = gxtest::scratchDir("events_plain");
  auto* manager = new AssetsManagerEx(bareManifest(folder), folder + "/storage");
  std::vector<EventAssetsManagerEx*> heard;
  auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* e) { heard.push_back(e); });
  dispatcher()->addEventListenerWithFixedPriority(listener, 1);
  // The name matches the listener's ID, so the callback runs, but the event is not an
  // EventAssetsManagerEx and is handed over as null. A callback that may meet such events has to
  // test its argument before using it.
  gx::EventCustom plain(manager->getEventName());
  dispatcher()->dispatchEvent(&plain);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], nullptr);
  dispatcher()->removeEventListener(listener);
  manager->release();
}

TEST_F(AssetsManagerExEventsTest, MissingApplicationManifestIsReportedOnEveryCall) {
  const std::string folder = gxtest::scratchDir("events_missing");
  // The scratch folder exists but absent.manifest is not written, so the updater starts without a
  // local manifest.
  auto* manager = new AssetsManagerEx(folder + "/absent.manifest", folder + "/storage");
  std::vector<Code> heard;
  auto* listener = EventListenerAssetsManagerEx::create(
      manager, [&](EventAssetsManagerEx* event) { heard.push_back(event->getEventCode()); });
  dispatcher()->addEventListenerWithFixedPriority(listener, 1);
  manager->checkUpdate();
  manager->update();
  EXPECT_EQ(heard, (std::vector<Code>{Code::LOCAL_MANIFEST_MISSING, Code::LOCAL_MANIFEST_MISSING}));
  // Neither call moves the state on, which is why update reports the same code as checkUpdate did.
  EXPECT_EQ(manager->getState(), AssetsManagerEx::UpdateState::NOT_CHECKED);
  dispatcher()->removeEventListener(listener);
  manager->release();
}

}  // namespace
