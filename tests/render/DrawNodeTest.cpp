// The draw node's buffers: growth and capacities, what each shape appends (and the guarded
// cases that would append a negative count), one command per non-empty buffer, point sizes
// in pixels, and shapes added after a frame showing on the next.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/ActionCatmullRom.h"
#include "2d/DrawNode.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "support/SceneHarness.h"

using gx::Color4F;
using gx::Vec2;
using gxtest::Pixel;

namespace {

// The tests fill draw nodes attached to the harness scene and look at them from two sides: the
// vertex counts, capacities and contents of the triangle, line and point buffers, and the batches
// and pixels of a drawn frame. Shapes stay in a node's buffers from frame to frame until clear is
// called, so later steps in a test build on earlier ones unless they clear or take a new node.
// Counts are in vertices throughout: three to a triangle, two to a line, one to a point.
const Color4F kWhiteFill(1, 1, 1, 1);
// With alpha 0 a border counts as absent even when its width is positive, so it must add no
// vertices.
const Color4F kNoBorder(0, 0, 0, 0);

// Only the number of points matters to the capacity test. The positions repeat after 35 points,
// yet neighbours always differ.
std::vector<Vec2> ring(int count) {
  std::vector<Vec2> points;
  for (int i = 0; i < count; ++i) points.emplace_back(static_cast<float>(i % 7), static_cast<float>(i % 5));
  return points;
}

class DrawNodeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  // The scene keeps the node, so callers must not release the pointer. Nodes made earlier in a
  // test stay in the scene and would be drawn along with later ones.
  gx::DrawNode* makeNode() {
    gx::DrawNode* node = gx::DrawNode::create();
    harness.scene()->addChild(node);  // keeps it past the frame's pool drain
    return node;
  }
  gxtest::SceneHarness harness{64, 64};
};

}  // namespace

TEST_F(DrawNodeTest, BuffersStartAtTheirCapacitiesAndGrowByAtLeastDoubling) {
  gx::DrawNode* node = makeNode();
  EXPECT_EQ(node->getTriangleCapacity(), 512);
  EXPECT_EQ(node->getPointCapacity(), 64);
  EXPECT_EQ(node->getLineCapacity(), 256);

  // 600 vertices at once into 512: the capacity grows by the request.
  const std::vector<Vec2> fan = ring(202);  // 200 triangles
  node->drawSolidPoly(fan.data(), static_cast<unsigned int>(fan.size()), kWhiteFill);
  EXPECT_EQ(node->getTriangleVertexCount(), 600);
  // The buffer grows by the larger of its capacity and the request: 512 + max(512, 600) = 1112.
  // Plain doubling would stop at 1024.
  EXPECT_EQ(node->getTriangleCapacity(), 1112);

  // A small append past a full buffer doubles it.
  gx::DrawNode* other = makeNode();
  // Each dot is two triangles, 6 vertices, so 85 of them leave room for 2. The next dot does not
  // fit, and as 6 is less than 512 the capacity grows by 512 to 1024.
  for (int i = 0; i < 85; ++i) other->drawDot(Vec2(0, 0), 1, kWhiteFill);  // 510 vertices
  EXPECT_EQ(other->getTriangleCapacity(), 512);
  other->drawDot(Vec2(0, 0), 1, kWhiteFill);
  EXPECT_EQ(other->getTriangleCapacity(), 1024);

  // Clearing keeps the capacities: refilling as much does not grow.
  node->clear();
  EXPECT_EQ(node->getTriangleVertexCount(), 0);
  node->drawSolidPoly(fan.data(), static_cast<unsigned int>(fan.size()), kWhiteFill);
  EXPECT_EQ(node->getTriangleCapacity(), 1112);
}

