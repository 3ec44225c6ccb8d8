/*
 * Pins down the conventions of the matrix code: constructor arguments read by rows, storage by
 * columns, vectors multiplied on the right, and a view that looks down −z. Expected values are
 * worked out by hand, or results are checked against each other, as a matrix with its inverse or a
 * quaternion with the matrix built from it. Exact comparison is used where the arithmetic has no
 * rounding or where a destination must stay untouched; the expectNear helpers cover the rest.
 */
#include "math/Mat4.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "math/MathUtil.h"

namespace {

using gx::Mat4;
using gx::Quaternion;
using gx::Vec3;
using gx::Vec4;

// Rotation angles are in radians, whereas createPerspective takes its field of view in degrees.
constexpr float kHalfPi = 1.5707963267948966f;
constexpr float kPi = 3.14159265358979f;

// The index in a failure message counts in storage order: element i is row i % 4 of column i / 4,
// so element 12 is the x translation.
void expectNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vec3 transformPoint(const Mat4& m, const Vec3& p) {
  Vec3 result;
  m.transformPoint(p, &result);
  return result;
}

// A general, well-conditioned affine matrix: translate · rotate · scale.
Mat4 makeTrs(const Vec3& t, const Quaternion& r, const Vec3& s) {
  Mat4 translation, rotation, scale;
  Mat4::createTranslation(t, &translation);
  Mat4::createRotation(r, &rotation);
  Mat4::createScale(s, &scale);
  // The rightmost factor acts first: a point is scaled, then rotated, then moved, so the
  // translation is not affected by the other two.
  return translation * rotation * scale;
}

TEST(Mat4, SixteenFloatConstructorReadsRowsStoresColumns) {
  Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // The second stored float is 5, the start of the second argument row, because storage runs down
  // the first column. The fourth argument, 4, ends up at index 12.
  EXPECT_EQ(m.m[0], 1);
  EXPECT_EQ(m.m[1], 5);
  EXPECT_EQ(m.m[4], 2);
  EXPECT_EQ(m.m[12], 4);
  EXPECT_EQ(m.m[15], 16);

  const float stored[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The array constructor takes the floats in storage order and does not transpose them, unlike
  // the one with sixteen arguments.
  EXPECT_EQ(std::memcmp(Mat4(stored).m, stored, sizeof(stored)), 0);
  EXPECT_TRUE(Mat4().isIdentity());
  EXPECT_EQ(Mat4::IDENTITY, Mat4());
}

TEST(Mat4, ProductMatchesHandComputedRowTimesColumn) {
  const Mat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const Mat4 b(2, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1);
  // The first element is row (1, 2, 3, 4) times column (2, 0, 1, 0): 2 + 3 = 5. The end of that
  // row uses column (1, 0, 0, 1): 1 + 4 = 5.
  const Mat4 expected(5, 2, 3, 5, 17, 6, 7, 13, 29, 10, 11, 21, 41, 14, 15, 29);

  EXPECT_EQ(a * b, expected);
  Mat4 product;
  Mat4::multiply(a, b, &product);
  EXPECT_EQ(product, expected);
  Mat4 inPlace = a;
  // The member form puts its argument on the right, giving a * b and not b * a.
  inPlace.multiply(b);
  EXPECT_EQ(inPlace, expected);
}

// The output may be the left input, the right input or both at once. Writing elements before all
// the inputs have been read would spoil the later sums.
TEST(Mat4, RawProductMayWriteOverEitherInput) {
  const Mat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const Mat4 b(2, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1);
  const Mat4 expected(5, 2, 3, 5, 17, 6, 7, 13, 29, 10, 11, 21, 41, 14, 15, 29);

  Mat4 left = a;
  gx::MathUtil::multiplyMatrix(left.m, b.m, left.m);
  EXPECT_EQ(left, expected);
  Mat4 right = b;
  gx::MathUtil::multiplyMatrix(a.m, right.m, right.m);
  EXPECT_EQ(right, expected);
  Mat4 square = a;
  gx::MathUtil::multiplyMatrix(square.m, square.m, square.m);
  EXPECT_EQ(square, a * a);
}

TEST(Mat4, ProductAppliesRightFactorFirst) {
  Mat4 translation, rotation;
  Mat4::createTranslation(10, 0, 0, &translation);
  Mat4::createRotationZ(kHalfPi, &rotation);

  // Rotate (1, 0, 0) to (0, 1, 0), then move it by 10 along x.
  expectNear(transformPoint(translation * rotation, Vec3(1, 0, 0)), Vec3(10, 1, 0));
  // Move to (11, 0, 0) first, then rotate to (0, 11, 0).
  expectNear(transformPoint(rotation * translation, Vec3(1, 0, 0)), Vec3(0, 11, 0));

  EXPECT_EQ(translation.m[12], 10);
  EXPECT_EQ(translation.getTranslation(), Vec3(10, 0, 0));
}

TEST(Mat4, TranslateIsTranslationInOwnSpace) {
  Mat4 rotation;
  Mat4::createRotationZ(kHalfPi, &rotation);
  Mat4 translated = rotation;
  // The step multiplies on the right, so it is taken along the rotated axes: 5 along x comes out
  // as 5 along y.
  translated.translate(5, 0, 0);

  Mat4 translation;
  Mat4::createTranslation(5, 0, 0, &translation);
  expectNear(translated, rotation * translation);
  expectNear(transformPoint(translated, Vec3(0, 0, 0)), Vec3(0, 5, 0));
}

// A point is transformed as if its w were 1 and a direction as if it were 0. Each coordinate is
// doubled, and only the point then gains (1, 2, 3). A Vec4 brings its own w, which makes the same
// choice.
TEST(Mat4, PointsMoveDirectionsDoNot) {
  const Mat4 m = makeTrs(Vec3(1, 2, 3), Quaternion(), Vec3(2, 2, 2));
  Vec3 point(1, 1, 1);
  m.transformPoint(&point);
  EXPECT_EQ(point, Vec3(3, 4, 5));
  Vec3 direction(1, 1, 1);
  m.transformVector(&direction);
  EXPECT_EQ(direction, Vec3(2, 2, 2));

  Vec4 homogeneous(1, 1, 1, 1);
  m.transformVector(&homogeneous);
  EXPECT_EQ(homogeneous, Vec4(3, 4, 5, 1));
  Vec4 out;
  m.transformVector(Vec4(1, 0, 0, 0), &out);
  EXPECT_EQ(out, Vec4(2, 0, 0, 0));
}

TEST(Mat4, TransformIntoVec3WritesExactlyThreeFloats) {
  struct Guarded {
    Vec3 v;
    // It sits directly behind the three floats of v, so a fourth float written there would replace
    // 42 with the last row's sum, 13 + 14 + 15 + 16 = 58.
    float guard;
  } target{Vec3(), 42.0f};
  Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  m.transformVector(1, 1, 1, 1, &target.v);
  EXPECT_EQ(target.v, Vec3(10, 26, 42));
  EXPECT_EQ(target.guard, 42.0f);

  float raw[4] = {0, 0, 0, -7};
  // The raw form keeps to three floats as well, so an array of three is large enough for its
  // result.
  gx::MathUtil::transformVec4(m.m, 1, 1, 1, 1, raw);
  EXPECT_EQ(raw[3], -7);
}

TEST(Mat4, InverseOfTranslateScaleIsHandComputed) {
  Mat4 m = makeTrs(Vec3(1, 2, 3), Quaternion(), Vec3(2, 4, 8));
  ASSERT_TRUE(m.inverse());
  // The scales turn into 1/2, 1/4 and 1/8, and the translation into −1/2, −2/4 and −3/8, since
  // undoing the move comes before undoing the scale.
  const Mat4 expected(0.5f, 0, 0, -0.5f, 0, 0.25f, 0, -0.5f, 0, 0, 0.125f, -0.375f, 0, 0, 0, 1);
  expectNear(m, expected, 1e-7f);
}

TEST(Mat4, InverseUndoesGeneralMatrices) {
  // These cover a rotation with uneven scale, a mirrored matrix with negative determinant, and one
  // whose last row is not (0, 0, 0, 1), which an inverse meant for affine matrices alone would get
  // wrong.
  const Mat4 matrices[] = {
      makeTrs(Vec3(5, -3, 2), Quaternion(Vec3(1, 2, 3), 0.7f), Vec3(2, 0.5f, 3)),
      makeTrs(Vec3(0, 0, -100), Quaternion(Vec3(0, 1, 0), 2.5f), Vec3(1, 1, -1)),
      Mat4(2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 1, 2, 0.5f, 0, 0, 1),  // projective bottom row
  };
  for (const Mat4& m : matrices) {
    expectNear(m * m.getInversed(), Mat4::IDENTITY, 1e-5f);
    expectNear(m.getInversed() * m, Mat4::IDENTITY, 1e-5f);
  }
}

TEST(Mat4, SingularMatrixIsLeftAlone) {
  Mat4 m(1, 0, 0, 4, 2, 0, 0, 5, 3, 0, 1, 6, 0, 0, 0, 1);  // second column zero
  const Mat4 original = m;
  EXPECT_EQ(m.determinant(), 0.0f);
  EXPECT_FALSE(m.inverse());
  EXPECT_EQ(m, original);
  // getInversed has no way to report failure: for a singular matrix it returns an unchanged copy.
  // Callers that need to know must use the result of inverse().
  EXPECT_EQ(m.getInversed(), original);
}

TEST(Mat4, Determinant) {
  Mat4 scale;
  Mat4::createScale(2, 3, 4, &scale);
  EXPECT_EQ(scale.determinant(), 24.0f);
  // Expanding along the last row gives −0.5 · 10 + 1 · 6 = 1.
  EXPECT_NEAR(Mat4(2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 1, 2, 0.5f, 0, 0, 1).determinant(), 1.0f, 1e-6f);
}

TEST(Mat4, TransposeSwapsRowsAndColumns) {
  Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  m.transpose();
  EXPECT_EQ(m, Mat4(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
}

TEST(Mat4, DecomposeRecoversTranslateRotateScale) {
  const Quaternion rotation(Vec3(1, 1, 0), 0.9f);
  const Mat4 m = makeTrs(Vec3(7, -8, 9), rotation, Vec3(2, 3, 4));

  Vec3 scale, translation;
  Quaternion recovered;
  ASSERT_TRUE(m.decompose(&scale, &recovered, &translation));
  expectNear(scale, Vec3(2, 3, 4));
  EXPECT_EQ(translation, Vec3(7, -8, 9));
  // A quaternion and its negative describe the same rotation, so either may come back. Comparing
  // the signs of w picks the factor that lines the two up.
  const float sign = recovered.w * rotation.w < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(recovered.x * sign, rotation.x, 1e-5f);
  EXPECT_NEAR(recovered.y * sign, rotation.y, 1e-5f);
  EXPECT_NEAR(recovered.z * sign, rotation.z, 1e-5f);
  EXPECT_NEAR(recovered.w * sign, rotation.w, 1e-5f);

  // Nothing asked: nothing to do, still true.
  EXPECT_TRUE(m.decompose(nullptr, nullptr, nullptr));
}

TEST(Mat4, DecomposeOfMirroredMatrixHasNegativeZScale) {
  Mat4 mirror;
  Mat4::createScale(1, 2, -3, &mirror);
  Vec3 scale;
  // It starts as something other than identity, so the check below also shows that decompose wrote
  // to it.
  Quaternion rotation(0.1f, 0.2f, 0.3f, 0.4f);
  ASSERT_TRUE(mirror.decompose(&scale, &rotation, nullptr));
  // The determinant is 1 · 2 · −3 = −6. The mirroring is carried by the z scale, which leaves a
  // pure rotation, here identity.
  EXPECT_EQ(scale, Vec3(1, 2, -3));
  EXPECT_TRUE(rotation.isIdentity());
}

TEST(Mat4, DecomposeOfFlatMatrixKeepsRotation) {
  Mat4 flat;
  Mat4::createScale(1, 0, 1, &flat);
  Vec3 scale(9, 9, 9);
  const Quaternion untouched(0.1f, 0.2f, 0.3f, 0.4f);
  Quaternion rotation = untouched;
  // With a y scale of 0 the second column has no direction left, so no rotation can be read from
  // it.
  EXPECT_FALSE(flat.decompose(&scale, &rotation, nullptr));
  EXPECT_EQ(scale, Vec3(1, 0, 1));  // written before the rotation was refused
  EXPECT_EQ(rotation, untouched);
  EXPECT_FALSE(flat.getRotation(&rotation));
}

TEST(Mat4, QuaternionAndMatrixAgree) {
  // Each of the four branches of the matrix-to-quaternion conversion.
  const Quaternion rotations[] = {
      Quaternion(Vec3(0, 0, 1), 0.5f),       // large trace
      Quaternion(Vec3(1, 0.1f, 0.1f), kPi),  // half turn, x dominates
      Quaternion(Vec3(0.1f, 1, 0.1f), kPi),  // half turn, y dominates
      Quaternion(Vec3(0.1f, 0.1f, 1), kPi),  // half turn, z dominates
  };
  for (const Quaternion& q : rotations) {
    Mat4 matrix;
    Mat4::createRotation(q, &matrix);
    const Vec3 point(1, -2, 3);
    // Rotating by the quaternion directly must match going through its matrix.
    expectNear(transformPoint(matrix, point), q * point);

    Quaternion back;
    Quaternion::createFromRotationMatrix(matrix, &back);
    Mat4 rebuilt;
    Mat4::createRotation(back, &rebuilt);
    // The matrices are compared instead of the quaternions because the conversion may return the
    // quaternion with all signs flipped, which rebuilds the same matrix.
    expectNear(rebuilt, matrix);
  }

  // Composition: the matrix of a product is the product of the matrices.
  const Quaternion a(Vec3(1, 0, 0), 0.3f), b(Vec3(0, 1, 1), 1.1f);
  Mat4 ma, mb, mab;
  Mat4::createRotation(a, &ma);
  Mat4::createRotation(b, &mb);
  Mat4::createRotation(a * b, &mab);
  expectNear(mab, ma * mb);

  Mat4 aboutZ, fromAxis;
  Mat4::createRotationZ(0.4f, &aboutZ);
  // The axis has length 5 and must be brought to unit length to match the plain z rotation.
  Mat4::createRotation(Vec3(0, 0, 5), 0.4f, &fromAxis);
  expectNear(aboutZ, fromAxis);
}

TEST(Mat4, PerspectiveProjection) {
  Mat4 m;
  Mat4::createPerspective(90, 2, 1, 3, &m);
  // With tangent 1 for half the angle, y is scaled by 1 and x by 1/2 for the aspect. The depth
  // terms are −(3 + 1) / (3 − 1) = −2 and −2 · 3 · 1 / (3 − 1) = −3.
  const Mat4 expected(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0);
  expectNear(m, expected, 1e-6f);

  // The near and far planes land on −1 and +1 after the divide.
  Vec4 nearPoint = m * Vec4(0, 0, -1, 1);
  // Here z is −2 · −3 − 3 = 3 and w is 3, which divides to 1.
  Vec4 farPoint = m * Vec4(0, 0, -3, 1);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-6f);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
}

TEST(Mat4, PerspectiveWithoutAngleLeavesDestination) {
  // Half of each angle is a multiple of 90 degrees, where the tangent is zero or undefined and
  // gives no usable scale. The destination must then keep its old contents.
  for (float fieldOfView : {0.0f, 180.0f, 360.0f, 540.0f, -180.0f}) {
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Mat4 before = m;
    Mat4::createPerspective(fieldOfView, 1.5f, 1, 100, &m);
    EXPECT_EQ(m, before) << fieldOfView;
  }
}

TEST(Mat4, OrthographicMapsBoxToClipCube) {
  Mat4 m;
  // Near and far are distances along −z, so −1 and 1 put z = 0 midway, where it maps to 0.
  Mat4::createOrthographicOffCenter(0, 100, 0, 50, -1, 1, &m);
  expectNear(transformPoint(m, Vec3(0, 0, 0)), Vec3(-1, -1, 0));
  expectNear(transformPoint(m, Vec3(100, 50, 0)), Vec3(1, 1, 0));
  expectNear(transformPoint(m, Vec3(50, 25, -1)), Vec3(0, 0, 1));  // z = −far lands on +1
}

TEST(Mat4, LookAtMovesEyeToOriginLookingDownMinusZ) {
  Mat4 view;
  Mat4::createLookAt(Vec3(0, 0, 10), Vec3::ZERO, Vec3::UNIT_Y, &view);
  Mat4 translation;
  Mat4::createTranslation(0, 0, -10, &translation);
  expectNear(view, translation);

  Mat4 side;
  // The up vector has length 2; the check that (10, 1, 0) lands at height 1 would fail if that
  // length leaked into the view.
  Mat4::createLookAt(10, 0, 0, 0, 0, 0, 0, 2, 0, &side);
  expectNear(transformPoint(side, Vec3(10, 0, 0)), Vec3(0, 0, 0));
  expectNear(transformPoint(side, Vec3(0, 0, 0)), Vec3(0, 0, -10));  // the target ahead
  expectNear(transformPoint(side, Vec3(10, 1, 0)), Vec3(0, 1, 0));   // up stays up
  expectNear(transformPoint(side, Vec3(10, 0, -1)), Vec3(1, 0, 0));  // right of the view
}

TEST(MathUtil, ScalarProductAndCross) {
  float m[16];
  // The factor applies to all sixteen elements, the last one included, so the result is not a
  // scaling matrix with 1 in the corner.
  gx::MathUtil::multiplyMatrix(Mat4::IDENTITY.m, 3.0f, m);
  EXPECT_EQ(Mat4(m), Mat4(3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3));

  const float u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
  float w[3];
  // x cross y gives +z, the right-handed order; swapping the inputs would give −z.
  gx::MathUtil::crossVec3(u, v, w);
  EXPECT_EQ(Vec3(w[0], w[1], w[2]), Vec3(0, 0, 1));
}

}  // namespace
