// The motion streak: array sizes from the fade time, the distance rules for new points,
// fading and compaction, the strip and its texture coordinates, tinting, and the guards for
// fade times that size nothing and for a streak without a texture. The update is driven by
// hand with a fixed delta.
#include <gtest/gtest.h>

#include <vector>

#include "RenderTestHelpers.h"
#include "2d/MotionStreak.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"

using gx::Vec2;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

using gxtest::whiteTexture;

class StreakTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  gx::MotionStreak* makeStreak(float fade, float minSeg, float stroke, gx::Texture2D* texture) {
    gx::MotionStreak* streak =
        gx::MotionStreak::create(fade, minSeg, stroke, gx::Color3B(10, 20, 30), texture);
    if (streak != nullptr) harness.scene()->addChild(streak);
    return streak;
  }
  // Moves the head and runs one update.
  static void step(gx::MotionStreak* streak, const Vec2& head, float delta = kFrame) {
    streak->setPosition(head);
    streak->update(delta);
  }
  gxtest::SceneHarness harness{64, 64};
};

}  // namespace

TEST_F(StreakTest, TheFadeTimeSizesThePointArrays) {
  EXPECT_EQ(makeStreak(0.5f, 1, 4, whiteTexture(2, 2))->getMaxPoints(), 32u);
  EXPECT_EQ(makeStreak(2.0f, 1, 4, whiteTexture(2, 2))->getMaxPoints(), 122u);
  // Fade times that size nothing are refused.
  EXPECT_EQ(makeStreak(0.0f, 1, 4, whiteTexture(2, 2)), nullptr);
  EXPECT_EQ(makeStreak(-1.0f, 1, 4, whiteTexture(2, 2)), nullptr);
  EXPECT_EQ(makeStreak(1e9f, 1, 4, whiteTexture(2, 2)), nullptr);
}

TEST_F(StreakTest, ThePositionIsTheHeadAndTheNodeStaysPut) {
  gx::MotionStreak* streak = makeStreak(1, 1, 4, whiteTexture(2, 2));
  streak->update(kFrame);
  EXPECT_EQ(streak->getNumberOfPoints(), 0u) << "nothing happens before a position is set";
  streak->setPositionX(5);
  EXPECT_TRUE(streak->isStartingPositionInitialized());
  streak->update(kFrame);
  EXPECT_EQ(streak->getNumberOfPoints(), 1u);
  EXPECT_EQ(streak->getPosition(), Vec2(5, 0));
  EXPECT_EQ(streak->getNodeToParentTransform().m[12], 0.0f);
}

TEST_F(StreakTest, PointsTooCloseToTheLastOnesAreNotAppended) {
  // minSeg -1 with a stroke of 10: 2 units, 4 squared.
  gx::MotionStreak* streak = makeStreak(1, -1, 10, whiteTexture(2, 2));
  EXPECT_FLOAT_EQ(streak->getMinSegmentSquared(), 4.0f);
  step(streak, Vec2(0, 0));
  step(streak, Vec2(1.9f, 0));
  EXPECT_EQ(streak->getNumberOfPoints(), 1u);
  step(streak, Vec2(2.1f, 0));
  EXPECT_EQ(streak->getNumberOfPoints(), 2u);
  // Far enough from the last point but within twice the minimum of the one before it.
  step(streak, Vec2(0.5f, 1.5f));
  EXPECT_EQ(streak->getNumberOfPoints(), 2u);
}

