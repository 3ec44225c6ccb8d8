// Timelines of editor files: the cache's .csb and JSON roads (fixtures of
// tests/data/studio/csb.py), CSLoader::createTimeline, and trees animated under the real frame
// loop with a fixed 1/60 s clock, checked on pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using gx::CSLoader;
using gx::Node;
namespace tl = studio::timeline;

namespace {

// Each test gets a fresh 240 by 160 harness, names its fixtures relative to the studio data
// directory, and drops the loader singleton at the end. loadPlaying puts a tree and its timeline
// into the scene, the test picks the range to play, and drawUntil moves the real frame loop on
// until values and pixels can be read.
class TimelineCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test draws with a harness that
    // did not start.
    ASSERT_TRUE(engine_.ok());
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("studio"), true);
  }
  void TearDown() override { CSLoader::destroyInstance(); }

  // A tree of the file in the scene and its timeline running on it.
  std::pair<Node*, tl::ActionTimeline*> loadPlaying(const std::string& file) {
    Node* root = CSLoader::createNode(file);
    tl::ActionTimeline* action = CSLoader::createTimeline(file);
    // Both results are checked before the scene is touched, so a file that fails to load gives two
    // nulls and leaves nothing attached. Callers need to assert on the node before they use the
    // action.
    if (root == nullptr || action == nullptr) return {nullptr, nullptr};
    engine_.scene()->addChild(root);
    root->runAction(action);
    return {root, action};
  }

  // Draws frames until the action reaches `frame` (or gives up); the last frame drawn is it.
  void drawUntil(tl::ActionTimeline* action, int frame) {
    // The limit lets an action that never advances fail a test instead of hanging it: for frame 30
    // at most 4 * 30 + 10 = 130 frames are drawn. An action already at or past the frame draws
    // none.
    for (int i = 0; i < 4 * frame + 10 && action->getCurrentFrame() < frame; ++i) engine_.drawFrame();
  }

  gxtest::SceneHarness engine_{240, 160, gxtest::SceneHarness::View::Flat2D};
};

// Finds the nth timeline of a tag, counted from 0 in the action's order, or null if there are
// fewer. The count drops only on a matching tag, because && skips nth-- otherwise: with nth 2, two
// matches are passed over and the third is returned.
tl::Timeline* timelineOf(tl::ActionTimeline* action, int tag, size_t nth = 0) {
  for (tl::Timeline* timeline : action->getTimelines()) {
    if (timeline->getActionTag() == tag && nth-- == 0) return timeline;
  }
  return nullptr;
}

}  // namespace

TEST_F(TimelineCacheTest, TheCsbTablesLoadIntoFramesOfEachKind) {
  tl::ActionTimeline* action = tl::ActionTimelineCache::getInstance()->loadAnimationActionWithFlatBuffersFile("timeline.csb");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->getDuration(), 60);
  EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1);
  EXPECT_EQ(action->getTimelines().size(), 12) << "the timeline without property is dropped";
  EXPECT_EQ(action->getAnimationInfo("walk").startIndex, 10);
  EXPECT_EQ(action->getAnimationInfo("walk").endIndex, 20);

  // The dynamic casts check the frame's kind as well as its value: a frame of another class gives
  // null and stops the test at the assertion.
  auto* alpha = dynamic_cast<tl::AlphaFrame*>(timelineOf(action, 2, 2)->getFrames().at(0));
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->getAlpha(), 44) << "300 keeps its low byte";
  auto* colour = dynamic_cast<tl::ColorFrame*>(timelineOf(action, 1, 1)->getFrames().at(1));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->getColor(), gx::Color3B(0, 0, 0));
  EXPECT_EQ(colour->getAlpha(), 255) << "the struct's alpha byte is not read";
  auto* skew = dynamic_cast<tl::RotationSkewFrame*>(timelineOf(action, 2, 1)->getFrames().at(1));
  ASSERT_NE(skew, nullptr);
  EXPECT_FLOAT_EQ(skew->getSkewY(), 60);
  auto* event = dynamic_cast<tl::EventFrame*>(timelineOf(action, 2, 6)->getFrames().at(0));
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->getEvent(), "boom");
  EXPECT_TRUE(timelineOf(action, 2, 7)->getFrames().empty()) << "a property outside the table keeps no frames";
  auto* stepper = dynamic_cast<tl::PositionFrame*>(timelineOf(action, 4)->getFrames().at(0));
  ASSERT_NE(stepper, nullptr);
  EXPECT_FALSE(stepper->isTween());

  const gx::Vector<tl::Frame*>& textures = timelineOf(action, 3)->getFrames();
  ASSERT_EQ(textures.size(), 3) << "a frame without its resource is skipped";
  // The three frames show three results: a name resolved to its full path, a name kept as it was
  // given, and an empty name. The size was asserted first, so the indexes below are in range.
  EXPECT_EQ(static_cast<tl::TextureFrame*>(textures.at(0))->getTextureName(),
            gx::FileUtils::getInstance()->fullPathForFilename("blue.png"));
  EXPECT_EQ(static_cast<tl::TextureFrame*>(textures.at(1))->getTextureName(), "green_cell.png");
  EXPECT_EQ(static_cast<tl::TextureFrame*>(textures.at(2))->getTextureName(), "") << "a missing file";
}

