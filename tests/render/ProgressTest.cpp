// Progress timers: the radial fan and the bar strips built from the percentage, midpoint,
// change rate and direction, mapped onto the sprite's quad (with rotated frames), what they
// draw, and the guards for a timer without a sprite.
#include <gtest/gtest.h>

#include <vector>

#include "RenderTestHelpers.h"
#include "2d/ProgressTimer.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"

using gx::ProgressTimer;
using gx::Vec2;
using gxtest::Pixel;

namespace {

using gxtest::whiteTexture;

// Copies just the positions, in the order the timer stores them, so that a test can compare a
// whole outline at once. With a vertex count of 0 the loop never touches getVertexData and the
// result is empty.
std::vector<Vec2> positions(const ProgressTimer* timer) {
  std::vector<Vec2> result;
  for (int i = 0; i < timer->getVertexCount(); ++i) result.push_back(timer->getVertexData()[i].vertices);
  return result;
}

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use the harness
    // without checking it again.
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    // Opaque black, so that pixels the timer leaves uncovered match the black of the drawing test
    // with a tolerance of 0.
    harness.director()->setClearColor(gx::Color4F(0, 0, 0, 1));
  }
  // A timer over a 64 x 64 white sprite: its quad spans (0..64)² in the timer's space.
  ProgressTimer* makeTimer() {
    ProgressTimer* timer = ProgressTimer::create(gx::Sprite::createWithTexture(whiteTexture(64, 64)));
    harness.scene()->addChild(timer);
    return timer;
  }
  // Larger than the 64 x 64 sprite, so a timer centred at (48, 48) leaves a border of 16 pixels on
  // every side.
  gxtest::SceneHarness harness{96, 96};
};

}  // namespace

TEST_F(ProgressTest, AFreshTimerHasNoGeometryAndClampsWhatItIsGiven) {
  ProgressTimer* timer = makeTimer();
  EXPECT_EQ(timer->getContentSize(), gx::Size(64, 64));
  // On a new timer 0 builds nothing. Coming back to 0 from a higher value is different and leaves
  // three vertices, as the radial test shows.
  timer->setPercentage(0);
  EXPECT_EQ(timer->getVertexCount(), 0);
  timer->setPercentage(150);
  EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
  timer->setPercentage(-5);
  EXPECT_FLOAT_EQ(timer->getPercentage(), 0);
  // Each coordinate is clamped to 0..1 on its own: x goes from 2 to 1, y from -1 to 0.
  timer->setMidpoint(Vec2(2, -1));
  EXPECT_EQ(timer->getMidpoint(), Vec2(1, 0));
}

TEST_F(ProgressTest, RadialGeometrySweepsFromTwelveOClock) {
  struct Case {
    const char* label;
    // Sweeps anticlockwise instead, which mirrors the outline about x = 32: the corner (64, 64)
    // becomes (0, 64).
    bool reverse;
    float percentage;
    std::vector<Vec2> vertices;
  };
  // Each fan starts with the midpoint (32, 32) and the top middle (32, 64), then lists the corners
  // passed and the point where the sweep stops. At 25% it passes (64, 64) and stops at (64, 32),
  // four vertices in all. At 100% it passes all four corners and closes on (32, 64), which makes
  // seven.
  const std::vector<Case> cases = {
      {"25%", false, 25, {Vec2(32, 32), Vec2(32, 64), Vec2(64, 64), Vec2(64, 32)}},
      {"25% reversed", true, 25, {Vec2(32, 32), Vec2(32, 64), Vec2(0, 64), Vec2(0, 32)}},
      {"100%",
       false,
       100,
       {Vec2(32, 32), Vec2(32, 64), Vec2(64, 64), Vec2(64, 0), Vec2(0, 0), Vec2(0, 64), Vec2(32, 64)}},
      {"50%", false, 50, {Vec2(32, 32), Vec2(32, 64), Vec2(64, 64), Vec2(64, 0), Vec2(32, 0)}},
  };
  for (const Case& c : cases) {
    ProgressTimer* timer = makeTimer();
    // The direction comes before the percentage, because changing it discards geometry already
    // built.
    timer->setReverseProgress(c.reverse);
    timer->setPercentage(c.percentage);
    const std::vector<Vec2> actual = positions(timer);
    // Fatal, because the loop below indexes the expected vertices by the actual count and could
    // run past their end.
    ASSERT_EQ(actual.size(), c.vertices.size()) << c.label;
    for (size_t i = 0; i < actual.size(); ++i) {
      EXPECT_NEAR(actual[i].x, c.vertices[i].x, 1e-3f) << c.label << " vertex " << i;
      EXPECT_NEAR(actual[i].y, c.vertices[i].y, 1e-3f) << c.label << " vertex " << i;
    }
  }

  // Back to 0 from above: the midpoint and twice the top middle, nothing visible.
  ProgressTimer* timer = makeTimer();
  // A detour over 60 is needed, since a new timer set straight to 0 has no vertices at all.
  timer->setPercentage(60);
  timer->setPercentage(0);
  EXPECT_EQ(positions(timer), (std::vector<Vec2>{Vec2(32, 32), Vec2(32, 64), Vec2(32, 64)}));
}

