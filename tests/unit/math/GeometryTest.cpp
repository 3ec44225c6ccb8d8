#include "math/Geometry.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

using gx::AffineTransform;
using gx::Rect;
using gx::Size;
using gx::Vec2;

void expectNear(const AffineTransform& actual, const AffineTransform& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.a, expected.a, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.c, expected.c, tolerance);
  EXPECT_NEAR(actual.d, expected.d, tolerance);
  EXPECT_NEAR(actual.tx, expected.tx, tolerance);
  EXPECT_NEAR(actual.ty, expected.ty, tolerance);
}

TEST(GeometryParsers, PointAndSize) {
  struct Case {
    const char* text;
    Vec2 expected;
  };
  const Case cases[] = {
      {"{3,4}", Vec2(3, 4)},
      {"{ 3.5 , -4.25 }", Vec2(3.5f, -4.25f)},  // spaces stay in the pieces; atof skips leading ones
      {"x{1,2}y", Vec2(1, 2)},
      {"{1.123456789,0}", Vec2(1.1234567f, 0)},
      {"{3,4,5}", Vec2::ZERO},  // three pieces
      {"{3,}", Vec2::ZERO},     // empty piece
      {"{,4}", Vec2::ZERO},
      {"}3,4{", Vec2::ZERO},    // brace order
      {"{{3,4}}", Vec2::ZERO},  // nested brace
      {"{}", Vec2::ZERO},       // nothing between
      {"{3,4", Vec2::ZERO},     // no closing brace
      {"3,4}", Vec2::ZERO},     // no opening brace
      {"", Vec2::ZERO},
      {"{3}", Vec2::ZERO},  // one piece
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gx::PointFromString(c.text), c.expected) << c.text;
    EXPECT_EQ(gx::SizeFromString(c.text), Size(c.expected.x, c.expected.y)) << c.text;
  }
}

TEST(GeometryParsers, SplitWithFormFillsOrEmptiesTheList) {
  std::vector<std::string> pieces;
  ASSERT_TRUE(gx::splitWithForm("{ab, cd}", pieces));
  EXPECT_EQ(pieces, (std::vector<std::string>{"ab", " cd"}));

  pieces = {"kept"};
  EXPECT_FALSE(gx::splitWithForm("}{", pieces));  // fails at once: the list is left alone
  EXPECT_EQ(pieces, std::vector<std::string>{"kept"});

  pieces.clear();
  EXPECT_FALSE(gx::splitWithForm("{a,b,c}", pieces));  // split, then refused: the list is emptied
  EXPECT_TRUE(pieces.empty());
}

