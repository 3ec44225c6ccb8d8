// The control-point list: where points land on insert, replace and remove, indices outside
// the array (refused or clamped, never a crash), reversing into a copy or in place, clones
// that share nothing, and the cardinal spline evaluator with the walk the drawing functions
// sample it by.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "2d/ActionCatmullRom.h"
#include "base/AutoreleasePool.h"
#include "support/LogCapture.h"

using gx::PointArray;
using gx::Vec2;

namespace {

class PointArrayTest : public ::testing::Test {
 protected:
  void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

  static PointArray* arrayOf(const std::vector<Vec2>& points) {
    PointArray* array = PointArray::create(static_cast<ssize_t>(points.size()));
    for (const Vec2& point : points) array->addControlPoint(point);
    return array;
  }
};

const Vec2 kA(1, 1), kB(2, 2), kC(3, 3), kD(4, 4), kE(5, 5);

}  // namespace

TEST_F(PointArrayTest, ACapacityReservesNothingAndTheArrayStartsEmpty) {
  PointArray* array = PointArray::create(10);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->count(), 0);

  // A count handed in from a script must not turn into an allocation.
  PointArray* huge = PointArray::create(std::numeric_limits<ssize_t>::max());
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->count(), 0);
  EXPECT_EQ(huge->getControlPoints().capacity(), 0u);
}

TEST_F(PointArrayTest, InsertReplaceAndRemoveKeepTheOrder) {
  PointArray* array = arrayOf({kA, kB});
  array->insertControlPoint(kC, 0);  // C A B
  array->insertControlPoint(kD, 3);  // C A B D: the count itself appends
  array->insertControlPoint(kE, 2);  // C A E B D
  EXPECT_EQ(array->getControlPoints(), (std::vector<Vec2>{kC, kA, kE, kB, kD}));

  array->replaceControlPoint(Vec2(9, 9), 1);
  array->removeControlPointAtIndex(0);
  array->removeControlPointAtIndex(3);
  EXPECT_EQ(array->getControlPoints(), (std::vector<Vec2>{Vec2(9, 9), kE, kB}));

  // What was added is a copy: changing the caller's point later changes nothing.
  Vec2 mine(7, 7);
  array->insertControlPoint(mine, 0);
  mine.x = 0;
  EXPECT_EQ(array->getControlPointAtIndex(0), Vec2(7, 7));
}

TEST_F(PointArrayTest, IndicesOutsideTheArrayAreLoggedAndChangeNothing) {
  struct Case {
    const char* call;
    std::function<void(PointArray*)> apply;
  };
  const std::vector<Case> cases = {
      {"insert before the first", [](PointArray* a) { a->insertControlPoint(kE, -1); }},
      {"insert past the end", [](PointArray* a) { a->insertControlPoint(kE, 4); }},
      {"replace before the first", [](PointArray* a) { a->replaceControlPoint(kE, -1); }},
      {"replace at the count", [](PointArray* a) { a->replaceControlPoint(kE, 3); }},
      {"remove before the first", [](PointArray* a) { a->removeControlPointAtIndex(-1); }},
      {"remove at the count", [](PointArray* a) { a->removeControlPointAtIndex(3); }},
      {"remove far away",
       [](PointArray* a) { a->removeControlPointAtIndex(std::numeric_limits<ssize_t>::max()); }},
  };
  for (const Case& c : cases) {
    PointArray* array = arrayOf({kA, kB, kC});
    gxtest::LogCapture log;
    c.apply(array);
    EXPECT_EQ(array->getControlPoints(), (std::vector<Vec2>{kA, kB, kC})) << c.call;
    EXPECT_TRUE(log.contains("outside")) << c.call;
  }

  // Removing from an empty array is refused the same way.
  PointArray* empty = PointArray::create(0);
  empty->removeControlPointAtIndex(0);
  EXPECT_EQ(empty->count(), 0);
}

TEST_F(PointArrayTest, ReadingClampsTheIndexAndAnEmptyArrayGivesTheOrigin) {
  PointArray* array = arrayOf({kA, kB, kC});
  EXPECT_EQ(array->getControlPointAtIndex(-3), kA);
  EXPECT_EQ(array->getControlPointAtIndex(1), kB);
  EXPECT_EQ(array->getControlPointAtIndex(array->count() + 5), kC);
  EXPECT_EQ(array->getControlPointAtIndex(std::numeric_limits<ssize_t>::min()), kA);

  gxtest::LogCapture log;
  EXPECT_EQ(PointArray::create(0)->getControlPointAtIndex(0), Vec2::ZERO);
  EXPECT_TRUE(log.contains("no points"));
}

