// Spline actions moving a node: the positions along the curve, the ends, the By forms'
// offsets and their way back, moves made by others during the run, and point arrays too
// short to shape a curve.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "2d/ActionCatmullRom.h"
#include "2d/ActionTransform.h"
#include "support/LogCapture.h"
#include "unit/2d/ActionTestSupport.h"

using gx::Vec2;

namespace {

gx::PointArray* pointsOf(std::initializer_list<Vec2> points) {
  gx::PointArray* array = gx::PointArray::create(10);
  for (const Vec2& point : points) array->addControlPoint(point);
  return array;
}

class ActionSplineTest : public gxtest::ActionTest {
 protected:
  // The node's position after a started action's update at `time`.
  Vec2 at(gx::ActionInterval* action, float time) {
    action->update(time);
    return node_->getPosition();
  }
};

}  // namespace

// Three points, tension 0: a stretch of half the run between neighbours. At t = 0.25 the
// node is halfway along the first stretch: b = (−1/16, 9/16, 9/16, −1/16) over the points
// (0, 0), (0, 0), (100, 0), (100, 100) gives (50, −6.25).
TEST_F(ActionSplineTest, ACardinalSplinePassesThroughEveryPointInEqualShares) {
  gx::CardinalSplineTo* spline = gx::CardinalSplineTo::create(2, pointsOf({{0, 0}, {100, 0}, {100, 100}}), 0);
  node_->setPosition(Vec2(300, 300));
  spline->startWithTarget(node_);
  EXPECT_EQ(at(spline, 0), Vec2(0, 0));
  EXPECT_EQ(at(spline, 0.25f), Vec2(50, -6.25f));
  EXPECT_EQ(at(spline, 0.5f), Vec2(100, 0));
  EXPECT_EQ(at(spline, 1), Vec2(100, 100));
}

TEST_F(ActionSplineTest, CatmullRomIsTheCardinalSplineOfTensionOneHalf) {
  gx::PointArray* points = pointsOf({{0, 0}, {40, 80}, {120, 20}, {160, 90}});
  gx::CardinalSplineTo* cardinal = gx::CardinalSplineTo::create(1, points, 0.5f);
  gx::CatmullRomTo* catmullRom = gx::CatmullRomTo::create(1, points);
  gx::Node* other = gx::Node::create();
  cardinal->startWithTarget(node_);
  catmullRom->startWithTarget(other);
  for (float t : {0.1f, 0.4f, 0.7f, 0.95f}) {
    cardinal->update(t);
    catmullRom->update(t);
    EXPECT_EQ(node_->getPosition(), other->getPosition()) << t;
  }
}

TEST_F(ActionSplineTest, ByFormsMoveThroughOffsetsAndTheirReverseRetracesThePath) {
  for (bool catmullRom : {false, true}) {
    SCOPED_TRACE(catmullRom ? "CatmullRomBy" : "CardinalSplineBy");
    gx::PointArray* points = pointsOf({{0, 0}, {10, 0}, {10, 10}});
    gx::CardinalSplineBy* by =
        catmullRom ? gx::CatmullRomBy::create(1, points) : gx::CardinalSplineBy::create(1, points, 0.5f);
    gx::CardinalSplineBy* back = by->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPoints()->getControlPoints(), (std::vector<Vec2>{{0, 0}, {0, -10}, {-10, -10}}));
    EXPECT_EQ(catmullRom, dynamic_cast<gx::CatmullRomBy*>(back) != nullptr);

    node_->setPosition(Vec2(20, 30));
    by->startWithTarget(node_);
    EXPECT_EQ(at(by, 0.5f), Vec2(30, 30));
    std::vector<Vec2> forward;
    for (float t : {0.2f, 0.4f, 0.6f, 0.8f}) forward.push_back(at(by, t));
    EXPECT_EQ(at(by, 1), Vec2(30, 40));

    back->startWithTarget(node_);
    for (int k = 0; k < 4; ++k) {
      const Vec2 position = at(back, 1 - 0.2f * static_cast<float>(k + 1));
      EXPECT_NEAR(position.x, forward[k].x, 1e-4f) << k;
      EXPECT_NEAR(position.y, forward[k].y, 1e-4f) << k;
    }
    EXPECT_EQ(at(back, 1), Vec2(20, 30));
  }
}

