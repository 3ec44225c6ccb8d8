// A 4D vector of floats: homogeneous points and directions (w = 1 and w = 0) for matrix
// transforms. A plain value, trivially copyable.
#pragma once

#include <cmath>

namespace gx {

class Vec4 {
 public:
  float x;
  float y;
  float z;
  float w;

  constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

  void set(float xx, float yy, float zz, float ww) {
    x = xx;
    y = yy;
    z = zz;
    w = ww;
  }

  float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
  float length() const { return std::sqrt(dot(*this)); }

  Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
  Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
  Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
  Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
  bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  bool operator!=(const Vec4& v) const { return !(*this == v); }

  static const Vec4 ZERO;  // (0, 0, 0, 0)
};

}  // namespace gx
