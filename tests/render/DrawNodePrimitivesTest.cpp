// The immediate drawing functions, called from a custom command while the frame is drawn:
// what they put on screen, the vertices they count, the current colour and point size, and
// drawing again after the shared program was freed.
#include <gtest/gtest.h>

#include <functional>

#include "2d/DrawPrimitives.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "support/ImmediateNode.h"
#include "support/SceneHarness.h"

namespace DP = gx::DrawPrimitives;
using gx::Color4F;
using gx::Vec2;
using gxtest::Pixel;

namespace {

// Each test hands immediate draw calls to a callback that a node runs while the frame is drawn,
// then reads the outcome from the surface, from the renderer's counters or from the current
// drawing state. drawFrameWith puts one such node into the scene per frame, so a frame shows and
// counts only the work of its own step. The current colour and point size do not belong to the
// fixture object, so SetUp puts them back to white and 1 before each test.
class DrawPrimitivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    harness.director()->setClearColor(Color4F(0, 0, 0, 1));
    DP::setDrawColor4F(1, 1, 1, 1);
    DP::setPointSize(1);
  }
  // The work runs inside drawFrame, before this returns, so callers may capture their locals by
  // reference.
  void drawFrameWith(std::function<void()> work) {
    if (holder == nullptr) {
      holder = gx::Node::create();
      harness.scene()->addChild(holder);  // the scene's own children (its camera) stay
    }
    // Without this the previous step's callback would run again and add its vertices and batches
    // to the new counts.
    holder->removeAllChildren();
    holder->addChild(gxtest::ImmediateNode::create(std::move(work)));
    harness.drawFrame();
  }
  gxtest::SceneHarness harness{64, 64};
  gx::Node* holder = nullptr;
};

}  // namespace

TEST_F(DrawPrimitivesTest, ColoursAndPointSizesAreStoredAsGiven) {
  DP::setDrawColor4B(255, 0, 0, 128);
  EXPECT_EQ(DP::getDrawColor(), Color4F(1, 0, 0, 128 / 255.0f));

  // A size of 2 set at factor 2 is stored as 4. The factor goes back to 1 before the size is read,
  // so scaling in the getter would give 2 and fail.
  harness.director()->setContentScaleFactor(2);
  DP::setPointSize(2);
  harness.director()->setContentScaleFactor(1);
  EXPECT_FLOAT_EQ(DP::getPointSize(), 4) << "scaled when set, not when drawn";
}

TEST_F(DrawPrimitivesTest, FilledShapesUseTheirOwnColourAndLeaveTheCurrentOne) {
  DP::setDrawColor4F(0, 1, 0, 1);
  drawFrameWith([] {
    DP::drawSolidRect(Vec2(4, 4), Vec2(20, 20), Color4F(1, 0, 0, 1));
    const Vec2 triangle[3] = {Vec2(40, 4), Vec2(60, 4), Vec2(40, 24)};
    DP::drawSolidPoly(triangle, 3, Color4F(0, 0, 1, 1));
    // Drawn last on purpose: had either shape above replaced the current colour, this circle would
    // come out red or blue instead of green.
    DP::drawSolidCircle(Vec2(32, 48), 10, 0, 24);  // current colour
  });
  EXPECT_TRUE(gxtest::pixelNear("rect", harness.pixelAt(12, 12), Pixel{255, 0, 0, 255}, 0));
  EXPECT_TRUE(gxtest::pixelNear("outside the rect", harness.pixelAt(22, 12), Pixel{0, 0, 0, 255}, 0));
  // The slanted edge runs along x + y = 64, so (44, 8) with its sum of 52 lies well inside.
  EXPECT_TRUE(gxtest::pixelNear("triangle", harness.pixelAt(44, 8), Pixel{0, 0, 255, 255}, 0));
  EXPECT_TRUE(gxtest::pixelNear("circle", harness.pixelAt(32, 48), Pixel{0, 255, 0, 255}, 0));
  EXPECT_EQ(DP::getDrawColor(), Color4F(0, 1, 0, 1));
}

