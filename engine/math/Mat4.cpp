/*
 * Builds 4×4 matrices, takes them apart, inverts them and applies them to vectors. The overloads
 * taking vectors forward to the ones taking floats, which start from IDENTITY or ZERO and patch a
 * few elements or write all sixteen, so a successful build leaves nothing of the old dst.
 * Element-wise work and products go to MathUtil on the raw arrays, often with the same array as
 * source and destination. Minors serves both determinant() and inverse(), and decompose() uses the
 * determinant's sign to detect mirroring. Failures are reported by a false result, except in
 * createPerspective, which silently leaves dst alone.
 */
#include "math/Mat4.h"

#include <cmath>
#include <cstring>

#include "math/MathUtil.h"

namespace gx {

// Both constants have constexpr constructors and constant arguments, so they are ready before any
// dynamic initialiser of another static object runs and can be used there.
const Mat4 Mat4::IDENTITY;
const Mat4 Mat4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

namespace {

// The twelve 2×2 minors of the upper (a) and lower (b) two rows shared by the
// determinant and the inverse.
struct Minors {
  // Each group takes the index pairs (0,1), (0,2), (0,3), (1,2), (1,3), (2,3) in that order. The a
  // values come from m[0] to m[7] and the b values from m[8] to m[15]; the formulas below depend
  // on this numbering.
  float a0, a1, a2, a3, a4, a5;
  float b0, b1, b2, b3, b4, b5;

  explicit Minors(const float* m)
      : a0(m[0] * m[5] - m[1] * m[4]),
        a1(m[0] * m[6] - m[2] * m[4]),
        a2(m[0] * m[7] - m[3] * m[4]),
        a3(m[1] * m[6] - m[2] * m[5]),
        a4(m[1] * m[7] - m[3] * m[5]),
        a5(m[2] * m[7] - m[3] * m[6]),
        b0(m[8] * m[13] - m[9] * m[12]),
        b1(m[8] * m[14] - m[10] * m[12]),
        b2(m[8] * m[15] - m[11] * m[12]),
        b3(m[9] * m[14] - m[10] * m[13]),
        b4(m[9] * m[15] - m[11] * m[13]),
        b5(m[10] * m[15] - m[11] * m[14]) {}