TEST(GeometryParsers, Rect) {
  struct Case {
    const char* text;
    Rect expected;
  };
  const Case cases[] = {
      {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
      {"{{-1.5, 2}, {30, 40.25}}", Rect(-1.5f, 2, 30, 40.25f)},
      {"{{1,2},{3}}", Rect::ZERO},
      {"", Rect::ZERO},
      {"{{1,2},{3,4}", Rect::ZERO},  // only two closing braces
      {"{1,2,3,4}", Rect::ZERO},
      {"{{1,2}{3,4}}", Rect::ZERO},  // no comma after the point
      {"{{1,2},{3,4,5}}", Rect::ZERO},
      {"{{,2},{3,4}}", Rect::ZERO},
      {"}}}{", Rect::ZERO},  // closing braces before the opening one
      {"{{{{{{", Rect::ZERO},
      {"{}}}", Rect::ZERO},
  };
  for (const Case& c : cases) EXPECT_EQ(gx::RectFromString(c.text), c.expected) << c.text;
}

TEST(GeometryRect, EdgesCountAsInsideAndTouchingRectsIntersect) {
  const Rect rect(0, 0, 10, 20);
  for (Vec2 p : {Vec2(0, 0), Vec2(10, 0), Vec2(0, 20), Vec2(10, 20), Vec2(5, 0), Vec2(10, 7), Vec2(5, 5)}) {
    EXPECT_TRUE(rect.containsPoint(p)) << p.x << "," << p.y;
  }
  for (Vec2 p : {Vec2(-0.01f, 5), Vec2(10.01f, 5), Vec2(5, 20.01f), Vec2(5, -0.01f)}) {
    EXPECT_FALSE(rect.containsPoint(p)) << p.x << "," << p.y;
  }
  EXPECT_TRUE(rect.intersectsRect(Rect(10, 0, 5, 5)));   // shares an edge
  EXPECT_TRUE(rect.intersectsRect(Rect(10, 20, 1, 1)));  // shares a corner
  EXPECT_TRUE(rect.intersectsRect(Rect(2, 2, 1, 1)));    // inside
  EXPECT_FALSE(rect.intersectsRect(Rect(10.5f, 0, 5, 5)));
  EXPECT_FALSE(rect.intersectsRect(Rect(0, -5, 5, 4.5f)));
  EXPECT_EQ(rect.unionWithRect(Rect(-5, 5, 1, 30)), Rect(-5, 0, 15, 35));
}

TEST(GeometryRect, EqualityWithinFloatEpsilon) {
  EXPECT_TRUE(Size(1, 1).equals(Size(1 + 1e-8f, 1)));
  EXPECT_FALSE(Size(1, 1).equals(Size(1 + 1e-6f, 1)));
  EXPECT_TRUE(Rect(0, 0, 1, 1).equals(Rect(1e-8f, 0, 1, 1)));
  EXPECT_FALSE(Rect(0, 0, 1, 1).equals(Rect(0, 0, 1, 1.00001f)));
  EXPECT_EQ(Size(1, 2) + Size(3, 4), Size(4, 6));
  EXPECT_EQ(Size(1, 2) - Size(3, 4), Size(-2, -2));
  EXPECT_EQ(Size(1, 2) * 3, Size(3, 6));
}

TEST(GeometryAffine, PointsAndRects) {
  const AffineTransform t = gx::AffineTransformMake(2, 0, 0, 3, 10, 20);
  EXPECT_EQ(gx::__CCPointApplyAffineTransform(Vec2(1, 1), t), Vec2(12, 23));

  // A quarter turn counter-clockwise maps (x, y) to (−y, x); the result is the bounding
  // box of the turned corners.
  const AffineTransform turn = gx::AffineTransformRotate(AffineTransform::IDENTITY, 1.5707964f);
  const Rect turned = gx::RectApplyAffineTransform(Rect(0, 0, 4, 2), turn);
  EXPECT_NEAR(turned.origin.x, -2.0f, 1e-6f);
  EXPECT_NEAR(turned.origin.y, 0.0f, 1e-6f);
  EXPECT_NEAR(turned.size.width, 2.0f, 1e-6f);
  EXPECT_NEAR(turned.size.height, 4.0f, 1e-6f);

  gx::Mat4 matrix;
  gx::Mat4::createTranslation(5, 6, 7, &matrix);
  matrix.scale(2, 2, 2);
  EXPECT_EQ(gx::PointApplyTransform(Vec2(1, 1), matrix), Vec2(7, 8));
  EXPECT_EQ(gx::RectApplyTransform(Rect(1, 1, 2, 3), matrix), Rect(7, 8, 4, 6));
}

TEST(GeometryAffine, PointTransformRoundsOnceFromDoublePrecision) {
  // In float, 16777216 + 1 loses the 1 before tx = -16777216 is added; in double it does not.
  const AffineTransform t = gx::AffineTransformMake(1, 0, 0, 1, -16777216.0f, 0);
  EXPECT_EQ(gx::__CCPointApplyAffineTransform(Vec2(16777216.0f, 0), t).x, 0.0f);
  const AffineTransform sum = gx::AffineTransformMake(1, 0, 1, 1, -16777216.0f, 0);
  EXPECT_EQ(gx::__CCPointApplyAffineTransform(Vec2(16777216.0f, 1), sum).x, 1.0f);
}

TEST(GeometryAffine, TranslateRotateConcatInvert) {
  const AffineTransform scaled = gx::AffineTransformMake(2, 0, 0, 2, 1, 1);
  const AffineTransform moved = gx::AffineTransformTranslate(scaled, 3, 4);
  EXPECT_EQ(moved.tx, 7.0f);  // the step is taken in the scaled space
  EXPECT_EQ(moved.ty, 9.0f);

  const AffineTransform rotated = gx::AffineTransformRotate(scaled, 0.5f);
  const float s = std::sin(0.5f), k = std::cos(0.5f);
  expectNear(rotated, gx::AffineTransformMake(2 * k, 2 * s, -2 * s, 2 * k, 1, 1));

  // t1 then t2: scale by 2 and move by (1, 1), then move by (10, 0).
  const AffineTransform step = gx::AffineTransformMake(1, 0, 0, 1, 10, 0);
  const AffineTransform both = gx::AffineTransformConcat(scaled, step);
  EXPECT_EQ(gx::__CCPointApplyAffineTransform(Vec2(1, 1), both), Vec2(13, 3));

  expectNear(gx::AffineTransformInvert(AffineTransform::IDENTITY), AffineTransform::IDENTITY);
  const AffineTransform general = gx::AffineTransformMake(1.5f, 0.3f, -0.7f, 2, 5, -3);
  expectNear(gx::AffineTransformConcat(general, gx::AffineTransformInvert(general)),
             AffineTransform::IDENTITY);

  // A singular transform is not detected.
  const AffineTransform flat = gx::AffineTransformInvert(gx::AffineTransformMake(1, 2, 2, 4, 0, 0));
  EXPECT_FALSE(std::isfinite(flat.a));
}

TEST(GeometryLines, VertexLineIntersect) {
  float t = -1;
  ASSERT_TRUE(gx::ccVertexLineIntersect(0, 0, 4, 0, 1, -1, 1, 1, &t));
  EXPECT_FLOAT_EQ(t, 0.25f);
  ASSERT_TRUE(gx::ccVertexLineIntersect(0, 0, 2, 2, 0, 2, 2, 0, &t));  // diagonals of a square
  EXPECT_NEAR(t, 0.5f, 1e-6f);
  EXPECT_FALSE(gx::ccVertexLineIntersect(0, 0, 4, 0, 0, 1, 4, 1, &t));  // parallel
  EXPECT_FALSE(gx::ccVertexLineIntersect(1, 1, 1, 1, 0, 1, 4, 1, &t));  // A == B
  EXPECT_FALSE(gx::ccVertexLineIntersect(0, 0, 4, 0, 2, 2, 2, 2, &t));  // P == Q
}

TEST(GeometryLines, TwoPointPolylineGivesPerpendicularOffsets) {
  const Vec2 points[2] = {Vec2(0, 0), Vec2(10, 0)};
  Vec2 vertices[4];
  gx::ccVertexLineToPolygon(points, 4, vertices, 0, 2);
  // Both ends offset by half the stroke across the line, on matching sides.
  EXPECT_EQ(vertices[0], Vec2(0, -2));
  EXPECT_EQ(vertices[1], Vec2(0, 2));
  EXPECT_EQ(vertices[2], Vec2(10, -2));
  EXPECT_EQ(vertices[3], Vec2(10, 2));
}

TEST(GeometryLines, CornersKeepTheStripWidthAndUntwisted) {
  // A right angle (90 degrees, between 70 and 170): the middle offset is along the bisector.
  const Vec2 points[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)};
  Vec2 vertices[6];
  gx::ccVertexLineToPolygon(points, 2, vertices, 0, 3);
  const float diagonal = std::sqrt(0.5f);
  EXPECT_NEAR(vertices[2].distance(points[1]), 1.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(vertices[2].x - 10), diagonal, 1e-6f);
  // Every consecutive pair forms a quad whose sides do not cross.
  for (int i = 0; i < 2; ++i) {
    float s = 0, t = 0;
    const bool crossing = Vec2::isLineIntersect(vertices[2 * i], vertices[2 * i + 2], vertices[2 * i + 1],
                                                vertices[2 * i + 3], &s, &t);
    EXPECT_FALSE(crossing && s >= 0 && s <= 1 && t >= 0 && t <= 1) << "pair " << i;
  }
}