TEST_F(TimelineCacheTest, OneReadPerFileNameAndAFreshCloneForEveryCaller) {
  const std::string dir = gxtest::scratchDir("timeline_cache");
  // The test deletes its file, so it works on a scratch copy. Overwriting is needed because
  // copy_file throws if an earlier run left a copy behind.
  std::filesystem::copy_file(gxtest::dataPath("studio/timeline.csb"), dir + "/once.csb",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string file = dir + "/once.csb";
  tl::ActionTimeline* first = tl::ActionTimelineCache::createAction(file);
  // With the file gone from disk, the next call can succeed only from what the cache kept of the
  // first.
  std::filesystem::remove(file);
  tl::ActionTimeline* second = tl::ActionTimelineCache::createAction(file);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr) << "the second call reads no file";
  EXPECT_NE(first, second);
  EXPECT_EQ(second->getTimelines().size(), first->getTimelines().size());
  auto* cache = tl::ActionTimelineCache::getInstance();
  // Unlike createAction, this call hands out one shared object for a name, so both calls return
  // the same pointer. A change made to it would be seen by the next caller.
  EXPECT_EQ(cache->loadAnimationActionWithFlatBuffersFile(file), cache->loadAnimationActionWithFlatBuffersFile(file));
  cache->removeAction(file);
  EXPECT_EQ(tl::ActionTimelineCache::createAction(file), nullptr) << "after removeAction the file is read again";
}

TEST_F(TimelineCacheTest, SuffixesAndTheJsonRoad) {
  // A suffix that is not accepted gives null, whereas an unreadable .json file further down gives
  // an action with default values. Callers cannot detect both failures with a null check.
  EXPECT_EQ(tl::ActionTimelineCache::createAction("timeline.CSB"), nullptr);
  EXPECT_EQ(tl::ActionTimelineCache::createAction("timeline.png"), nullptr);
  EXPECT_EQ(CSLoader::createTimeline("timeline.xml"), nullptr);

  tl::ActionTimeline* json = CSLoader::createTimeline("timeline.ExportJson");
  ASSERT_NE(json, nullptr);
  EXPECT_EQ(json->getDuration(), 40);
  EXPECT_FLOAT_EQ(json->getTimeSpeed(), 0.5f);
  EXPECT_TRUE(json->getTimelines().empty()) << "no JSON frame type is registered";

  for (const char* unreadable : {"timeline_bad.json", "absent.json"}) {
    tl::ActionTimeline* action = tl::ActionTimelineCache::createAction(unreadable);
    ASSERT_NE(action, nullptr) << unreadable;
    EXPECT_EQ(action->getDuration(), 0);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1);
  }
  // The name is the cache key for content passed as a string too: the second call below gets the
  // first action back, and its "{}" does not replace the duration of 7.
  tl::ActionTimeline* content =
      tl::ActionTimelineCache::getInstance()->loadAnimationActionWithContent("given.json", R"({"action":{"duration":7}})");
  EXPECT_EQ(content->getDuration(), 7);
  EXPECT_EQ(tl::ActionTimelineCache::getInstance()->loadAnimationActionWithContent("given.json", "{}"), content);

  EXPECT_EQ(CSLoader::createTimeline("nospeed.csb")->getTimeSpeed(), 0) << "a file without speed never advances";
  for (const char* corrupt : {"corrupt/truncated.csb", "corrupt/huge_vector_length.csb", "scene.csb"}) {
    EXPECT_EQ(CSLoader::createTimeline(corrupt), nullptr) << corrupt << ": unsound, or without an action";
  }
}