TEST_F(ProgressTest, BarGeometryGrowsFromTheMidpointAlongTheChangeRate) {
  ProgressTimer* timer = makeTimer();
  timer->setType(ProgressTimer::Type::BAR);
  timer->setMidpoint(Vec2(0, 0.5f));
  timer->setBarChangeRate(Vec2(1, 0));
  timer->setPercentage(50);
  // The vertices run as a triangle strip, top then bottom at each x. Half of 64 grown from x = 0
  // ends at 32; the change rate of 0 in y keeps the full height.
  EXPECT_EQ(positions(timer), (std::vector<Vec2>{Vec2(0, 64), Vec2(0, 0), Vec2(32, 64), Vec2(32, 0)}))
      << "the left half";

  // A change rate of 0 shows the whole sprite at every percentage.
  timer->setBarChangeRate(Vec2(0, 0));
  // With a change rate of 1 in x, the same 10% would be only 6.4 wide.
  timer->setPercentage(10);
  EXPECT_EQ(positions(timer), (std::vector<Vec2>{Vec2(0, 64), Vec2(0, 0), Vec2(64, 64), Vec2(64, 0)}));

  // Reversed: two strips, from each side inwards to the growing middle.
  timer->setReverseProgress(true);
  EXPECT_EQ(timer->getVertexCount(), 0) << "a new direction discards the geometry";
  timer->setMidpoint(Vec2(0.5f, 0.5f));
  timer->setBarChangeRate(Vec2(1, 0));
  timer->setPercentage(50);
  // The open middle is 32 wide around x = 32, so it runs from 16 to 48 and leaves four vertices
  // for the strip on each side.
  EXPECT_EQ(positions(timer), (std::vector<Vec2>{Vec2(0, 64), Vec2(0, 0), Vec2(16, 64), Vec2(16, 0),
                                                 Vec2(48, 64), Vec2(48, 0), Vec2(64, 64), Vec2(64, 0)}));
}

TEST_F(ProgressTest, RadialAndBarTimersDrawTheirShare) {
  ProgressTimer* radial = makeTimer();
  radial->setPosition(Vec2(48, 48));  // the sprite covers (16..80)²
  radial->setPercentage(25);
  harness.drawFrame();
  const Pixel white{255, 255, 255, 255}, black{0, 0, 0, 255};
  // The three probes lie 16 pixels from the centre (48, 48) on both axes, clear of the edges of
  // the sweep, so the colours can be compared exactly.
  EXPECT_TRUE(gxtest::pixelNear("upper right quarter", harness.pixelAt(64, 64), white, 0));
  EXPECT_TRUE(gxtest::pixelNear("upper left", harness.pixelAt(32, 64), black, 0));
  EXPECT_TRUE(gxtest::pixelNear("lower right", harness.pixelAt(64, 32), black, 0));
  EXPECT_EQ(harness.director()->getRenderer()->getDrawnBatches(), 1);

  radial->setType(ProgressTimer::Type::BAR);
  radial->setReverseProgress(true);
  radial->setBarChangeRate(Vec2(1, 0));
  radial->setPercentage(50);
  harness.drawFrame();
  // The strips cover x 16..32 and 64..80 on the surface, so 20 and 76 fall inside them and 48 in
  // the gap.
  EXPECT_TRUE(gxtest::pixelNear("left strip", harness.pixelAt(20, 48), white, 0));
  EXPECT_TRUE(gxtest::pixelNear("middle", harness.pixelAt(48, 48), black, 0));
  EXPECT_TRUE(gxtest::pixelNear("right strip", harness.pixelAt(76, 48), white, 0));
  // The two strips are separate draws, where the radial fan needed one.
  EXPECT_EQ(harness.director()->getRenderer()->getDrawnBatches(), 2);
}

