// A 3D vector of floats: node positions with depth, camera eyes and axes, plane normals.
// A plain value, trivially copyable.
#pragma once

#include <cmath>

#include "math/MathBase.h"

namespace gx {

class Vec3 {
 public:
  float x;
  float y;
  float z;

  constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
  constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

  void set(float xx, float yy, float zz) {
    x = xx;
    y = yy;
    z = zz;
  }

  bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

  // In-place component arithmetic.
  void add(const Vec3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
  }
  void subtract(const Vec3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
  }
  void scale(float scalar) {
    x *= scalar;
    y *= scalar;
    z *= scalar;
  }
  void negate() {
    x = -x;
    y = -y;
    z = -z;
  }
  // dst = u − v.
  static void subtract(const Vec3& u, const Vec3& v, Vec3* dst) { *dst = u - v; }

  float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
  static float dot(const Vec3& u, const Vec3& v) { return u.dot(v); }
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  float lengthSquared() const { return x * x + y * y + z * z; }
  float distance(const Vec3& v) const { return (v - *this).length(); }
  float distanceSquared(const Vec3& v) const { return (v - *this).lengthSquared(); }

  // this = this × v.
  void cross(const Vec3& v) { cross(*this, v, this); }
  // dst = u × v; dst may be u or v.
  static void cross(const Vec3& u, const Vec3& v, Vec3* dst);

  // Unit length in place; a vector of length 1 or shorter than MATH_TOLERANCE is kept.
  void normalize();
  Vec3 getNormalized() const;

  Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
  Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
  Vec3 operator-() const { return Vec3(-x, -y, -z); }
  Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
  Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
  Vec3& operator+=(const Vec3& v) {
    add(v);
    return *this;
  }
  Vec3& operator-=(const Vec3& v) {
    subtract(v);
    return *this;
  }
  Vec3& operator*=(float s) {
    scale(s);
    return *this;
  }
  bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const Vec3& v) const { return !(*this == v); }

  static const Vec3 ZERO;    // (0, 0, 0)
  static const Vec3 ONE;     // (1, 1, 1)
  static const Vec3 UNIT_X;  // (1, 0, 0)
  static const Vec3 UNIT_Y;  // (0, 1, 0)
  static const Vec3 UNIT_Z;  // (0, 0, 1)
};

inline Vec3 operator*(float s, const Vec3& v) {
  return v * s;
}

}  // namespace gx