TEST_F(TimelineCacheTest, TheFrameLoopAnimatesALoadedTree) {
  auto [root, action] = loadPlaying("timeline.csb");
  ASSERT_NE(root, nullptr);
  Node* mover = root->getChildByName("mover");
  ASSERT_NE(mover, nullptr);
  action->gotoFrameAndPlay(0, 60, false);
  drawUntil(action, 30);
  // drawUntil may give up early or land beyond the frame, so the exact frame is asserted before
  // values that hold only at frame 30.
  ASSERT_EQ(action->getCurrentFrame(), 30);
  EXPECT_FLOAT_EQ(mover->getPositionX(), 50);
  // Half way from white to black is 127.5, hence the grey of 127, with a tolerance of 2 for the
  // drawn blend. The pixel 15 to the left must be exactly the background.
  EXPECT_TRUE(gxtest::pixelNear("mover at frame 30", engine_.pixelAt(50, 80), {127, 127, 127, 255}, 2));
  EXPECT_TRUE(gxtest::pixelNear("left of it", engine_.pixelAt(35, 80), {0, 0, 0, 255}, 0));

  Node* props = root->getChildByName("props");
  EXPECT_EQ(props->getLocalZOrder(), 5);
  EXPECT_TRUE(props->isVisible()) << "hidden at frame 0, shown again from frame 20";
  EXPECT_FLOAT_EQ(props->getScaleY(), 3);
}

TEST_F(TimelineCacheTest, TwoTreesOfOneFileAnimateIndependently) {
  auto [first, firstAction] = loadPlaying("timeline.csb");
  auto [second, secondAction] = loadPlaying("timeline.csb");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  firstAction->gotoFrameAndPlay(0, 60, false);
  // The drawn frames reach both actions, so only the pause holds the second one back. The mover
  // covers 50 units in 30 frames, which puts it at 12 * 50 / 30 = 20 on frame 12. State shared
  // between the two trees would show up in one of the positions.
  secondAction->gotoFrameAndPause(12);
  drawUntil(firstAction, 30);
  EXPECT_FLOAT_EQ(first->getChildByName("mover")->getPositionX(), 50);
  EXPECT_FLOAT_EQ(second->getChildByName("mover")->getPositionX(), 20);
}

TEST_F(TimelineCacheTest, AnEmbeddedFileShowsItsFirstFrameAndStaysThere) {
  Node* root = CSLoader::createNode("projecthost.csb");
  ASSERT_NE(root, nullptr);
  engine_.scene()->addChild(root);
  Node* embedded = root->getChildByName("embedded");
  ASSERT_NE(embedded, nullptr);
  // The embedded tree's action is looked up by the embedded node's own tag, so the two tags have
  // to agree for it to be found.
  auto* action = dynamic_cast<tl::ActionTimeline*>(embedded->getActionByTag(embedded->getTag()));
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(action->isPlaying());
  for (int i = 0; i < 20; ++i) engine_.drawFrame();
  EXPECT_EQ(action->getCurrentFrame(), 0);
  EXPECT_FLOAT_EQ(embedded->getChildByName("mover")->getPositionX(), 0);
  EXPECT_TRUE(gxtest::pixelNear("mover at frame 0", engine_.pixelAt(5, 80), {255, 255, 255, 255}, 0));
}

TEST_F(TimelineCacheTest, AnInnerActionFramePlaysTheNestedTimelineClippedToTheOuterRange) {
  auto [root, action] = loadPlaying("innerhost.csb");
  ASSERT_NE(root, nullptr);
  Node* host = root->getChildByName("host");
  auto* inner = dynamic_cast<tl::ActionTimeline*>(host->getActionByTag(42));
  ASSERT_NE(inner, nullptr);
  action->gotoFrameAndPlay(0, 60, false);
  drawUntil(action, 50);
  EXPECT_EQ(inner->getStartFrame(), 0);
  EXPECT_EQ(inner->getEndFrame(), 10) << "60 - 50 frames are left of the outer timeline";
  EXPECT_TRUE(inner->isPlaying());
  // Fifteen more frames are longer than the inner range of 10, so an inner action that was not
  // held to that range could be seen beyond frame 10.
  for (int i = 0; i < 15; ++i) engine_.drawFrame();
  EXPECT_LE(inner->getCurrentFrame(), 10) << "it loops within 0 to 10";
}

TEST_F(TimelineCacheTest, UnsortedFramesLoadAndPlayWithoutHanging) {
  auto [root, action] = loadPlaying("unsorted.csb");
  ASSERT_NE(root, nullptr);
  action->gotoFrameAndPlay(0, 40, true);
  // At 1/60 s a draw, 100 draws are well over the 40 frames of the range, so the loop has to
  // restart over the unordered frames. Getting out of this for loop is itself part of the check.
  for (int i = 0; i < 100; ++i) engine_.drawFrame();
  EXPECT_TRUE(action->isPlaying());
}
