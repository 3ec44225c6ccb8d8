// The transform actions: what each sets on the node part way and at the end, the shorter
// turn of the To rotations and skews, the additive position rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "2d/ActionTransform.h"
#include "unit/2d/ActionTestSupport.h"

using gx::Node;
using gx::Vec2;
using gx::Vec3;
using gxtest::ActionTest;

namespace {

// Starts the action on the node and updates it at each progress, returning what `read`
// gives after each update.
std::vector<float> sample(gx::ActionInterval* action, Node* node, std::initializer_list<float> progress,
                          const std::function<float(Node*)>& read) {
  // The start comes first because the updates measure from the state the node has at that moment.
  // The progress values go straight to update as fractions of the whole, so neither the duration
  // nor a clock plays a part.
  action->startWithTarget(node);
  std::vector<float> values;
  for (float t : progress) {
    action->update(t);
    values.push_back(read(node));
  }
  return values;
}

// Values equal to within rounding.
auto near(std::vector<float> expected) {
  // Pointwise also fails when the two lists differ in length, so a missing sample cannot pass.
  return testing::Pointwise(testing::FloatNear(1e-4f), std::move(expected));
}

// Reads one skew rotation instead of the common rotation, so the same reader also serves the test
// where the two differ.
float rotationX(Node* n) {
  return n->getRotationSkewX();
}
float rotationY(Node* n) {
  return n->getRotationSkewY();
}

}  // namespace

// The end is the reduced start plus the wrapped difference, so it may lie outside one turn: from
// 350 to 10 the difference -340 becomes +20, giving 360 half way and 370 at the end. Reducing
// keeps the sign, which is why -190 stays -190.
TEST_F(ActionTest, RotateToTakesTheShorterWayFromAStartReducedToOneTurn) {
  struct Case {
    float start;
    float destination;
    std::vector<float> atHalfAndEnd;
  };
  const Case cases[] = {
      {350, 10, {360, 370}},      // +20, not -340
      {10, 350, {0, -10}},        // -20
      {-190, 170, {-190, -190}},  // the difference 360 wraps to 0: the same orientation
      {725, 0, {2.5f, 0}},        // 725 reduces to 5
      {0, 180, {90, 180}},        // exactly half a turn goes the positive way
  };
  for (const Case& c : cases) {
    // The cases share one node, and the case before leaves it at its own end angle, so each sets
    // its start afresh.
    node_->setRotation(c.start);
    EXPECT_THAT(sample(gx::RotateTo::create(1, c.destination), node_, {0.5f, 1}, rotationX),
                near(c.atHalfAndEnd))
        << c.start << " to " << c.destination;
  }
}

TEST_F(ActionTest, RotationsUseTheSkewSettersWhenTheSkewRotationsDiffer) {
  node_->setRotationSkewX(10);
  node_->setRotationSkewY(20);
  auto* rotate = gx::RotateTo::create(1, 90);
  // Each skew rotation goes its own way to 90: X from 10 is at 10 + 80/2 = 50, Y from 20 is at 20
  // + 70/2 = 55.
  EXPECT_EQ(sample(rotate, node_, {0.5f}, rotationX), std::vector<float>{50});
  EXPECT_FLOAT_EQ(node_->getRotationSkewY(), 55);

  // The RotateTo left 50 and 55 behind. From 10 and 20 again, the RotateBy takes Y to 50 and then
  // 80, and X to 40.
  node_->setRotationSkewX(10);
  node_->setRotationSkewY(20);
  EXPECT_EQ(sample(gx::RotateBy::create(1, 30, 60), node_, {0.5f, 1}, rotationY),
            (std::vector<float>{50, 80}));
  EXPECT_FLOAT_EQ(node_->getRotationSkewX(), 40);

  node_->setRotation3D(Vec3(10, 20, 30));
  auto* by3D = gx::RotateBy::create(1, Vec3(90, 0, -30));
  by3D->startWithTarget(node_);
  by3D->update(1);
  EXPECT_EQ(node_->getRotation3D(), Vec3(100, 20, 0));
  // This starts where the RotateBy ended, at (100, 20, 0). The way from 20 to 350 is 330, which
  // wraps to -30, so Y ends at -10 and not at 350.
  auto* to3D = gx::RotateTo::create(1, Vec3(0, 350, 10));
  to3D->startWithTarget(node_);
  to3D->update(1);
  EXPECT_EQ(node_->getRotation3D(), Vec3(0, -10, 10));
}

TEST_F(ActionTest, PositionActionsAddUpAndFollowOutsideMoves) {
  // Two moves run on one node at once. Half way each has added its own half, (50, 0) and (0, 50).
  run(gx::MoveBy::create(1, Vec2(100, 0)));
  run(gx::MoveBy::create(1, Vec2(0, 100)));
  frames({0, 0.5f});
  EXPECT_EQ(node_->getPosition(), Vec2(50, 50));
  // The shift makes the position (100, 50), and the second halves add (50, 50). An action that set
  // its position from the start alone would lose the shift.
  node_->setPosition(node_->getPosition() + Vec2(50, 0));  // a script moves it meanwhile
  frames({0.5f});
  EXPECT_EQ(node_->getPosition(), Vec2(150, 100));
  EXPECT_EQ(running(), 0);

  // Jumps and curves follow the same rule.
  node_->setPosition(0, 0);
  run(gx::JumpBy::create(1, Vec2(40, 0), 10, 2));
  // The end point comes first in the config, then the two control points. This curve ends at (0,
  // 40) and the jump at (40, 0) with no height left, so together they give (40, 40).
  gx::ccBezierConfig curve{Vec2(0, 40), Vec2(10, 10), Vec2(10, 30)};
  run(gx::BezierBy::create(1, curve));
  frames({0, 1});
  EXPECT_EQ(node_->getPosition(), Vec2(40, 40));
}