TEST_F(ProgressTest, TheTimerTakesTheSpritesColourAndARotatedFramesTextureAxes) {
  ProgressTimer* timer = makeTimer();
  timer->setColor(gx::Color3B(10, 20, 30));
  timer->setOpacity(40);
  EXPECT_EQ(timer->getSprite()->getColor(), gx::Color3B(10, 20, 30));
  timer->setPercentage(30);
  // Compared with the sprite's own quad, so the check holds however the sprite turns opacity 40
  // into vertex colours.
  EXPECT_EQ(timer->getVertexData()[0].colors, timer->getSprite()->getQuad().tl.colors);

  // A frame stored turned in its texture: positions as usual, texture axes swapped.
  gx::Sprite* turned = gx::Sprite::createWithTexture(whiteTexture(64, 64), gx::Rect(0, 0, 32, 16), true);
  ProgressTimer* sideways = ProgressTimer::create(turned);
  sideways->setType(ProgressTimer::Type::BAR);
  // At 100% the first vertex is the top left corner of the whole frame.
  sideways->setPercentage(100);
  const gx::V3F_C4B_T2F_Quad& quad = turned->getQuad();
  // If the two corners shared a u or a v, the checks below could not tell swapped axes from
  // unswapped ones.
  ASSERT_NE(quad.bl.texCoords.u, quad.tr.texCoords.u);
  ASSERT_NE(quad.bl.texCoords.v, quad.tr.texCoords.v);
  const gx::V2F_C4B_T2F& topLeft = sideways->getVertexData()[0];  // alpha point (0, 1)
  EXPECT_EQ(topLeft.vertices, Vec2(quad.bl.vertices.x, quad.tr.vertices.y));
  // For an upright frame the top left corner would take u from bl and v from tr; here it is the
  // other way round.
  EXPECT_FLOAT_EQ(topLeft.texCoords.u, quad.tr.texCoords.u);
  EXPECT_FLOAT_EQ(topLeft.texCoords.v, quad.bl.texCoords.v);
}

TEST_F(ProgressTest, WithoutASpriteNothingIsBuiltOrDrawn) {
  ProgressTimer* timer = ProgressTimer::create(nullptr);
  ASSERT_NE(timer, nullptr);
  harness.scene()->addChild(timer);
  timer->setPercentage(50);
  timer->setColor(gx::Color3B(1, 2, 3));
  timer->setOpacity(9);
  // With no sprite to pass them to, the timer still keeps its own colour and opacity.
  EXPECT_EQ(timer->getColor(), gx::Color3B(1, 2, 3));
  EXPECT_EQ(timer->getOpacity(), 9);
  EXPECT_EQ(timer->getVertexCount(), 0);
  harness.drawFrame();
  // Also shows that the scene adds no batch of its own, so the counts in the drawing test belong
  // to the timer.
  EXPECT_EQ(harness.director()->getRenderer()->getDrawnBatches(), 0);

  // Taking a sprite away discards the geometry and the size.
  ProgressTimer* other = makeTimer();
  // Builds geometry first, so that the count of 0 below comes from removing the sprite.
  other->setPercentage(40);
  other->setSprite(nullptr);
  EXPECT_EQ(other->getVertexCount(), 0);
  EXPECT_EQ(other->getContentSize(), gx::Size::ZERO);
}