  // Expansion by pairs: each a minor is multiplied by the b minor of the two indices it does not
  // use, such as a0 (0,1) with b5 (2,3). The signs alternate with the index pair, not with the
  // position in the sum.
  float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

// One of the three axes of a matrix: the upper three elements of a column.
Vec3 column(const float* m, int index) {
  return Vec3(m[4 * index], m[4 * index + 1], m[4 * index + 2]);
}

}  // namespace

// `elements` must point to at least sixteen readable floats. sizeof(m) is the size of the whole
// member array, 64 bytes with 4-byte floats, not that of a pointer.
Mat4::Mat4(const float* elements) {
  std::memcpy(m, elements, sizeof(m));
}

// ---------------------------------------------------------------------------
// Builders
// ---------------------------------------------------------------------------

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
  createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

// `eye` and `target` must differ and `up` must not be parallel to the line between them, or a
// cross product or difference is zero and gives no axis.
void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst) {
  const Vec3 eye(eyeX, eyeY, eyeZ);
  Vec3 up(upX, upY, upZ);
  up.normalize();

  // Points from the target back to the eye, so things in front of the camera get a negative z.
  Vec3 zAxis = eye - Vec3(targetX, targetY, targetZ);
  zAxis.normalize();
  Vec3 xAxis;
  Vec3::cross(up, zAxis, &xAxis);
  // The cross product of two unit vectors is shorter than 1 unless they are perpendicular: with 30
  // degrees between up and zAxis its length is 0.5. Without this step the view would be squeezed.
  xAxis.normalize();
  Vec3 yAxis;
  Vec3::cross(zAxis, xAxis, &yAxis);
  yAxis.normalize();

  // The rows of the rotation are the camera axes; the translation moves the eye to the
  // origin.
  float* r = dst->m;
  r[0] = xAxis.x;
  r[1] = yAxis.x;
  r[2] = zAxis.x;
  r[3] = 0.0f;
  r[4] = xAxis.y;
  r[5] = yAxis.y;
  r[6] = zAxis.y;
  r[7] = 0.0f;
  r[8] = xAxis.z;
  r[9] = yAxis.z;
  r[10] = zAxis.z;
  r[11] = 0.0f;
  // With the eye at (0, 0, 10) looking at the origin, zAxis is (0, 0, 1) and m[14] is −10, so the
  // target lands at z = −10 in camera space.
  r[12] = -xAxis.dot(eye);
  r[13] = -yAxis.dot(eye);
  r[14] = -zAxis.dot(eye);
  r[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                             Mat4* dst) {
  const float theta = MATH_DEG_TO_RAD(fieldOfView) * 0.5f;
  // At a multiple of pi/2 the half angle has no usable tangent (0 or infinite). Both sides
  // of each multiple count: rounding puts 3 × 180 degrees just below one.
  constexpr double halfPi = 1.5707963705062866;
  // fmod brings any angle, also a negative one, into one interval of pi/2, so a single pair of
  // comparisons covers every multiple, including a field of view of 0.
  const double remainder = std::fabs(std::fmod(static_cast<double>(theta), halfPi));
  if (remainder < MATH_EPSILON || halfPi - remainder < MATH_EPSILON) return;

  const float f = static_cast<float>(1.0 / std::tan(static_cast<double>(theta)));
  const float fn = 1.0f / (zFarPlane - zNearPlane);

  *dst = ZERO;
  // Only x is divided by the aspect ratio, so the vertical angle stays fixed. At 60 degrees f is
  // about 1.732; with an aspect ratio of 2, m[0] is about 0.866.
  dst->m[0] = (1.0f / aspectRatio) * f;
  dst->m[5] = f;
  dst->m[10] = -(zFarPlane + zNearPlane) * fn;
  // Copies −z into w, so the later division by w shrinks distant things. With near 1 and far 3,
  // m[10] is −2 and m[14] is −3: z = −1 gives −1 / 1 = −1 and z = −3 gives 3 / 3 = 1.
  dst->m[11] = -1.0f;
  dst->m[14] = -2.0f * zFarPlane * zNearPlane * fn;
}

void Mat4::createOrthographic(float width, float height, float zNearPlane, float zFarPlane, Mat4* dst) {
  const float halfWidth = width / 2.0f;
  const float halfHeight = height / 2.0f;
  createOrthographicOffCenter(-halfWidth, halfWidth, -halfHeight, halfHeight, zNearPlane, zFarPlane, dst);
}

// Maps left and right to −1 and 1, bottom and top likewise, and z = −near and z = −far to −1 and
// 1. With left 0 and right 800, m[0] is 0.0025 and m[12] is −1, so x = 800 gives 1. Opposite
// bounds must differ, since their differences are divisors.
void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                       float zFarPlane, Mat4* dst) {
  *dst = ZERO;
  dst->m[0] = 2.0f / (right - left);
  dst->m[5] = 2.0f / (top - bottom);
  dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
  dst->m[12] = (left + right) / (left - right);
  dst->m[13] = (top + bottom) / (bottom - top);
  dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
  dst->m[15] = 1.0f;
}

// The formula yields a pure rotation only for a unit quaternion. A quarter turn about z, (0, 0,
// 0.7071, 0.7071), gives m[0] = 0, m[1] = 1 and m[4] = −1, which turns +x into +y.
void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
  const float x2 = q.x + q.x;
  const float y2 = q.y + q.y;
  const float z2 = q.z + q.z;

  float* r = dst->m;
  r[0] = 1.0f - q.y * y2 - q.z * z2;
  r[1] = q.x * y2 + q.w * z2;
  r[2] = q.x * z2 - q.w * y2;
  r[3] = 0.0f;
  r[4] = q.x * y2 - q.w * z2;
  r[5] = 1.0f - q.x * x2 - q.z * z2;
  r[6] = q.y * z2 + q.w * x2;
  r[7] = 0.0f;
  r[8] = q.x * z2 + q.w * y2;
  r[9] = q.y * z2 - q.w * x2;
  r[10] = 1.0f - q.x * x2 - q.y * y2;
  r[11] = 0.0f;
  r[12] = 0.0f;
  r[13] = 0.0f;
  r[14] = 0.0f;
  r[15] = 1.0f;
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst) {
  createRotation(Quaternion(axis, angle), dst);
}