TEST_F(DrawNodeTest, EachShapeAppendsItsVertexCount) {
  const std::vector<Vec2> square = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
  const std::vector<Vec2> two = {Vec2(0, 0), Vec2(10, 0)};
  // The array is autoreleased and not retained here. That holds because this test draws no frame,
  // so no frame's pool drain comes between its creation and its last use in the table.
  gx::PointArray* spline = gx::PointArray::create(4);
  for (const Vec2& point : square) spline->addControlPoint(point);
  // The expected numbers cover all three buffers, so a shape that writes to the wrong one fails
  // even if its total is right.
  struct Case {
    const char* shape;
    std::function<void(gx::DrawNode*)> draw;
    int triangles, lines, points;  // vertices appended to each buffer
  };
  // A fill of n points makes n - 2 triangles and a border two more per edge: the square gives 3 *
  // (2 + 8) = 30, and two points give no fill but 3 * 2 * 2 = 12 for the border. A closed poly of
  // n points makes n lines, an open one n - 1. A circle of 10 segments has 11 points and is
  // closed, hence 11 lines and 22 vertices; the centre adds another line. For the largest segment
  // count, adding 1 in 32 bits would wrap to 0, so the limit has to apply before the extra point
  // is added.
  const std::vector<Case> cases = {
      {"dot", [](gx::DrawNode* n) { n->drawDot(Vec2(0, 0), 5, kWhiteFill); }, 6, 0, 0},
      {"segment", [](gx::DrawNode* n) { n->drawSegment(Vec2(0, 0), Vec2(9, 0), 2, kWhiteFill); }, 18, 0, 0},
      {"triangle", [](gx::DrawNode* n) { n->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), kWhiteFill); },
       3, 0, 0},
      {"square with border",
       [&](gx::DrawNode* n) { n->drawPolygon(square.data(), 4, kWhiteFill, 2, kWhiteFill); }, 3 * (2 + 8), 0,
       0},
      {"square, border width 0",
       [&](gx::DrawNode* n) { n->drawPolygon(square.data(), 4, kWhiteFill, 0, kWhiteFill); }, 6, 0, 0},
      {"square, transparent border",
       [&](gx::DrawNode* n) { n->drawPolygon(square.data(), 4, kWhiteFill, 2, kNoBorder); }, 6, 0, 0},
      {"two points with a border: the border only",
       [&](gx::DrawNode* n) { n->drawPolygon(two.data(), 2, kWhiteFill, 2, kWhiteFill); }, 12, 0, 0},
      {"two points without border",
       [&](gx::DrawNode* n) { n->drawPolygon(two.data(), 2, kWhiteFill, 0, kNoBorder); }, 0, 0, 0},
      {"one point", [&](gx::DrawNode* n) { n->drawPolygon(two.data(), 1, kWhiteFill, 2, kWhiteFill); }, 0, 0,
       0},
      {"no points", [&](gx::DrawNode* n) { n->drawPolygon(nullptr, 5, kWhiteFill, 2, kWhiteFill); }, 0, 0, 0},
      {"solid rect", [](gx::DrawNode* n) { n->drawSolidRect(Vec2(0, 0), Vec2(5, 5), kWhiteFill); }, 6, 0, 0},
      {"solid circle of 12", [](gx::DrawNode* n) { n->drawSolidCircle(Vec2(0, 0), 5, 0, 12, kWhiteFill); },
       30, 0, 0},
      {"solid circle of 0", [](gx::DrawNode* n) { n->drawSolidCircle(Vec2(0, 0), 5, 0, 0, kWhiteFill); }, 0,
       0, 0},
      {"line", [](gx::DrawNode* n) { n->drawLine(Vec2(0, 0), Vec2(5, 5), kWhiteFill); }, 0, 2, 0},
      {"rect", [](gx::DrawNode* n) { n->drawRect(Vec2(0, 0), Vec2(5, 5), kWhiteFill); }, 0, 8, 0},
      {"closed poly of 4", [&](gx::DrawNode* n) { n->drawPoly(square.data(), 4, true, kWhiteFill); }, 0, 8,
       0},
      {"open poly of 4", [&](gx::DrawNode* n) { n->drawPoly(square.data(), 4, false, kWhiteFill); }, 0, 6, 0},
      {"closed poly of 1: one zero-length line",
       [&](gx::DrawNode* n) { n->drawPoly(square.data(), 1, true, kWhiteFill); }, 0, 2, 0},
      {"open poly of 1", [&](gx::DrawNode* n) { n->drawPoly(square.data(), 1, false, kWhiteFill); }, 0, 0, 0},
      {"poly of 0", [&](gx::DrawNode* n) { n->drawPoly(square.data(), 0, true, kWhiteFill); }, 0, 0, 0},
      {"circle of 10", [](gx::DrawNode* n) { n->drawCircle(Vec2(0, 0), 5, 0, 10, false, kWhiteFill); }, 0, 22,
       0},
      {"circle of 10 to its centre",
       [](gx::DrawNode* n) { n->drawCircle(Vec2(0, 0), 5, 0, 10, true, kWhiteFill); }, 0, 24, 0},
      {"circle of 0", [](gx::DrawNode* n) { n->drawCircle(Vec2(0, 0), 5, 0, 0, true, kWhiteFill); }, 0, 0, 0},
      {"quad Bezier of 8",
       [](gx::DrawNode* n) { n->drawQuadBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 0), 8, kWhiteFill); }, 0, 16,
       0},
      {"quad Bezier of 0",
       [](gx::DrawNode* n) { n->drawQuadBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 0), 0, kWhiteFill); }, 0, 0,
       0},
      {"cubic Bezier of 8",
       [](gx::DrawNode* n) {
         // Eight segments become eight separate lines, and each inner point is stored twice: as
         // the end of one line and the start of the next.
         n->drawCubicBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 1), Vec2(3, 0), 8, kWhiteFill);
       },
       0, 16, 0},
      {"cubic Bezier of 0",
       [](gx::DrawNode* n) {
         n->drawCubicBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 1), Vec2(3, 0), 0, kWhiteFill);
       },
       0, 0, 0},
      {"Catmull-Rom of 8 through 4 points",
       [&](gx::DrawNode* n) { n->drawCatmullRom(spline, 8, kWhiteFill); }, 0, 16, 0},
      {"cardinal spline of 0", [&](gx::DrawNode* n) { n->drawCardinalSpline(spline, 0, 0, kWhiteFill); }, 0,
       0, 0},
      {"spline of more segments than a curve may have: drawn with the most",
       [&](gx::DrawNode* n) { n->drawCardinalSpline(spline, 0, 0xFFFFFFFFu, kWhiteFill); }, 0,
       2 * static_cast<int>(gx::DrawNode::MAX_CURVE_SEGMENTS), 0},
      {"circle of more segments than a curve may have",
       [](gx::DrawNode* n) { n->drawCircle(Vec2(0, 0), 5, 0, 0xFFFFFFFFu, false, kWhiteFill); }, 0,
       2 * (static_cast<int>(gx::DrawNode::MAX_CURVE_SEGMENTS) + 1), 0},
      {"spline without points",
       [](gx::DrawNode* n) { n->drawCatmullRom(gx::PointArray::create(4), 8, kWhiteFill); }, 0, 0, 0},
      {"spline of no array", [](gx::DrawNode* n) { n->drawCatmullRom(nullptr, 8, kWhiteFill); }, 0, 0, 0},
      {"point", [](gx::DrawNode* n) { n->drawPoint(Vec2(0, 0), 4, kWhiteFill); }, 0, 0, 1},
      {"points", [&](gx::DrawNode* n) { n->drawPoints(square.data(), 4, kWhiteFill); }, 0, 0, 4},
  };
  for (const Case& c : cases) {
    // A new node for each case starts from empty buffers, so the counts are those of one shape
    // alone.
    gx::DrawNode* node = makeNode();
    c.draw(node);
    EXPECT_EQ(node->getTriangleVertexCount(), c.triangles) << c.shape;
    EXPECT_EQ(node->getLineVertexCount(), c.lines) << c.shape;
    EXPECT_EQ(node->getPointVertexCount(), c.points) << c.shape;
  }
}

