// A 2D vector of floats: the engine's point type (node positions, touch locations,
// anchor points) and its 2D direction. A plain value, trivially copyable; the small
// operations are inline, the ones whose edge behaviour matters are in Vec2.cpp.
#pragma once

#include <cmath>

#include "math/MathBase.h"

namespace gx {

class Vec2 {
 public:
  float x;  // horizontal component
  float y;  // vertical component

  constexpr Vec2() : x(0.0f), y(0.0f) {}
  constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

  void set(float xx, float yy) {
    x = xx;
    y = yy;
  }
  void setPoint(float xx, float yy) { set(xx, yy); }

  bool isZero() const { return x == 0.0f && y == 0.0f; }

  // In-place component arithmetic.
  void add(const Vec2& v) {
    x += v.x;
    y += v.y;
  }
  void subtract(const Vec2& v) {
    x -= v.x;
    y -= v.y;
  }
  void scale(float scalar) {
    x *= scalar;
    y *= scalar;
  }
  void negate() {
    x = -x;
    y = -y;
  }

  float dot(const Vec2& v) const { return x * v.x + y * v.y; }
  // The z component of the 3D cross product: positive when v turns counter-clockwise.
  float cross(const Vec2& v) const { return x * v.y - y * v.x; }
  float length() const { return std::sqrt(x * x + y * y); }
  float lengthSquared() const { return x * x + y * y; }
  float distance(const Vec2& v) const { return (v - *this).length(); }
  float distanceSquared(const Vec2& v) const { return (v - *this).lengthSquared(); }

  // The angle of the vector from the positive x axis, in radians (-pi .. pi].
  float getAngle() const { return std::atan2(y, x); }
  // The signed angle from this vector to v, in radians.
  float getAngle(const Vec2& v) const;

  // Unit length in place; a vector of length 1 or shorter than MATH_TOLERANCE is kept.
  void normalize();
  Vec2 getNormalized() const;

  // The vector turned by +90 and by -90 degrees.
  Vec2 getPerp() const { return Vec2(-y, x); }
  Vec2 getRPerp() const { return Vec2(y, -x); }
  Vec2 getMidpoint(const Vec2& other) const { return Vec2((x + other.x) * 0.5f, (y + other.y) * 0.5f); }
  // Linear interpolation: this at alpha 0, other at alpha 1.
  Vec2 lerp(const Vec2& other, float alpha) const { return *this * (1.0f - alpha) + other * alpha; }

  // Equal within FLT_EPSILON on each axis (strictly less).
  bool equals(const Vec2& v) const;
  // Equal within `variance` on each axis (inclusive).
  bool fuzzyEquals(const Vec2& v, float variance) const;

  // The vector rotated counter-clockwise by `angle` radians around `pivot`.
  Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

  // Intersection of the infinite lines AB and EF: false for a degenerate line (A == B or
  // E == F) or parallel lines, leaving S and T untouched. Otherwise the intersection is
  // A + S·(B − A) = E + T·(F − E); either out pointer may be null.
  static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& E, const Vec2& F, float* S = nullptr,
                              float* T = nullptr);

  Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
  Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
  Vec2 operator-() const { return Vec2(-x, -y); }
  Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
  Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
  Vec2& operator+=(const Vec2& v) {
    add(v);
    return *this;
  }
  Vec2& operator-=(const Vec2& v) {
    subtract(v);
    return *this;
  }
  Vec2& operator*=(float s) {
    scale(s);
    return *this;
  }
  Vec2& operator/=(float s) {
    x /= s;
    y /= s;
    return *this;
  }
  bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
  bool operator!=(const Vec2& v) const { return !(*this == v); }
  // Ordering by x, then y, for sorted containers.
  bool operator<(const Vec2& v) const { return x < v.x || (x == v.x && y < v.y); }

  static const Vec2 ZERO;                  // (0, 0)
  static const Vec2 ONE;                   // (1, 1)
  static const Vec2 UNIT_X;                // (1, 0)
  static const Vec2 UNIT_Y;                // (0, 1)
  static const Vec2 ANCHOR_MIDDLE;         // (0.5, 0.5)
  static const Vec2 ANCHOR_BOTTOM_LEFT;    // (0, 0)
  static const Vec2 ANCHOR_TOP_LEFT;       // (0, 1)
  static const Vec2 ANCHOR_BOTTOM_RIGHT;   // (1, 0)
  static const Vec2 ANCHOR_TOP_RIGHT;      // (1, 1)
  static const Vec2 ANCHOR_MIDDLE_RIGHT;   // (1, 0.5)
  static const Vec2 ANCHOR_MIDDLE_LEFT;    // (0, 0.5)
  static const Vec2 ANCHOR_MIDDLE_TOP;     // (0.5, 1)
  static const Vec2 ANCHOR_MIDDLE_BOTTOM;  // (0.5, 0)
};

inline Vec2 operator*(float s, const Vec2& v) {
  return v * s;
}

}  // namespace gx
