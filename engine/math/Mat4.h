// The 4×4 float matrix behind every transform and projection of the engine. Stored
// column-major as GL takes it: row r, column c is m[4c + r], the translation of an affine
// matrix is m[12], m[13], m[14]. Vectors are columns multiplied on the right, so A · B
// applies B first. A plain value, trivially copyable; the array goes to GL unchanged.
#pragma once

#include "math/MathBase.h"
#include "math/MathUtil.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace gx {

class Mat4 {
 public:
  float m[16];  // column-major elements

  // The identity.
  constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
  // Elements in row-major reading order (mRC is row R, column C, from 1), stored
  // column-major.
  constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                 float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
      : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}
  // Sixteen floats copied as stored (column-major).
  explicit Mat4(const float* elements);

  // --- builders: each writes a whole matrix to dst --------------------------------------

  // The view matrix of a camera at `eye` looking at `target` (right-handed: the camera
  // looks down its −z axis).
  static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
  static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                           float upX, float upY, float upZ, Mat4* dst);
  // A perspective projection; `fieldOfView` is the vertical angle in degrees. A field of
  // view at a multiple of 180 degrees has no projection: dst is left as it was.
  static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                                Mat4* dst);
  static void createOrthographic(float width, float height, float zNearPlane, float zFarPlane, Mat4* dst);
  static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                          float zFarPlane, Mat4* dst);
  // The rotation of a quaternion, which is taken as it is (not normalised).
  static void createRotation(const Quaternion& q, Mat4* dst);
  // The rotation by `angle` radians around `axis`.
  static void createRotation(const Vec3& axis, float angle, Mat4* dst);
  static void createRotationX(float angle, Mat4* dst);
  static void createRotationY(float angle, Mat4* dst);
  static void createRotationZ(float angle, Mat4* dst);
  static void createScale(const Vec3& scale, Mat4* dst);
  static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
  static void createTranslation(const Vec3& translation, Mat4* dst);
  static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst);

  // --- queries ------------------------------------------------------------------------

  // Splits an affine matrix into scale, rotation and translation; any output may be null.
  // False when a rotation is asked for and an axis has (nearly) zero length; the rotation
  // is then left unchanged. A mirrored matrix (negative determinant) gets a negative z
  // scale.
  bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
  float determinant() const;
  bool getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }
  Vec3 getTranslation() const { return Vec3(m[12], m[13], m[14]); }
  bool isIdentity() const;

  // --- changes in place ---------------------------------------------------------------

  // Inverts in place; false (matrix unchanged) when the determinant is within
  // MATH_TOLERANCE of zero.
  bool inverse();
  // A copy, inverted. A singular matrix comes back unchanged.
  Mat4 getInversed() const;
  void transpose();
  Mat4 getTransposed() const;
  void setIdentity() { *this = Mat4(); }
  void setZero();
  void negate();

  // this = this · other.
  void multiply(const Mat4& other) { multiply(*this, other, this); }
  void multiply(float scalar) { multiply(*this, scalar, this); }
  // dst = m1 · m2; dst may be m1 or m2.
  static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
  static void multiply(const Mat4& m, float scalar, Mat4* dst);

  // this = this · T(x, y, z): a translation in the matrix's own space.
  void translate(float x, float y, float z);
  void translate(const Vec3& t) { translate(t.x, t.y, t.z); }
  // this = this · S(x, y, z).
  void scale(float x, float y, float z);
  // this = this · R(q).
  void rotate(const Quaternion& q);

  // --- transforms ---------------------------------------------------------------------

  // dst = the first three components of M · (x, y, z, w); writes exactly three floats.
  void transformVector(float x, float y, float z, float w, Vec3* dst) const {
    float result[3];
    MathUtil::transformVec4(m, x, y, z, w, result);
    dst->set(result[0], result[1], result[2]);
  }
  // v = M · v.
  void transformVector(Vec4* vector) const { transformVector(*vector, vector); }
  // dst = M · v; dst may be &v.
  void transformVector(const Vec4& vector, Vec4* dst) const;
  // A direction (w = 0) in place: rotation and scale only.
  void transformVector(Vec3* vector) const { transformVector(vector->x, vector->y, vector->z, 0.0f, vector); }
  // A point (w = 1) in place: the translation applies.
  void transformPoint(Vec3* point) const { transformVector(point->x, point->y, point->z, 1.0f, point); }
  void transformPoint(const Vec3& point, Vec3* dst) const {
    transformVector(point.x, point.y, point.z, 1.0f, dst);
  }

  Mat4 operator*(const Mat4& other) const {
    Mat4 product;
    multiply(*this, other, &product);
    return product;
  }
  Mat4& operator*=(const Mat4& other) {
    multiply(other);
    return *this;
  }
  Vec4 operator*(const Vec4& v) const {
    Vec4 result;
    transformVector(v, &result);
    return result;
  }
  bool operator==(const Mat4& other) const;
  bool operator!=(const Mat4& other) const { return !(*this == other); }

  static const Mat4 IDENTITY;  // the identity matrix
  static const Mat4 ZERO;      // all elements 0
};

}  // namespace gx