TEST_F(DrawNodeTest, CurvesEndExactlyAtTheirDestinationAndCirclesCloseOnTheirStart) {
  gx::DrawNode* node = makeNode();
  node->drawQuadBezier(Vec2(0, 0), Vec2(50, 100), Vec2(100, 0), 10, kWhiteFill);
  // The pointer is taken again after each later draw, since a buffer that grows may move.
  const gx::V2F_C4B_T2F* lines = node->getLineVertices();
  // Segment i runs from point i to point i + 1: the fifth point is the curve at t = 0.5.
  EXPECT_NEAR(lines[10].vertices.x, 50.0f, 1e-3f);
  // At t = 0.5 the curve is 0.25 * start + 0.5 * control + 0.25 * end, which gives (50, 50).
  // Vertex 10 is the start of segment 5.
  EXPECT_NEAR(lines[10].vertices.y, 50.0f, 1e-3f);
  // Compared exactly, unlike the midpoint: the last vertex must be the destination itself, with no
  // rounding left from evaluating the curve.
  EXPECT_EQ(lines[19].vertices, Vec2(100, 0));

  node->clear();
  gx::PointArray* spline = gx::PointArray::create(3);
  for (const Vec2& point : {Vec2(3.3f, 1.7f), Vec2(20, 40), Vec2(61.9f, 7.1f)})
    spline->addControlPoint(point);
  // Nine segments fill vertices 0 to 17. The end points have fractions that binary floats cannot
  // hold exactly, so slight rounding at either end would show in the exact comparisons below.
  node->drawCardinalSpline(spline, 0.2f, 9, kWhiteFill);
  lines = node->getLineVertices();
  EXPECT_EQ(lines[0].vertices, Vec2(3.3f, 1.7f));
  EXPECT_EQ(lines[17].vertices, Vec2(61.9f, 7.1f));

  node->clear();
  // Four segments give five points, the fifth back at angle 0, and the centre is the sixth.
  // Closed, that is six lines: vertices 8 and 9 run to the centre, 10 and 11 from there back to
  // the start.
  node->drawCircle(Vec2(10, 10), 5, 0, 4, true, kWhiteFill);
  lines = node->getLineVertices();
  EXPECT_NEAR(lines[0].vertices.x, 15.0f, 1e-4f);    // angle 0
  EXPECT_EQ(lines[9].vertices, Vec2(10, 10));        // the line to the centre
  EXPECT_EQ(lines[11].vertices, lines[0].vertices);  // closed back to the start
}

