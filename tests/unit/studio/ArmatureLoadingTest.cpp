// Loading armature files through the data manager: each path once, the per-file bookkeeping
// that unloads a file whole, sprite sheets kept per file, and the loader thread's road with
// its per-frame deliveries and progress callbacks. A running director over a headless
// surface drives the frames (the sprite sheets need its texture cache).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "StudioTestHelpers.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/SpriteFrameCacheHelper.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

using studio::ArmatureDataManager;
using studio::DataReaderHelper;

using gxtest::armaturePath;

// Records each progress call with the frame it came in.
class ProgressRecorder : public gx::Ref {
 public:
  void onProgress(float progress) { calls.emplace_back(*frame, progress); }
  const int* frame = nullptr;
  std::vector<std::pair<int, float>> calls;
};

class ArmatureLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok()) << "no headless GL surface";
    ArmatureDataManager::destroyInstance();
    recorder_ = new ProgressRecorder();
    recorder_->frame = &frame_;
  }
  void TearDown() override {
    ArmatureDataManager::destroyInstance();
    if (recorder_ != nullptr) recorder_->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }

  ArmatureDataManager* manager() { return ArmatureDataManager::getInstance(); }
  void runFrames(int count) {
    for (int i = 0; i < count; ++i) {
      ++frame_;
      engine_.drawFrame();
    }
  }
  void loadAsync(const std::string& path) {
    manager()->addArmatureFileInfoAsync(path, recorder_, GX_SCHEDULE_SELECTOR(ProgressRecorder::onProgress));
  }
  // Frames until `count` callbacks came (at most 300).
  // Frames until the loader's thread has delivered `count` answers. The minute only ends a run
  // whose answers never come: a frame count would run out first on a loaded machine.
  void runUntilCalls(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (recorder_->calls.size() < count && std::chrono::steady_clock::now() < deadline) {
      runFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  gxtest::SceneHarness engine_{16, 16};
  int frame_ = 0;
  ProgressRecorder* recorder_ = nullptr;
};

TEST_F(ArmatureLoadingTest, AFileLoadsOnceUntilItIsRemovedAndRemovalTakesWhatItBrought) {
  const std::string path = armaturePath("hero.json");
  manager()->addArmatureFileInfo(path);
  EXPECT_TRUE(manager()->isAutoLoadSpriteFile());
  ASSERT_NE(manager()->getArmatureData("Hero"), nullptr);
  ASSERT_NE(manager()->getAnimationData("Hero"), nullptr);
  ASSERT_NE(manager()->getTextureData("hero/body.png"), nullptr);

  // The listed sheet is loaded and its frames held; the particle list is skipped.
  const studio::RelativeData* record = manager()->getRelativeData(path);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->plistFiles, std::vector<std::string>{armaturePath("hero_sheet.plist")});
  gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero/body.png");
  ASSERT_NE(frame, nullptr);
  frame->retain();
  const unsigned heldCount = frame->getReferenceCount();

  // Loading again reads nothing: a record removed meanwhile stays removed.
  manager()->removeArmatureData("Hero");
  manager()->addArmatureFileInfo(path);
  EXPECT_EQ(manager()->getArmatureData("Hero"), nullptr);

  manager()->removeArmatureFileInfo(path);
  EXPECT_EQ(manager()->getAnimationData("Hero"), nullptr);
  EXPECT_EQ(manager()->getTextureData("hero/body.png"), nullptr);
  EXPECT_EQ(manager()->getRelativeData(path), nullptr);
  EXPECT_LT(frame->getReferenceCount(), heldCount) << "the sheet's frames are let go";
  frame->release();

  manager()->addArmatureFileInfo(path);
  EXPECT_NE(manager()->getArmatureData("Hero"), nullptr) << "after removal the file is read again";
}

