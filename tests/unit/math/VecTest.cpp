/*
 * Checks 2D and 3D vectors and the quaternion against small inputs whose results can be worked out
 * by hand. The tests share no state; each builds its own operands. Results of turns and angles get
 * a margin of 1e-6, because 1.5707963f is only close to a quarter turn.
 */
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using gx::Quaternion;
using gx::Vec2;
using gx::Vec3;

TEST(Vec2, NormalizeKeepsZeroTinyAndUnitVectors) {
  struct Case {
    Vec2 input;
    Vec2 expected;
  };
  const Case cases[] = {
      {Vec2(0, 0), Vec2(0, 0)},       {Vec2(1e-38f, 0), Vec2(1e-38f, 0)},  // below the tolerance: not divided
      {Vec2(3, 4), Vec2(0.6f, 0.8f)}, {Vec2(1, 0), Vec2(1, 0)},           {Vec2(0, -5), Vec2(0, -1)},
  };
  for (const Case& c : cases) {
    Vec2 v = c.input;
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, c.expected.x);
    EXPECT_FLOAT_EQ(v.y, c.expected.y);
    // The copying form must agree with the in-place form, also for inputs that are left undivided.
    EXPECT_EQ(c.input.getNormalized(), v);
  }
  Vec3 zero;
  zero.normalize();
  EXPECT_EQ(zero, Vec3::ZERO);
  Vec3 v(0, 3, 4);
  v.normalize();
  EXPECT_FLOAT_EQ(v.y, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
}

TEST(Vec2, EqualsIsStrictlyWithinFloatEpsilon) {
  // FLT_EPSILON is about 1.19e-7, so a gap of 1e-7 passes and 2e-7 fails; a gap of exactly
  // FLT_EPSILON already counts as different.
  EXPECT_TRUE(Vec2(0, 0).equals(Vec2(1e-7f, 0)));
  EXPECT_FALSE(Vec2(0, 0).equals(Vec2(2e-7f, 0)));
  EXPECT_FALSE(Vec2(0, 0).equals(Vec2(0, FLT_EPSILON)));
  EXPECT_TRUE(Vec2(1, 2).fuzzyEquals(Vec2(1.1f, 1.9f), 0.2f));
}

TEST(Vec2, LineIntersection) {
  float s = -1, t = -1;
  ASSERT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1), &s, &t));
  // s and t are fractions along the first and second line: (0, 0) + 0.5 * (2, 0) and (1, -1) + 0.5
  // * (0, 2) both give (1, 0).
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(t, 0.5f);

  // Lines, not segments: the crossing may lie outside both.
  ASSERT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(1, 0), Vec2(3, 1), Vec2(3, 2), &s, &t));
  // Three lengths of (1, 0) reach (3, 0), and the second line gets there one length backwards from
  // (3, 1).
  EXPECT_FLOAT_EQ(s, 3.0f);
  EXPECT_FLOAT_EQ(t, -1.0f);

  // 42 marks the outputs, to show that a call returning false leaves both untouched.
  s = t = 42;
  EXPECT_FALSE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(1, 1), Vec2(0, 1), Vec2(1, 2), &s, &t));  // parallel
  EXPECT_FALSE(Vec2::isLineIntersect(Vec2(1, 1), Vec2(1, 1), Vec2(0, 1), Vec2(1, 2), &s, &t));  // A == B
  EXPECT_FALSE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(1, 1), Vec2(2, 2), Vec2(2, 2), &s, &t));  // E == F
  EXPECT_EQ(s, 42);
  EXPECT_EQ(t, 42);
  EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1)));  // no outputs
}

TEST(Vec2, RotateByAngleAroundPivot) {
  // The offset from the pivot is (1, 0); a quarter turn makes it (0, 1), and adding the pivot back
  // gives (1, 2).
  const Vec2 rotated = Vec2(2, 1).rotateByAngle(Vec2(1, 1), 1.5707963f);
  EXPECT_NEAR(rotated.x, 1.0f, 1e-6f);
  EXPECT_NEAR(rotated.y, 2.0f, 1e-6f);
  EXPECT_NEAR(Vec2(1, 0).getAngle(Vec2(0, 1)), 1.5707963f, 1e-6f);
  EXPECT_EQ(Vec2(1, 2).getPerp(), Vec2(-2, 1));
}

TEST(Vec3, CrossProduct) {
  Vec3 result;
  // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
  Vec3::cross(Vec3(1, 2, 3), Vec3(4, 5, 6), &result);
  EXPECT_EQ(result, Vec3(-3, 6, -3));
  Vec3 inPlace(1, 0, 0);
  inPlace.cross(Vec3(0, 1, 0));
  EXPECT_EQ(inPlace, Vec3(0, 0, 1));
  EXPECT_EQ(Vec3::dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0f);
  Vec3 difference;
  Vec3::subtract(Vec3(4, 5, 6), Vec3(1, 2, 3), &difference);
  EXPECT_EQ(difference, Vec3(3, 3, 3));
}

TEST(Quaternion, DefaultIsIdentityAndRotatesVectors) {
  EXPECT_TRUE(Quaternion().isIdentity());
  const Quaternion quarterTurnZ(Vec3(0, 0, 1), 1.5707963f);
  const Vec3 turned = quarterTurnZ * Vec3(1, 0, 0);
  EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
  EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
  // Two quarter turns make a half turn.
  const Vec3 twice = (quarterTurnZ * quarterTurnZ) * Vec3(1, 0, 0);
  EXPECT_NEAR(twice.x, -1.0f, 1e-6f);
  EXPECT_NEAR(twice.y, 0.0f, 1e-6f);
}

}  // namespace
