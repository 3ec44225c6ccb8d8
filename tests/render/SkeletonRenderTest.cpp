// The skeleton nodes drawn for real: batching by texture and blend mode, premultiplied vertex
// colours, the regions where the pose puts them, the bounding box, and the animation node's
// clock, listeners and tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "RenderTestHelpers.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "editor-support/skel/SkeletonAnimation.h"
#include "editor-support/skel/SkeletonRenderer.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using gxtest::Pixel;
using namespace skel;

namespace {

using gxtest::skelFixture;

using gxtest::kBlack;
using gxtest::kBlue;
using gxtest::kGreen;
using gxtest::kRed;

class SkeletonRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }

  // A node of the fixture, in the scene at (100, 100).
  template <class T>
  T* add(const char* json, const char* atlas = "parts.atlas") {
    T* node = T::createWithFile(skelFixture(json), skelFixture(atlas));
    if (node == nullptr) return nullptr;
    node->setPosition(100, 100);
    engine_.scene()->addChild(node);
    return node;
  }

  void expectPixel(int x, int y, const Pixel& expected, int tolerance = 2) {
    EXPECT_TRUE(gxtest::pixelNear("probe", engine_.pixelAt(x, y), expected, tolerance)) << "at " << x << ", " << y;
  }

  gxtest::SceneHarness engine_{256, 256, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(SkeletonRenderTest, RegionsDrawWhereThePosePutsThemInOneDrawCall) {
  SkeletonAnimation* node = add<SkeletonAnimation>("plain.json");
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->setAnimation(0, "move", false), nullptr);
  for (int frame = 0; frame < 30; ++frame) engine_.drawFrame();
  const float time = node->getCurrent(0)->time;
  EXPECT_NEAR(time, 0.5f, 0.05f);
  const int x = 100 + static_cast<int>(40 * time + 0.5f);  // the root slides 40 in 1 s
  expectPixel(x, 100, kRed);
  expectPixel(x + 20, 100, kGreen);  // bone a sits 20 right of the root
  expectPixel(x, 120, kBlue);        // bone b 20 above it
  expectPixel(x - 10, 100, kBlack);
  EXPECT_EQ(engine_.drawCalls(), 1);
  EXPECT_EQ(engine_.drawnVertices(), 12);
}

TEST_F(SkeletonRenderTest, AnAdditiveSlotIsDrawnOnItsOwnWithDestinationOne) {
  SkeletonRenderer* node = add<SkeletonRenderer>("hero.json");
  ASSERT_NE(node, nullptr);
  spSkeleton_updateWorldTransform(node->getSkeleton());
  engine_.drawFrame();
  // body, arm, hand | glow (additive) | mesh, skinned mesh (the bounding box draws nothing)
  EXPECT_EQ(engine_.drawCalls(), 3);
  // The grey glow adds to the red body under it instead of covering it.
  expectPixel(96, 96, Pixel{255, 128, 128, 255}, 3);
}

TEST_F(SkeletonRenderTest, PremultipliedAlphaScalesTheColourBytesByTheAlphaByte) {
  SkeletonRenderer* node = add<SkeletonRenderer>("plain.json");
  ASSERT_NE(node, nullptr);
  spSkeleton* skeleton = node->getSkeleton();
  spSkeleton_updateWorldTransform(skeleton);
  skeleton->slots[0]->a = 0.5f;  // the red slot at half alpha: alpha byte 127
  engine_.drawFrame();
  expectPixel(100, 100, Pixel{127, 0, 0, 255});
  node->setOpacityModifyRGB(false);
  engine_.drawFrame();
  expectPixel(100, 100, kRed);  // colour bytes unscaled, blended with (ONE, ONE_MINUS_SRC_ALPHA)
}

// An animated colour can leave 0..1 far behind (a curve's control points are any numbers) or be
// NaN (a file may key -nan): a channel beyond the byte's range saturates, and NaN alpha draws
// nothing, instead of a conversion whose result is undefined.
TEST_F(SkeletonRenderTest, AColourFarOutsideItsRangeSaturatesAndANaNAlphaDrawsNothing) {
  SkeletonRenderer* node = add<SkeletonRenderer>("plain.json");
  ASSERT_NE(node, nullptr);
  spSkeleton* skeleton = node->getSkeleton();
  spSkeleton_updateWorldTransform(skeleton);
  skeleton->slots[0]->r = 1e30f;
  engine_.drawFrame();
  expectPixel(100, 100, kRed);
  skeleton->slots[0]->a = std::nanf("");
  engine_.drawFrame();
  expectPixel(100, 100, kBlack);
}