// A positive angle turns +y towards +z.
void Mat4::createRotationX(float angle, Mat4* dst) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  *dst = IDENTITY;
  dst->m[5] = c;
  dst->m[6] = s;
  dst->m[9] = -s;
  dst->m[10] = c;
}

// A positive angle turns +z towards +x, so the minus sign sits in the first column here, unlike in
// the X and Z versions.
void Mat4::createRotationY(float angle, Mat4* dst) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  *dst = IDENTITY;
  dst->m[0] = c;
  dst->m[2] = -s;
  dst->m[8] = s;
  dst->m[10] = c;
}

// A positive angle turns +x towards +y.
void Mat4::createRotationZ(float angle, Mat4* dst) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  *dst = IDENTITY;
  dst->m[0] = c;
  dst->m[1] = s;
  dst->m[4] = -s;
  dst->m[5] = c;
}

void Mat4::createScale(const Vec3& scale, Mat4* dst) {
  createScale(scale.x, scale.y, scale.z, dst);
}

void Mat4::createScale(float xScale, float yScale, float zScale, Mat4* dst) {
  *dst = IDENTITY;
  dst->m[0] = xScale;
  dst->m[5] = yScale;
  dst->m[10] = zScale;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst) {
  createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst) {
  *dst = IDENTITY;
  dst->m[12] = xTranslation;
  dst->m[13] = yTranslation;
  dst->m[14] = zTranslation;
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
  // Translation, and scale further down, are written before the zero-length check, so they hold
  // valid results even when the method returns false.
  if (translation) translation->set(m[12], m[13], m[14]);
  if (scale == nullptr && rotation == nullptr) return true;

  Vec3 xAxis = column(m, 0);
  Vec3 yAxis = column(m, 1);
  Vec3 zAxis = column(m, 2);
  const float scaleX = xAxis.length();
  const float scaleY = yAxis.length();
  float scaleZ = zAxis.length();
  // Lengths are never negative, so a mirroring would be lost. Negating scaleZ also flips zAxis
  // when it is divided below, which leaves a proper rotation that a quaternion can express.
  if (determinant() < 0.0f) scaleZ = -scaleZ;  // a mirrored matrix
  if (scale) scale->set(scaleX, scaleY, scaleZ);
  if (rotation == nullptr) return true;

  if (scaleX < MATH_TOLERANCE || scaleY < MATH_TOLERANCE || std::fabs(scaleZ) < MATH_TOLERANCE) return false;

  xAxis.scale(1.0f / scaleX);
  yAxis.scale(1.0f / scaleY);
  zAxis.scale(1.0f / scaleZ);

  // The quaternion of a rotation matrix, taken from its largest diagonal term for
  // precision. The roots are taken in double precision.
  auto halfInverseRoot = [](float value) {
    return static_cast<float>(0.5 / std::sqrt(static_cast<double>(value)));
  };
  // For a rotation matrix this sum is 4w², so s becomes 1 / (4w) and 0.25 / s gives w back.
  const float trace = xAxis.x + yAxis.y + zAxis.z + 1.0f;
  if (trace > MATH_EPSILON) {
    const float s = halfInverseRoot(trace);
    rotation->set((yAxis.z - zAxis.y) * s, (zAxis.x - xAxis.z) * s, (xAxis.y - yAxis.x) * s, 0.25f / s);
  } else if (xAxis.x > yAxis.y && xAxis.x > zAxis.z) {
    // Near a half turn w is almost 0 and cannot be a divisor, so the largest of x, y and z is
    // found first. A half turn about x has the diagonal (1, −1, −1): the root is taken of 4, s is
    // 0.25 and x is 1.
    const float s = halfInverseRoot(1.0f + xAxis.x - yAxis.y - zAxis.z);
    rotation->set(0.25f / s, (yAxis.x + xAxis.y) * s, (zAxis.x + xAxis.z) * s, (yAxis.z - zAxis.y) * s);
  } else if (yAxis.y > zAxis.z) {
    const float s = halfInverseRoot(1.0f + yAxis.y - xAxis.x - zAxis.z);
    rotation->set((yAxis.x + xAxis.y) * s, 0.25f / s, (zAxis.y + yAxis.z) * s, (zAxis.x - xAxis.z) * s);
  } else {
    const float s = halfInverseRoot(1.0f + zAxis.z - xAxis.x - yAxis.y);
    rotation->set((zAxis.x + xAxis.z) * s, (zAxis.y + yAxis.z) * s, 0.25f / s, (xAxis.y - yAxis.x) * s);
  }
  return true;
}