TEST_F(DrawNodeTest, ColoursAreStoredAsTruncatedBytes) {
  gx::DrawNode* node = makeNode();
  node->drawDot(Vec2(0, 0), 1, Color4F(1.0f, 0.5f, 0.25f, 0.999f));
  const gx::Color4B stored = node->getTriangleVertices()[0].colors;
  // 0.5 * 255 = 127.5, 0.25 * 255 = 63.75 and 0.999 * 255 = 254.745 all lose their fraction;
  // rounding to nearest would give 128, 64 and 255.
  EXPECT_EQ(stored, gx::Color4B(255, 127, 63, 254));
}

TEST_F(DrawNodeTest, OnlyNonEmptyBuffersQueueACommand) {
  gx::DrawNode* node = makeNode();
  gx::Renderer* renderer = harness.director()->getRenderer();
  harness.drawFrame();
  EXPECT_EQ(renderer->getDrawnBatches(), 0) << "an empty node draws nothing";

  node->drawLine(Vec2(0, 0), Vec2(10, 10), kWhiteFill);
  harness.drawFrame();
  EXPECT_EQ(renderer->getDrawnBatches(), 1);
  EXPECT_EQ(renderer->getDrawnVertices(), 2);

  // The line from the step before is still in its buffer, so this frame draws all three kinds.
  node->drawDot(Vec2(30, 30), 3, kWhiteFill);
  node->drawPoint(Vec2(50, 50), 3, kWhiteFill);
  harness.drawFrame();
  // Three and not four: the counters cover the last frame only and do not add up over frames.
  EXPECT_EQ(renderer->getDrawnBatches(), 3);
  EXPECT_EQ(renderer->getDrawnVertices(), 2 + 6 + 1);
}

TEST_F(DrawNodeTest, APointOfSizeTenCoversTenByTenPixels) {
  gx::DrawNode* node = makeNode();
  node->drawPoint(Vec2(32, 32), 10, Color4F(0, 1, 0, 1));
  harness.drawFrame();
  const int green = harness.countPixels(0, 0, 64, 64, [](const Pixel& p) { return p.g > 200 && p.r < 50; });
  // Centred on (32, 32), the point spans 27 to 37 on both axes. Its edges fall on pixel borders,
  // so exactly 10 x 10 pixels are covered.
  EXPECT_EQ(green, 100);
}

TEST_F(DrawNodeTest, ShapesAddedAfterAFrameShowOnTheNext) {
  gx::DrawNode* node = makeNode();
  // The rectangle goes into the triangle buffer and the line into the line buffer, so one frame
  // uploads both.
  node->drawSolidRect(Vec2(0, 0), Vec2(10, 10), Color4F(1, 0, 0, 1));
  node->drawLine(Vec2(0, 40), Vec2(64, 40), Color4F(1, 0, 0, 1));
  harness.drawFrame();
  // The pixel lies outside the first rectangle and below the line. Being dark now, it can turn
  // blue only through the rectangle added next.
  EXPECT_LT(harness.pixelAt(32, 20).r, 50);

  // Both buffers were uploaded once; new shapes must mark them for upload again.
  node->drawSolidRect(Vec2(20, 10), Vec2(40, 30), Color4F(0, 0, 1, 1));
  // A circle outline is made of lines, so it tests the line buffer as the rectangle above tests
  // the triangle buffer.
  node->drawCircle(Vec2(32, 50), 8, 0, 16, false, Color4F(0, 0, 1, 1));
  harness.drawFrame();
  EXPECT_GT(harness.pixelAt(32, 20).b, 200) << "the new polygon";
  EXPECT_GT(harness.countPixels(22, 40, 42, 60, [](const Pixel& p) { return p.b > 200; }), 20)
      << "the new circle";
}