TEST_F(SkeletonRenderTest, DebugDrawingOutlinesRegionsAndMarksBoneOrigins) {
  SkeletonRenderer* node = add<SkeletonRenderer>("plain.json");
  ASSERT_NE(node, nullptr);
  spSkeleton_updateWorldTransform(node->getSkeleton());
  node->setDebugSlotsEnabled(true);
  node->setDebugBonesEnabled(true);
  engine_.drawFrame();
  // The root's point is blue, the others' green (bone b sits on the blue region).
  expectPixel(100, 100, kBlue);
  expectPixel(100, 120, kGreen);
  // The red region's left edge at x 92 is outlined in blue.
  const Pixel left = engine_.pixelAt(92, 96), outside = engine_.pixelAt(91, 96);
  EXPECT_TRUE(left.b > 200 || outside.b > 200) << gxtest::describe(left) << " " << gxtest::describe(outside);
  expectPixel(96, 96, kRed);
}

TEST_F(SkeletonRenderTest, TheBoundingBoxOfASkeletonLeftOfAndBelowItsOriginHasNegativeMaxima) {
  SkeletonRenderer* node = add<SkeletonRenderer>("plain.json");
  ASSERT_NE(node, nullptr);
  node->setPosition(0, 0);
  spSkeleton* skeleton = node->getSkeleton();
  skeleton->root->x = -50;
  skeleton->root->y = -50;
  spSkeleton_updateWorldTransform(skeleton);
  const gx::Rect box = node->getBoundingBox();
  EXPECT_FLOAT_EQ(box.getMinX(), -58);
  EXPECT_FLOAT_EQ(box.getMinY(), -58);
  EXPECT_FLOAT_EQ(box.getMaxX(), -22);
  EXPECT_FLOAT_EQ(box.getMaxY(), -22);
  node->setScale(2);
  EXPECT_FLOAT_EQ(node->getBoundingBox().getMaxX(), -44);
}

TEST_F(SkeletonRenderTest, AMissingSkinIsRefused) {
  SkeletonRenderer* node = add<SkeletonRenderer>("hero.json");
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->setSkin("nobody"));
  EXPECT_EQ(node->getSkeleton()->skin, nullptr);
  EXPECT_TRUE(node->setSkin("alt"));
  EXPECT_STREQ(node->getSkeleton()->slots[1]->attachment->name, "green-alt");
}

TEST_F(SkeletonRenderTest, TheTimeScaleSpeedsOrHoldsTheAnimation) {
  SkeletonAnimation* node = add<SkeletonAnimation>("plain.json");
  ASSERT_NE(node, nullptr);
  node->setAnimation(0, "move", false);
  node->setTimeScale(2);
  node->update(0.25f);
  node->update(0.25f);
  EXPECT_FLOAT_EQ(node->getSkeleton()->root->x, 40);  // a 1 s animation in 0.5 s
  node->setAnimation(0, "move", false);
  node->setTimeScale(0);
  node->update(0.3f);
  node->update(0.3f);
  EXPECT_FLOAT_EQ(node->getSkeleton()->root->x, 0);
}

TEST_F(SkeletonRenderTest, AListenerThatReplacesItsTrackStopsTheFramesRemainingEvents) {
  SkeletonAnimation* node = add<SkeletonAnimation>("hero.json");
  ASSERT_NE(node, nullptr);
  std::vector<std::string> heard;
  node->setEventListener([&](int track, spEvent* event) {
    heard.push_back(event->data->name);
    if (std::string(event->data->name) == "a") node->setAnimation(track, "walk", false);
  });
  int completions = 0;
  node->setCompleteListener([&](int, int) { ++completions; });
  node->setAnimation(0, "walk", false);
  node->update(1.9f);
  heard.clear();
  node->update(0.2f);  // a and b at 1.95, step at 2: only a is heard, and no completion
  EXPECT_EQ(heard, (std::vector<std::string>{"a"}));
  EXPECT_EQ(completions, 0);
}