TEST_F(PointArrayTest, ReverseMakesAReversedCopyAndReverseInlineTurnsTheArrayItself) {
  PointArray* array = arrayOf({kA, kB, kC});
  PointArray* reversed = array->reverse();
  ASSERT_NE(reversed, nullptr);
  EXPECT_NE(reversed, array);
  EXPECT_EQ(reversed->getControlPoints(), (std::vector<Vec2>{kC, kB, kA}));
  EXPECT_EQ(array->getControlPoints(), (std::vector<Vec2>{kA, kB, kC}));

  array->reverseInline();
  EXPECT_EQ(array->getControlPoints(), (std::vector<Vec2>{kC, kB, kA}));

  EXPECT_EQ(PointArray::create(0)->reverse()->count(), 0);
}

TEST_F(PointArrayTest, ACloneSharesNoPointWithItsOriginal) {
  PointArray* array = arrayOf({kA, kB});
  gx::Clonable* asClonable = array;
  auto* copy = dynamic_cast<PointArray*>(asClonable->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, array);
  EXPECT_EQ(copy->getControlPoints(), array->getControlPoints());
  EXPECT_EQ(copy->getReferenceCount(), 1u);
  EXPECT_TRUE(gx::PoolManager::getInstance()->getCurrentPool()->contains(copy)) << "autoreleased";

  copy->replaceControlPoint(kE, 0);
  array->removeControlPointAtIndex(1);
  EXPECT_EQ(array->getControlPoints(), (std::vector<Vec2>{kA}));
  EXPECT_EQ(copy->getControlPoints(), (std::vector<Vec2>{kE, kB}));
}

TEST(CardinalSplineAtTest, StartsAtP1AndEndsAtP2WhateverTheTension) {
  const Vec2 p0(-7.3f, 2.1f), p1(1.3f, -2.7f), p2(40.9f, 13.7f), p3(-3.3f, 100.1f);
  for (float tension : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f}) {
    EXPECT_EQ(gx::ccCardinalSplineAt(p0, p1, p2, p3, tension, 0.0f), p1) << "tension " << tension;
    EXPECT_EQ(gx::ccCardinalSplineAt(p0, p1, p2, p3, tension, 1.0f), p2) << "tension " << tension;
  }
}

TEST(CardinalSplineAtTest, TheMidpointFollowsTheTension) {
  // At t = 0.5 the basis is (−s/4, 1/2 + s/4, 1/2 + s/4, −s/4) with s = (1 − tension) / 2.
  const Vec2 p0(0, 0), p1(10, 0), p2(20, 20), p3(40, 20);
  struct Case {
    float tension;
    Vec2 expected;
  };
  const Case cases[] = {
      {0.0f, Vec2(14.375f, 10.0f)},   // s = 0.5
      {0.5f, Vec2(14.6875f, 10.0f)},  // s = 0.25, Catmull-Rom
      {1.0f, Vec2(15.0f, 10.0f)},     // s = 0: the neighbours no longer pull
  };
  for (const Case& c : cases) {
    const Vec2 mid = gx::ccCardinalSplineAt(p0, p1, p2, p3, c.tension, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, c.expected.x) << "tension " << c.tension;
    EXPECT_FLOAT_EQ(mid.y, c.expected.y) << "tension " << c.tension;
  }
}

TEST_F(PointArrayTest, TheDrawingWalkGivesEachControlPointAStretchAndEndsOnTheLast) {
  // Three points, six segments: each point owns a third of the walk, so samples 0, 2 and 4
  // are the points; samples 4 to 6 are the last point's stretch, out along the last chord
  // and back onto the last point.
  const std::vector<Vec2> controls = {Vec2(0, 0), Vec2(30, 10), Vec2(60, -20)};
  PointArray* array = arrayOf(controls);
  std::vector<Vec2> samples(7);
  gx::sampleCardinalSpline(*array, 0.0f, 6, samples.data());
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(samples[2 * k].x, controls[k].x, 1e-3f) << k;
    EXPECT_NEAR(samples[2 * k].y, controls[k].y, 1e-3f) << k;
  }
  EXPECT_EQ(samples[6], controls[2]) << "the strip ends exactly on the last point";
  const Vec2 between = gx::ccCardinalSplineAt(controls[0], controls[1], controls[2], controls[2], 0.0f, 0.5f);
  EXPECT_NEAR(samples[3].x, between.x, 1e-3f);
  EXPECT_NEAR(samples[3].y, between.y, 1e-3f);
  const Vec2 hook = gx::ccCardinalSplineAt(controls[1], controls[2], controls[2], controls[2], 0.0f, 0.5f);
  EXPECT_NEAR(samples[5].x, hook.x, 1e-3f);
  EXPECT_NEAR(samples[5].y, hook.y, 1e-3f);
  EXPECT_GT(samples[5].x, 60.0f) << "the last stretch leaves the last point along the last chord";

  // One control point: every sample is that point.
  PointArray* single = arrayOf({Vec2(5, 6)});
  gx::sampleCardinalSpline(*single, 0.0f, 4, samples.data());
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(samples[i], Vec2(5, 6)) << i;
}