// A director reset drops the sprite-frame cache but not the armature registry: a file loaded
// before it is not read again, so its sheets must come back or its armatures find no frames.
TEST_F(ArmatureLoadingTest, AFileAddedAgainAfterTheFrameCacheWasDroppedGetsItsSheetsBack) {
  const std::string path = armaturePath("hero.json");
  const std::vector<std::pair<const char*, std::function<void()>>> roads = {
      {"sync", [&] { manager()->addArmatureFileInfo(path); }},
      {"async", [&] { loadAsync(path); }},
  };
  // Counts below leave out the autorelease pool's reference to new frames.
  auto drainPool = [] { gx::PoolManager::getInstance()->getCurrentPool()->clear(); };
  manager()->addArmatureFileInfo(path);
  drainPool();
  for (const auto& road : roads) {
    SCOPED_TRACE(road.first);
    gx::SpriteFrame* old = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero/body.png");
    ASSERT_NE(old, nullptr);
    old->retain();
    gx::SpriteFrameCache::destroyInstance();
    ASSERT_EQ(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero/body.png"), nullptr);

    road.second();
    drainPool();
    gx::SpriteFrame* now = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero/body.png");
    ASSERT_NE(now, nullptr) << "the file's sheet is read again";
    EXPECT_NE(manager()->getArmatureData("Hero"), nullptr);
    EXPECT_EQ(manager()->getRelativeData(path)->plistFiles.size(), 1u) << "and recorded once";
    EXPECT_EQ(old->getReferenceCount(), 1u) << "the frames held for the dropped cache are let go";
    old->release();
    // The new frames are the ones held now: they outlive the cache's own reference.
    now->retain();
    gx::SpriteFrameCache::getInstance()->removeSpriteFrames();
    EXPECT_EQ(now->getReferenceCount(), 2u);
    now->release();
    manager()->addArmatureFileInfo(path);  // the cache's list was cleared: the sheet comes back
    drainPool();
  }
}

TEST_F(ArmatureLoadingTest, ThePlistGivenByTheCallerTurnsTheFilesOwnListOff) {
  const std::string path = armaturePath("hero.csb");
  manager()->addArmatureFileInfo(armaturePath("hero_sheet.png"), armaturePath("hero_sheet.plist"), path);
  EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
  EXPECT_EQ(manager()->getRelativeData(path)->plistFiles, std::vector<std::string>{armaturePath("hero_sheet.plist")});

  // The binary road makes no particle test: both listed sheets are added.
  ArmatureDataManager::destroyInstance();
  manager()->addArmatureFileInfo(path);
  EXPECT_EQ(manager()->getRelativeData(path)->plistFiles,
            (std::vector<std::string>{armaturePath("hero_sheet.plist"), armaturePath("fx.plist")}));
}

TEST_F(ArmatureLoadingTest, TheLaterFileWinsANameAndRemovingItRemovesTheNameEntirely) {
  manager()->addArmatureFileInfo(armaturePath("hero.json"));
  studio::ArmatureData* first = manager()->getArmatureData("Hero");
  manager()->addArmatureFileInfo(armaturePath("hero.xml"));
  EXPECT_NE(manager()->getArmatureData("Hero"), first);
  manager()->removeArmatureFileInfo(armaturePath("hero.xml"));
  EXPECT_EQ(manager()->getArmatureData("Hero"), nullptr);
  manager()->removeArmatureFileInfo("never/loaded.json");
  EXPECT_NE(manager()->getArmatureData("Effects"), nullptr);
}

TEST_F(ArmatureLoadingTest, AsynchronousRequestsCallBackOnePerFrameInOrderThenUnschedule) {
  loadAsync(armaturePath("hero.json"));
  loadAsync(armaturePath("hero.csb"));
  loadAsync(armaturePath("rules_v1.1.json"));
  EXPECT_TRUE(recorder_->calls.empty()) << "nothing is delivered inside the requests";
  runUntilCalls(3);
  ASSERT_EQ(recorder_->calls.size(), 3u);
  EXPECT_FLOAT_EQ(recorder_->calls[0].second, 1.0f / 3);
  EXPECT_FLOAT_EQ(recorder_->calls[1].second, 2.0f / 3);
  EXPECT_FLOAT_EQ(recorder_->calls[2].second, 1.0f);
  EXPECT_LT(recorder_->calls[0].first, recorder_->calls[1].first) << "one file per frame";
  EXPECT_LT(recorder_->calls[1].first, recorder_->calls[2].first);
  EXPECT_NE(manager()->getArmatureData("Rules"), nullptr);
  EXPECT_NE(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero/arm.png"), nullptr)
      << "the listed sheet was added at delivery";
  EXPECT_EQ(DataReaderHelper::getInstance()->getPendingCount(), 0u);
  EXPECT_FALSE(DataReaderHelper::getInstance()->isDeliveryScheduled());
  EXPECT_EQ(recorder_->getReferenceCount(), 1u) << "the target is let go after its call";

  // A path loaded already, with nothing pending, answers 1 inside the call.
  loadAsync(armaturePath("hero.json"));
  ASSERT_EQ(recorder_->calls.size(), 4u);
  EXPECT_FLOAT_EQ(recorder_->calls[3].second, 1.0f);
}

TEST_F(ArmatureLoadingTest, ALoadedPathAnswersAtOnceWithTheProgressOfThoseInFlight) {
  loadAsync(armaturePath("rules_v0.1.json"));
  loadAsync(armaturePath("rules_v0.3.json"));
  loadAsync(armaturePath("rules_v1.0.json"));
  loadAsync(armaturePath("rules_v1.1.json"));
  runUntilCalls(2);
  ASSERT_EQ(recorder_->calls.size(), 2u);
  loadAsync(armaturePath("rules_v0.1.json"));
  ASSERT_EQ(recorder_->calls.size(), 3u);
  EXPECT_FLOAT_EQ(recorder_->calls[2].second, 0.5f);
  EXPECT_EQ(recorder_->calls[2].first, recorder_->calls[1].first) << "answered inside the call";
  runUntilCalls(5);
  EXPECT_FLOAT_EQ(recorder_->calls.back().second, 1.0f);
}

TEST_F(ArmatureLoadingTest, AMissingFileStillCallsBackAndRemovalLetsAFileBeReadAgain) {
  loadAsync(armaturePath("no_such_file.json"));
  runUntilCalls(1);
  ASSERT_EQ(recorder_->calls.size(), 1u);
  EXPECT_FLOAT_EQ(recorder_->calls[0].second, 1.0f);

  loadAsync(armaturePath("hero.xml"));
  runUntilCalls(2);
  ASSERT_NE(manager()->getArmatureData("Hero"), nullptr);
  manager()->removeArmatureFileInfo(armaturePath("hero.xml"));
  EXPECT_EQ(manager()->getArmatureData("Hero"), nullptr);
  loadAsync(armaturePath("hero.xml"));
  runUntilCalls(3);
  ASSERT_EQ(recorder_->calls.size(), 3u);
  EXPECT_NE(manager()->getArmatureData("Hero"), nullptr) << "the file was read again";
}

// Queues one more file from inside its first progress call.
class ChainingRecorder : public ProgressRecorder {
 public:
  void onProgressChaining(float progress) {
    onProgress(progress);
    if (calls.size() == 1) {
      ArmatureDataManager::getInstance()->addArmatureFileInfoAsync(
          next, this, GX_SCHEDULE_SELECTOR(ChainingRecorder::onProgressChaining));
    }
  }
  std::string next;
};

TEST_F(ArmatureLoadingTest, ARequestMadeInsideAProgressCallIsDeliveredToo) {
  auto* chaining = new ChainingRecorder();
  chaining->frame = &frame_;
  chaining->next = armaturePath("rules_v0.3.json");
  manager()->addArmatureFileInfoAsync(armaturePath("rules_v0.1.json"), chaining,
                                      GX_SCHEDULE_SELECTOR(ChainingRecorder::onProgressChaining));
  for (int i = 0; i < 300 && chaining->calls.size() < 2; ++i) runFrames(1);
  ASSERT_EQ(chaining->calls.size(), 2u);
  EXPECT_FLOAT_EQ(chaining->calls[0].second, 1.0f);
  EXPECT_FLOAT_EQ(chaining->calls[1].second, 1.0f);
  EXPECT_NE(manager()->getArmatureData("Rules"), nullptr);
  chaining->release();
}

TEST_F(ArmatureLoadingTest, PurgeWithRequestsPendingDeliversNothingMoreAndLetsTheTargetsGo) {
  for (const char* file : {"hero.json", "hero.csb", "hero.xml", "rules_v1.1.csb"}) loadAsync(armaturePath(file));
  EXPECT_EQ(recorder_->getReferenceCount(), 5u);
  DataReaderHelper::purge();
  EXPECT_EQ(recorder_->getReferenceCount(), 1u) << "undelivered requests release their targets";
  runFrames(5);
  EXPECT_TRUE(recorder_->calls.empty());
  EXPECT_TRUE(DataReaderHelper::getConfigFileList().empty());
}

TEST_F(ArmatureLoadingTest, ARecordTheLoaderDisplacesIsReleasedOnTheMainThreadAtDelivery) {
  auto* held = new studio::ArmatureData();
  held->name = "Hero";
  manager()->addArmatureData("Hero", held, "script");
  loadAsync(armaturePath("hero.json"));
  runUntilCalls(1);
  ASSERT_EQ(recorder_->calls.size(), 1u);
  EXPECT_NE(manager()->getArmatureData("Hero"), held);
  EXPECT_EQ(held->getReferenceCount(), 1u) << "the registry's reference was given back";
  held->release();
}

TEST_F(ArmatureLoadingTest, TheSpriteHelperRetainsASheetsFramesOnceAndNullsForUnknownNames) {
  const std::string plist = armaturePath("hero_sheet.plist");
  studio::SpriteFrameCacheHelper* helper = studio::SpriteFrameCacheHelper::getInstance();
  helper->addSpriteFrameFromFile(plist, armaturePath("hero_sheet.png"));
  gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero/root.png");
  ASSERT_NE(frame, nullptr);
  const unsigned count = frame->getReferenceCount();
  helper->addSpriteFrameFromFile(plist, armaturePath("hero_sheet.png"));
  EXPECT_EQ(frame->getReferenceCount(), count) << "a sheet is retained once";
  // A sheet whose frames the cache does not hold retains nothing (null entries).
  helper->retainSpriteFrames(gxtest::dataPath("studio/cells.plist"));
  helper->releaseSpriteFrames(gxtest::dataPath("studio/cells.plist"));
  frame->retain();
  studio::SpriteFrameCacheHelper::purge();
  EXPECT_EQ(frame->getReferenceCount(), count) << "purge gives back the frames it held";
  frame->release();
}

}  // namespace