TEST(GeometryLines, FoldBackCornerStillHasWidth) {
  // The path goes out and comes straight back to its start. Both unit vectors at the middle
  // point are the same, and their dot product rounds to just above 1 here.
  const Vec2 points[3] = {Vec2(0, 0), Vec2(0.37f, 0.22f), Vec2(0, 0)};
  Vec2 vertices[6];
  gx::ccVertexLineToPolygon(points, 2, vertices, 0, 3);
  EXPECT_NEAR(vertices[2].distance(vertices[3]), 2.0f, 1e-5f);
}

TEST(GeometryLines, ExtendingAStripLeavesEarlierPairsAlone) {
  // A streak grows one point at a time: the second call adds point 2 and reads, but does
  // not change, the pair of point 1.
  const Vec2 points[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0)};
  Vec2 vertices[6];
  gx::ccVertexLineToPolygon(points, 2, vertices, 0, 2);
  const Vec2 firstPairs[4] = {vertices[0], vertices[1], vertices[2], vertices[3]};
  EXPECT_EQ(firstPairs[2], Vec2(10, -1));
  EXPECT_EQ(firstPairs[3], Vec2(10, 1));

  gx::ccVertexLineToPolygon(points, 2, vertices, 2, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(vertices[i], firstPairs[i]) << i;
  EXPECT_EQ(vertices[4], Vec2(20, -1));  // same side as the pair before it
  EXPECT_EQ(vertices[5], Vec2(20, 1));

  Vec2 untouched[2] = {Vec2(7, 7), Vec2(8, 8)};
  gx::ccVertexLineToPolygon(points, 2, untouched, 0, 1);  // a single point: nothing to do
  EXPECT_EQ(untouched[0], Vec2(7, 7));
}

}  // namespace