// Another action moving the node during the run: the shift stays for the rest of the run,
// and two shifts add up.
TEST_F(ActionSplineTest, MovesMadeByOthersDuringTheRunAreKept) {
  gx::CatmullRomTo* spline = gx::CatmullRomTo::create(1, pointsOf({{0, 0}, {100, 0}, {100, 100}}));
  gx::CatmullRomTo* plain = spline->clone();
  gx::Node* reference = gx::Node::create();
  spline->startWithTarget(node_);
  plain->startWithTarget(reference);

  auto expectShift = [&](float t, const Vec2& shift) {
    spline->update(t);
    plain->update(t);
    EXPECT_EQ(node_->getPosition(), reference->getPosition() + shift) << t;
  };
  expectShift(0.1f, Vec2::ZERO);
  node_->setPosition(node_->getPosition() + Vec2(5, 0));
  expectShift(0.3f, Vec2(5, 0));
  expectShift(0.5f, Vec2(5, 0));
  node_->setPosition(node_->getPosition() + Vec2(5, -2));
  expectShift(0.7f, Vec2(10, -2));
  expectShift(1, Vec2(10, -2));
}

// An easing that overshoots hands over times outside 0 … 1: before the start the first
// stretch is extended backwards; past the end the neighbours read clamp to the last point,
// so the curve goes on from it (here straight up, the way of the last two points).
TEST_F(ActionSplineTest, TimesOutsideTheRunExtendTheCurveFromItsEnds) {
  gx::CardinalSplineTo* spline = gx::CardinalSplineTo::create(1, pointsOf({{0, 0}, {100, 0}, {100, 100}}), 0);
  spline->startWithTarget(node_);
  EXPECT_LT(at(spline, -0.1f).x, 0.0f);
  const Vec2 past = at(spline, 1.1f);
  EXPECT_EQ(past.x, 100.0f);
  EXPECT_GT(past.y, 100.0f);
  EXPECT_LT(past.y, 120.0f);
}

// A spline needs two points: fewer would divide by zero when the run is cut into stretches.
TEST_F(ActionSplineTest, ArraysOfFewerThanTwoPointsAreRefused) {
  gxtest::LogCapture log;
  EXPECT_EQ(gx::CardinalSplineTo::create(1, nullptr, 0), nullptr);
  EXPECT_EQ(gx::CardinalSplineBy::create(1, pointsOf({{5, 5}}), 0), nullptr);
  EXPECT_EQ(gx::CatmullRomTo::create(1, pointsOf({})), nullptr);
  EXPECT_EQ(gx::CatmullRomBy::create(1, pointsOf({{1, 1}})), nullptr);
  EXPECT_TRUE(log.contains("a spline needs at least two points"));

  // An array emptied after creation leaves the node where it is.
  gx::PointArray* points = pointsOf({{0, 0}, {10, 10}});
  gx::CatmullRomTo* spline = run(gx::CatmullRomTo::create(1, points));
  points->removeControlPointAtIndex(1);
  node_->setPosition(Vec2(7, 8));
  frames({0.0f, 0.5f, 0.5f});
  EXPECT_EQ(node_->getPosition(), Vec2(7, 8));
  EXPECT_EQ(spline->reverse(), nullptr) << "nor has it a way back";
}

TEST_F(ActionSplineTest, ClonesAndReversesCopyThePoints) {
  gx::PointArray* points = pointsOf({{0, 0}, {10, 0}, {10, 10}});
  gx::CardinalSplineTo* spline = gx::CardinalSplineTo::create(3, points, 0.2f);
  gx::CardinalSplineTo* copy = spline->clone();
  gx::CardinalSplineTo* back = spline->reverse();
  points->replaceControlPoint(Vec2(99, 99), 0);
  EXPECT_EQ(copy->getPoints()->getControlPointAtIndex(0), Vec2(0, 0));
  EXPECT_EQ(back->getPoints()->getControlPoints(), (std::vector<Vec2>{{10, 10}, {10, 0}, {0, 0}}));
  EXPECT_EQ(copy->getDuration(), 3.0f);
  EXPECT_EQ(dynamic_cast<gx::CatmullRomTo*>(gx::CatmullRomTo::create(1, points)->reverse()) != nullptr, true);
}
