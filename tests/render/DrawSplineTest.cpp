// Splines on screen, through the draw node and through the immediate drawing functions: the
// drawn line runs through points of the curve evaluated independently, segment by segment,
// and nothing is lit away from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "2d/ActionCatmullRom.h"
#include "2d/DrawNode.h"
#include "2d/DrawPrimitives.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "support/ImmediateNode.h"
#include "support/SceneHarness.h"

namespace DP = gx::DrawPrimitives;
using gx::Color4F;
using gx::PointArray;
using gx::Vec2;
using gxtest::Pixel;

namespace {

constexpr int kSize = 128;
constexpr unsigned int kSegments = 64;
const std::vector<Vec2> kControlPoints = {Vec2(12, 20), Vec2(40, 100), Vec2(84, 30), Vec2(116, 96)};

bool lit(const Pixel& p) {
  return p.r > 100;
}

// The curve evaluated on its own, one stretch per control point (the ends repeat the first
// and last point as their outer neighbours): the stretches between neighbouring points, and
// the last point's own stretch, which runs out along the last chord and back.
std::vector<Vec2> referenceCurve(float tension, int stepsPerSegment) {
  const int last = static_cast<int>(kControlPoints.size()) - 1;
  auto at = [&](int i) { return kControlPoints[static_cast<size_t>(std::clamp(i, 0, last))]; };
  std::vector<Vec2> curve;
  for (int k = 0; k <= last; ++k) {
    for (int step = 0; step <= stepsPerSegment; ++step) {
      const float t = static_cast<float>(step) / static_cast<float>(stepsPerSegment);
      curve.push_back(gx::ccCardinalSplineAt(at(k - 1), at(k), at(k + 1), at(k + 2), tension, t));
    }
  }
  return curve;
}

class DrawSplineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    harness.director()->setClearColor(Color4F(0, 0, 0, 1));
    holder = gx::Node::create();
    harness.scene()->addChild(holder);
    points = PointArray::create(static_cast<ssize_t>(kControlPoints.size()));
    for (const Vec2& point : kControlPoints) points->addControlPoint(point);
    points->retain();  // outlives the frames' pool drains
  }
  void TearDown() override {
    if (points != nullptr) points->release();
  }

  // Draws one frame with only `node` under the holder.
  void drawFrameWith(gx::Node* node) {
    holder->removeAllChildren();
    holder->addChild(node);
    harness.drawFrame();
  }

  // A lit pixel at each probe of the curve (within one pixel), and no lit pixel farther
  // than `tolerance` from the curve.
  ::testing::AssertionResult followsCurve(float tension, float tolerance) const {
    const std::vector<Vec2> dense = referenceCurve(tension, 200);
    for (const Vec2& probe : referenceCurve(tension, 4)) {
      const int px = static_cast<int>(std::floor(probe.x)), py = static_cast<int>(std::floor(probe.y));
      if (harness.countPixels(px - 1, py - 1, px + 2, py + 2, lit) == 0) {
        return ::testing::AssertionFailure()
               << "nothing drawn at the curve point (" << probe.x << ", " << probe.y << ")";
      }
    }
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (!lit(harness.pixelAt(x, y))) continue;
        const Vec2 centre(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        float nearest = INFINITY;
        for (const Vec2& point : dense) nearest = std::min(nearest, centre.distance(point));
        if (nearest > tolerance) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is lit " << nearest << " px away from the curve";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  gxtest::SceneHarness harness{kSize, kSize};
  gx::Node* holder = nullptr;
  PointArray* points = nullptr;  // the control points, retained by the fixture
};

}  // namespace

TEST_F(DrawSplineTest, TheDrawnLineFollowsTheCurveThroughEveryPath) {
  struct Case {
    const char* path;
    float tension;
    std::function<gx::Node*(const PointArray*)> make;
  };
  const Color4F white(1, 1, 1, 1);
  const std::vector<Case> cases = {
      {"draw node, cardinal spline of tension 0", 0.0f,
       [&](const PointArray* p) {
         gx::DrawNode* node = gx::DrawNode::create();
         node->drawCardinalSpline(p, 0.0f, kSegments, white);
         return node;
       }},
      {"draw node, Catmull-Rom", 0.5f,
       [&](const PointArray* p) {
         gx::DrawNode* node = gx::DrawNode::create();
         node->drawCatmullRom(p, kSegments, white);
         return node;
       }},
      {"immediate, cardinal spline of tension 0", 0.0f,
       [](const PointArray* p) {
         return gxtest::ImmediateNode::create([p] {
           DP::setDrawColor4F(1, 1, 1, 1);
           DP::drawCardinalSpline(p, 0.0f, kSegments);
         });
       }},
      {"immediate, Catmull-Rom", 0.5f,
       [](const PointArray* p) {
         return gxtest::ImmediateNode::create([p] {
           DP::setDrawColor4F(1, 1, 1, 1);
           DP::drawCatmullRom(p, kSegments);
         });
       }},
  };
  for (const Case& c : cases) {
    drawFrameWith(c.make(points));
    EXPECT_TRUE(followsCurve(c.tension, 2.5f)) << c.path;
    if (::testing::Test::HasFailure()) harness.save(gxtest::SceneHarness::outputPath("spline.png"));
  }
}

TEST_F(DrawSplineTest, TheTensionChangesTheDrawnCurve) {
  // Guards the check above: the tension-0 curve bulges past the tension-1 one, so a spline
  // drawn with the wrong tension is caught.
  gx::DrawNode* node = gx::DrawNode::create();
  node->drawCardinalSpline(points, 1.0f, kSegments, Color4F(1, 1, 1, 1));
  drawFrameWith(node);
  EXPECT_TRUE(followsCurve(1.0f, 2.5f));
  EXPECT_FALSE(followsCurve(0.0f, 2.5f));
}

TEST_F(DrawSplineTest, ImmediateSplinesCountTheirVerticesAndDrawNothingWithoutPoints) {
  PointArray* empty = PointArray::create(0);
  empty->retain();
  struct Case {
    const char* call;
    std::function<void()> draw;
    ssize_t vertices;
  };
  const std::vector<Case> cases = {
      {"cardinal spline", [&] { DP::drawCardinalSpline(points, 0.0f, 10); }, 11},
      {"Catmull-Rom", [&] { DP::drawCatmullRom(points, 7); }, 8},
      {"no segments", [&] { DP::drawCardinalSpline(points, 0.0f, 0); }, 0},
      {"empty array", [&] { DP::drawCatmullRom(empty, 10); }, 0},
      {"no array", [] { DP::drawCatmullRom(nullptr, 10); }, 0},
      {"more segments than any curve may have", [&] { DP::drawCatmullRom(points, 0xFFFFFFFFu); }, 0},
  };
  gx::Renderer* renderer = harness.director()->getRenderer();
  for (const Case& c : cases) {
    drawFrameWith(gxtest::ImmediateNode::create(c.draw));
    EXPECT_EQ(renderer->getDrawnVertices(), c.vertices) << c.call;
    EXPECT_EQ(renderer->getDrawnBatches(), c.vertices > 0 ? 1 : 0) << c.call;
  }
  empty->release();
}