TEST_F(StreakTest, PointsFadeOverTheFadeTimeAndTheFadedOnesAreDropped) {
  // A point loses 0.15 of its life a frame: it lives 6 frames and is gone in the 7th.
  gx::MotionStreak* streak = makeStreak(0.11f, 1, 4, whiteTexture(2, 2));
  for (int i = 0; i < 4; ++i) step(streak, Vec2(10.0f * i, 0));
  ASSERT_EQ(streak->getNumberOfPoints(), 4u);
  EXPECT_NEAR(streak->getPointStates()[0], 1.0f - 3 * kFrame / 0.11f, 1e-5f);
  EXPECT_EQ(streak->getColorPointer()[0].a, static_cast<uint8_t>(streak->getPointStates()[0] * 255));
  EXPECT_EQ(streak->getColorPointer()[6].a, 255);

  // The head stops: the oldest points go first and the rest move to the front.
  for (int i = 0; i < 4; ++i) step(streak, Vec2(30, 0));
  EXPECT_EQ(streak->getNumberOfPoints(), 3u);
  EXPECT_EQ(streak->getPointVertexes()[0], Vec2(10, 0));
  EXPECT_EQ(streak->getPointVertexes()[2], Vec2(30, 0));

  // Everything fades at once: the head is appended at index 0 with no distance test.
  step(streak, Vec2(30, 0), 1.0f);
  EXPECT_EQ(streak->getNumberOfPoints(), 1u);
  EXPECT_EQ(streak->getPointVertexes()[0], Vec2(30, 0));
  EXPECT_FLOAT_EQ(streak->getPointStates()[0], 1.0f);

  streak->reset();
  EXPECT_EQ(streak->getNumberOfPoints(), 0u);
}

TEST_F(StreakTest, TheStripIsStrokeWideAndItsTextureRunsAlongIt) {
  gx::MotionStreak* streak = makeStreak(1, 1, 10, whiteTexture(2, 2));
  step(streak, Vec2(0, 0));
  step(streak, Vec2(20, 0));
  step(streak, Vec2(40, 0));
  const Vec2* vertices = streak->getVertices();
  EXPECT_NEAR(vertices[2].distance(vertices[3]), 10.0f, 1e-4f);
  EXPECT_NEAR(vertices[4].distance(vertices[5]), 10.0f, 1e-4f);
  const gx::Tex2F* tex = streak->getTexCoords();
  EXPECT_FLOAT_EQ(tex[4].u, 0.0f);
  EXPECT_FLOAT_EQ(tex[5].u, 1.0f);
  EXPECT_FLOAT_EQ(tex[4].v, 2.0f / 3.0f);
}

TEST_F(StreakTest, TintingRecoloursThePointsAndKeepsTheirFade) {
  gx::MotionStreak* streak = makeStreak(1, 1, 4, whiteTexture(2, 2));
  step(streak, Vec2(0, 0));
  step(streak, Vec2(10, 0));
  const uint8_t faded = streak->getColorPointer()[0].a;
  ASSERT_LT(faded, 255);
  streak->tintWithColor(gx::Color3B(200, 100, 50));
  EXPECT_EQ(streak->getColorPointer()[0], gx::Color4B(200, 100, 50, faded));
  EXPECT_EQ(streak->getColorPointer()[3], gx::Color4B(200, 100, 50, 255));

  streak->setOpacity(10);
  EXPECT_EQ(streak->getOpacity(), 0);
  EXPECT_FALSE(streak->isOpacityModifyRGB());
}

TEST_F(StreakTest, OnlyAStreakOfTwoPointsWithATextureDraws) {
  gx::Renderer* renderer = harness.director()->getRenderer();
  gx::MotionStreak* streak = makeStreak(1, 1, 4, whiteTexture(2, 2));
  streak->setPosition(Vec2(10, 10));
  harness.drawFrame();  // enters the scene
  harness.drawFrame();  // appends the only point
  EXPECT_EQ(streak->getNumberOfPoints(), 1u);
  EXPECT_EQ(renderer->getDrawnBatches(), 0);
  streak->setPosition(Vec2(50, 50));
  harness.drawFrame();
  EXPECT_EQ(renderer->getDrawnBatches(), 1);
  EXPECT_EQ(renderer->getDrawnVertices(), 4);

  streak->setTexture(nullptr);
  harness.drawFrame();
  EXPECT_EQ(renderer->getDrawnBatches(), 0) << "nothing to sample";

  // A path that names no image gives a streak without texture.
  gx::MotionStreak* fromMissingFile =
      gx::MotionStreak::create(1, 1, 4, gx::Color3B(1, 2, 3), std::string("no-such-image.png"));
  ASSERT_NE(fromMissingFile, nullptr);
  EXPECT_EQ(fromMissingFile->getTexture(), nullptr);
}
