// A rotation as a quaternion (x, y, z, w), w the scalar part; the default is the identity
// rotation. Nodes keep their 3D rotation as one, matrices are built from it and
// decomposed back into it. A plain value, trivially copyable.
#pragma once

#include "math/Vec3.h"

namespace gx {

class Mat4;

class Quaternion {
 public:
  float x;  // vector part
  float y;
  float z;
  float w;  // scalar part

  constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
  // The rotation by `angle` radians around `axis` (normalised here).
  Quaternion(const Vec3& axis, float angle);

  void set(float xx, float yy, float zz, float ww) {
    x = xx;
    y = yy;
    z = zz;
    w = ww;
  }
  void setIdentity() { set(0.0f, 0.0f, 0.0f, 1.0f); }
  bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }

  // Unit length in place; a quaternion of length 1 or shorter than MATH_TOLERANCE is kept.
  void normalize();
  Quaternion getNormalized() const;
  void conjugate() {
    x = -x;
    y = -y;
    z = -z;
  }

  // this = this · q: the rotation q followed by this one.
  void multiply(const Quaternion& q) { multiply(*this, q, this); }
  static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);

  // The rotation applied to a vector (the quaternion is taken as unit length).
  Vec3 operator*(const Vec3& v) const;
  Quaternion operator*(const Quaternion& q) const {
    Quaternion result;
    multiply(*this, q, &result);
    return result;
  }
  bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  bool operator!=(const Quaternion& q) const { return !(*this == q); }

  // The rotation part of a matrix (Mat4::getRotation); dst is unchanged when the matrix
  // has a zero-length axis.
  static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
  static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

  static const Quaternion ZERO;  // (0, 0, 0, 0)

  static const Quaternion& identity();
};

}  // namespace gx