TEST_F(ActionTest, JumpsPeakOncePerJumpAndANegativeCountMovesStraight) {
  const auto y = [](Node* n) { return n->getPositionY(); };
  // Three jumps take a third of the time each, so the peaks of 20 fall at 1/6, 3/6 and 5/6.
  EXPECT_THAT(sample(gx::JumpBy::create(1, Vec2(30, 0), 20, 3), node_, {1.0f / 6, 0.5f, 5.0f / 6, 1}, y),
              near({20, 20, 20, 0}));
  // With no jump to make, only the straight rise of 10 is left: 5 half way and 10 at the end.
  for (int jumps : {0, -2}) {
    node_->setPosition(0, 0);
    EXPECT_THAT(sample(gx::JumpBy::create(1, Vec2(30, 10), 20, jumps), node_, {0.5f, 1}, y), near({5, 10}))
        << jumps;
  }
  node_->setPosition(5, 5);
  auto* to = gx::JumpTo::create(1, Vec2(50, 5), 10, -1);
  to->startWithTarget(node_);
  to->update(1);
  EXPECT_EQ(node_->getPosition(), Vec2(50, 5));
}

TEST_F(ActionTest, BezierFollowsTheCubicAndBezierToReturnsToAStartItEndsAt) {
  gx::ccBezierConfig curve{Vec2(100, 0), Vec2(0, 100), Vec2(100, 100)};
  auto* by = gx::BezierBy::create(1, curve);
  by->startWithTarget(node_);
  by->update(0.5f);
  // (1 - t)^3 a + 3t(1 - t)^2 b + 3t^2(1 - t) c + t^3 d at t = 0.5
  EXPECT_FLOAT_EQ(node_->getPositionX(), 0.375f * 100 + 0.125f * 100);
  // The end point's y is 0, so the two control points alone give 37.5 + 37.5 = 75.
  EXPECT_FLOAT_EQ(node_->getPositionY(), 0.375f * 100 + 0.375f * 100);

  node_->setPosition(20, 20);
  // The points are absolute here. Measured from the start, both controls lie 60 to the right, so
  // half way x is 20 + 0.375 * 60 + 0.375 * 60 = 65, although start and end coincide.
  auto* back = gx::BezierTo::create(1, gx::ccBezierConfig{Vec2(20, 20), Vec2(80, 20), Vec2(80, 80)});
  back->startWithTarget(node_);
  back->update(0.5f);
  EXPECT_GT(node_->getPositionX(), 50);
  back->update(1);
  EXPECT_EQ(node_->getPosition(), Vec2(20, 20));
}

TEST_F(ActionTest, SkewToReducesXByHalfATurnAndYByATurn) {
  node_->setSkewX(200);
  node_->setSkewY(200);
  auto* skew = gx::SkewTo::create(1, 0, 0);
  skew->startWithTarget(node_);
  // An update at 0 writes the reduced start back to the node, which makes the reduction visible:
  // 200 becomes 20 for X, while Y stays at 200.
  skew->update(0);
  EXPECT_FLOAT_EQ(node_->getSkewX(), 20);
  EXPECT_FLOAT_EQ(node_->getSkewY(), 200);
  skew->update(1);
  EXPECT_FLOAT_EQ(node_->getSkewX(), 0);
  EXPECT_FLOAT_EQ(node_->getSkewY(), 360);  // -200 is shorter the other way round

  node_->setSkewX(10);
  auto* by = gx::SkewBy::create(1, 30, -20);
  by->startWithTarget(node_);
  by->update(1);
  EXPECT_FLOAT_EQ(node_->getSkewX(), 40);
  EXPECT_FLOAT_EQ(node_->getSkewY(), -20);  // the 360 left by the SkewTo reduces to 0
}

TEST_F(ActionTest, ScaleActions) {
  auto* to = gx::ScaleTo::create(1, 2, 3);
  // ScaleTo with two factors also takes Z to 1. Starting Z at 5 makes that visible.
  node_->setScaleZ(5);
  to->startWithTarget(node_);
  to->update(1);
  EXPECT_EQ(Vec3(node_->getScaleX(), node_->getScaleY(), node_->getScaleZ()), Vec3(2, 3, 1));

  node_->setScale(1.5f);
  node_->setScaleZ(1);
  auto* by = gx::ScaleBy::create(1, 2);
  by->startWithTarget(node_);
  by->update(0.5f);
  // ScaleBy multiplies the starting scale: 1.5 is to become 3, and half of the added 1.5 gives
  // 2.25.
  EXPECT_FLOAT_EQ(node_->getScaleX(), 2.25f);
  by->update(1);
  EXPECT_FLOAT_EQ(node_->getScaleX(), 3);
  EXPECT_FLOAT_EQ(node_->getScaleZ(), 2);
}

TEST_F(ActionTest, MoveToReversedBeforeItRanIsAMoveByNothing) {
  node_->setPosition(10, 10);
  auto* to = gx::MoveTo::create(1, Vec2(40, 50));
  // The offset is known only once the action has started and read the node's position, so a
  // reverse taken earlier has nothing to undo.
  auto* unstarted = to->reverse();
  unstarted->startWithTarget(node_);
  unstarted->update(1);
  EXPECT_EQ(node_->getPosition(), Vec2(10, 10));

  to->startWithTarget(node_);
  to->update(1);
  EXPECT_EQ(node_->getPosition(), Vec2(40, 50));
  // By now the offset is (30, 40), and the reverse moves by (-30, -40) from wherever the node
  // stands when it starts.
  auto* back = to->reverse();
  back->startWithTarget(node_);
  back->update(1);
  EXPECT_EQ(node_->getPosition(), Vec2(10, 10));
}