float Mat4::determinant() const {
  return Minors(m).determinant();
}

bool Mat4::isIdentity() const {
  return *this == IDENTITY;
}

bool Mat4::operator==(const Mat4& other) const {
  // Compares bits, not values: 0.0 and −0.0 differ, and NaNs with the same bits are equal.
  // createRotationX(0) stores −0.0 in m[9], so isIdentity() is false for it.
  return std::memcmp(m, other.m, sizeof(m)) == 0;
}

// ---------------------------------------------------------------------------
// Changes in place
// ---------------------------------------------------------------------------

bool Mat4::inverse() {
  const Minors k(m);
  const float det = k.determinant();
  if (std::fabs(det) <= MATH_TOLERANCE) return false;

  // The adjugate (transposed cofactors), then scaled by 1 / det.
  Mat4 adjugate;
  // Built in a separate matrix because the formulas keep reading m. For a translation by 5 along
  // x, k.b1 is −5 and r[12] becomes m[5] · k.b1 = −5, the opposite shift.
  float* r = adjugate.m;
  r[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
  r[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
  r[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
  r[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

  r[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
  r[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
  r[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
  r[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

  r[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
  r[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
  r[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
  r[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

  r[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
  r[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
  r[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
  r[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

  MathUtil::multiplyMatrix(adjugate.m, 1.0f / det, m);
  return true;
}

Mat4 Mat4::getInversed() const {
  Mat4 copy(*this);
  // The result is dropped; a caller that must notice a singular matrix has to call inverse()
  // itself.
  copy.inverse();
  return copy;
}

void Mat4::transpose() {
  // Source and destination are the same array, so transposeMatrix has to support working in place.
  MathUtil::transposeMatrix(m, m);
}

Mat4 Mat4::getTransposed() const {
  Mat4 copy(*this);
  copy.transpose();
  return copy;
}

void Mat4::setZero() {
  *this = ZERO;
}

void Mat4::negate() {
  MathUtil::multiplyMatrix(m, -1.0f, m);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
  // multiply(other) and rotate() pass the same matrix as m1 and dst, so multiplyMatrix must not
  // overwrite inputs it still needs.
  MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

void Mat4::multiply(const Mat4& source, float scalar, Mat4* dst) {
  MathUtil::multiplyMatrix(source.m, scalar, dst->m);
}

// The offset goes through the existing rotation and scale: after a scale of 2, translating x by 5
// adds 10 to m[12].
void Mat4::translate(float x, float y, float z) {
  // Only the last column changes: it becomes M · (x, y, z, 1).
  for (int row = 0; row < 4; ++row) m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
}

// Scales the first three columns and leaves the fourth alone, so the existing translation stays as
// it is.
void Mat4::scale(float x, float y, float z) {
  for (int row = 0; row < 4; ++row) {
    m[row] *= x;
    m[4 + row] *= y;
    m[8 + row] *= z;
  }
}

void Mat4::rotate(const Quaternion& q) {
  Mat4 rotation;
  createRotation(q, &rotation);
  multiply(rotation);
}

// ---------------------------------------------------------------------------
// Transforms
// ---------------------------------------------------------------------------

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const {
  const float source[4] = {vector.x, vector.y, vector.z, vector.w};
  // The product goes to a local array first, which lets dst be the input vector itself.
  float result[4];
  MathUtil::transformVec4(m, source, result);
  dst->set(result[0], result[1], result[2], result[3]);
}

}  // namespace gx