TEST_F(SkeletonRenderTest, AfterClearTracksTheLastPoseStays) {
  SkeletonAnimation* node = add<SkeletonAnimation>("plain.json");
  ASSERT_NE(node, nullptr);
  node->setAnimation(0, "move", false);
  node->update(0.5f);
  EXPECT_FLOAT_EQ(node->getSkeleton()->root->x, 20);
  node->clearTracks();
  EXPECT_EQ(node->getCurrent(0), nullptr);
  node->update(0.5f);
  EXPECT_FLOAT_EQ(node->getSkeleton()->root->x, 20);
}

TEST_F(SkeletonRenderTest, AMissingAnimationIsLoggedAndChangesNothing) {
  SkeletonAnimation* node = add<SkeletonAnimation>("plain.json");
  ASSERT_NE(node, nullptr);
  node->setAnimation(0, "move", true);
  gxtest::LogCapture log;
  EXPECT_EQ(node->setAnimation(0, "fly", true), nullptr);
  EXPECT_EQ(node->addAnimation(0, "fly", true), nullptr);
  EXPECT_TRUE(log.contains("Skel: Animation not found: fly"));
  EXPECT_STREQ(node->getCurrent(0)->animation->name, "move");
}

TEST_F(SkeletonRenderTest, FilesThatDoNotLoadGiveNoNodeAndSayWhy) {
  gxtest::LogCapture log;
  EXPECT_EQ(SkeletonAnimation::createWithFile(skelFixture("malformed/parent_after_child.json"),
                                              skelFixture("parts.atlas")),
            nullptr);
  EXPECT_TRUE(log.contains("Skel: Parent bone not found: root"));
  EXPECT_EQ(SkeletonRenderer::createWithFile(skelFixture("absent.json"), skelFixture("parts.atlas")),
            nullptr);
  EXPECT_TRUE(log.contains("Skel: Unable to read skeleton file: "));
  EXPECT_EQ(SkeletonRenderer::createWithFile(skelFixture("plain.json"),
                                             skelFixture("malformed/no_filter_line.atlas")),
            nullptr);
  EXPECT_TRUE(log.contains("Skel: Unable to read atlas file: "));
}

TEST_F(SkeletonRenderTest, RegionsOfAPageWithoutImageDrawNothing) {
  SkeletonRenderer* node = add<SkeletonRenderer>("plain.json", "malformed/page_of_size_zero.atlas");
  ASSERT_NE(node, nullptr);
  spSkeleton_updateWorldTransform(node->getSkeleton());
  engine_.drawFrame();
  EXPECT_EQ(engine_.drawCalls(), 0);
}

TEST_F(SkeletonRenderTest, AnAttachmentLargerThanTheBatchIsSkippedOnce) {
  // A mesh of 2100 vertices in a fan: more than the batch holds.
  std::string vertices, uvs, triangles;
  for (int i = 0; i < 2100; ++i) {
    vertices += std::string(i ? "," : "") + std::to_string(i % 50) + "," + std::to_string(i / 50);
    uvs += std::string(i ? "," : "") + "0.5,0.5";
    if (i >= 2) triangles += std::string(i > 2 ? "," : "") + "0," + std::to_string(i - 1) + "," + std::to_string(i);
  }
  const std::string path = gxtest::scratchDir("skeleton_large") + "/large.json";
  std::ofstream(path) << R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "m"}, {"name": "r", "bone": "root", "attachment": "red"}],
    "skins": {"default": {"s": {"m": {"type": "mesh", "path": "white", "vertices": [)" << vertices << R"(], "uvs": [)" << uvs
                      << R"(], "triangles": [)" << triangles << R"(]}}, "r": {"red": {"width": 16, "height": 16}}}}})";
  SkeletonRenderer* node = SkeletonRenderer::createWithFile(path, skelFixture("parts.atlas"));
  ASSERT_NE(node, nullptr);
  node->setPosition(100, 100);
  engine_.scene()->addChild(node);
  spSkeleton_updateWorldTransform(node->getSkeleton());
  gxtest::LogCapture log;
  engine_.drawFrame();
  engine_.drawFrame();
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("larger than the batch"));
  expectPixel(100, 100, kRed);  // the rest of the skeleton still draws
}

}  // namespace