TEST_F(DrawPrimitivesTest, EachCallCountsOneBatchAndItsVertices) {
  struct Case {
    const char* call;
    std::function<void()> draw;
    ssize_t vertices;
  };
  const Vec2 square[4] = {Vec2(10, 10), Vec2(50, 10), Vec2(50, 50), Vec2(10, 50)};
  // Open and closed polys both count 4, so closing adds no vertex. Circles and curves count one
  // vertex more than their segments, as both ends are included: 10 segments give 11, and the line
  // to the centre makes 12. With no segments the centre must not be emitted on its own either.
  const std::vector<Case> cases = {
      {"closed poly", [&] { DP::drawPoly(square, 4, true); }, 4},
      {"open poly", [&] { DP::drawPoly(square, 4, false); }, 4},
      {"circle", [] { DP::drawCircle(Vec2(32, 32), 10, 0, 10, false); }, 11},
      {"circle to its centre", [] { DP::drawCircle(Vec2(32, 32), 10, 0, 10, true); }, 12},
      {"solid circle", [] { DP::drawSolidCircle(Vec2(32, 32), 10, 0, 10); }, 11},
      {"quad Bezier", [] { DP::drawQuadBezier(Vec2(0, 0), Vec2(32, 60), Vec2(64, 0), 16); }, 17},
      {"cubic Bezier", [] { DP::drawCubicBezier(Vec2(0, 0), Vec2(20, 60), Vec2(40, 60), Vec2(64, 0), 8); },
       9},
      {"points", [&] { DP::drawPoints(square, 4); }, 4},
      {"circle of no segments", [] { DP::drawCircle(Vec2(32, 32), 10, 0, 0, true); }, 0},
  };
  gx::Renderer* renderer = harness.director()->getRenderer();
  for (const Case& c : cases) {
    drawFrameWith(c.draw);
    EXPECT_EQ(renderer->getDrawnVertices(), c.vertices) << c.call;
    EXPECT_EQ(renderer->getDrawnBatches(), c.vertices > 0 ? 1 : 0) << c.call;
  }
  drawFrameWith([] { DP::drawRect(Vec2(1, 1), Vec2(9, 9)); });
  EXPECT_EQ(renderer->getDrawnBatches(), 4) << "a rectangle is four lines";
}

TEST_F(DrawPrimitivesTest, AClosedPolyDrawsItsLastEdgeAndAnOpenOneDoesNot) {
  // The half-pixel offsets run the lines through pixel centres: the left edge at x = 10.5 lights
  // column 10 and the right edge at x = 50.5 lights column 50.
  const Vec2 square[4] = {Vec2(10.5f, 10.5f), Vec2(50.5f, 10.5f), Vec2(50.5f, 50.5f), Vec2(10.5f, 50.5f)};
  drawFrameWith([&] { DP::drawPoly(square, 4, false); });
  EXPECT_LT(harness.pixelAt(10, 30).r, 100) << "the open strip has no left edge";
  // The right edge belongs to both forms, so it shows that the open strip was drawn at all.
  EXPECT_GT(harness.pixelAt(50, 30).r, 100);
  drawFrameWith([&] { DP::drawPoly(square, 4, true); });
  EXPECT_GT(harness.pixelAt(10, 30).r, 100);
}

TEST_F(DrawPrimitivesTest, PointsAreAsWideAsThePointSize) {
  DP::setPointSize(6);
  drawFrameWith([] { DP::drawPoint(Vec2(32, 32)); });
  // 6 x 6 = 36 pixels, counted over the whole surface, so a stray lit pixel fails as well.
  EXPECT_EQ(harness.countPixels(0, 0, 64, 64, [](const Pixel& p) { return p.r > 200; }), 36);
}

TEST_F(DrawPrimitivesTest, DrawingAfterFreeFetchesTheProgramAgain) {
  drawFrameWith([] {
    // Freed in the middle of the frame, so the very next call has to work without the program
    // fetched earlier.
    DP::free();
    DP::drawSolidRect(Vec2(0, 0), Vec2(8, 8), Color4F(1, 0, 0, 1));
  });
  EXPECT_TRUE(gxtest::pixelNear("after free", harness.pixelAt(4, 4), Pixel{255, 0, 0, 255}, 0));
}
