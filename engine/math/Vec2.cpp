/*
 * Holds the Vec2 constants and the operations that need trigonometry, a tolerance or a
 * degenerate-case check. Except for normalize, which works in place, they leave the vector
 * unchanged and return their result or write it through pointers.
 */
#include "math/Vec2.h"

#include <cfloat>

namespace gx {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ONE(1.0f, 1.0f);
const Vec2 Vec2::UNIT_X(1.0f, 0.0f);
const Vec2 Vec2::UNIT_Y(0.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0.0f, 1.0f);
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT(1.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT(1.0f, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_LEFT(0.0f, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_TOP(0.5f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM(0.5f, 0.0f);

// Cross and dot both scale with the two lengths, so neither vector need be normalised: from (1, 0)
// to (0, 1) gives atan2(1, 0), a quarter turn.
float Vec2::getAngle(const Vec2& v) const {
  return std::atan2(cross(v), dot(v));
}

void Vec2::normalize() {
  float n = x * x + y * y;
  if (n == 1.0f) return;  // already unit length
  n = std::sqrt(n);
  if (n < MATH_TOLERANCE) return;  // too short to divide by
  n = 1.0f / n;
  x *= n;
  y *= n;
}

Vec2 Vec2::getNormalized() const {
  Vec2 v(*this);
  v.normalize();
  return v;
}

bool Vec2::equals(const Vec2& v) const {
  return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
}

bool Vec2::fuzzyEquals(const Vec2& v, float variance) const {
  return std::fabs(x - v.x) <= variance && std::fabs(y - v.y) <= variance;
}

// Turning (2, 1) around (1, 1) by a quarter turn takes the offset (1, 0) to (0, 1), giving about
// (1, 2).
Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
  const float dx = x - pivot.x;
  const float dy = y - pivot.y;
  const float cosine = std::cos(angle);
  const float sine = std::sin(angle);
  return Vec2(pivot.x + cosine * dx - sine * dy, pivot.y + sine * dx + cosine * dy);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& E, const Vec2& F, float* S, float* T) {
  if ((A.x == B.x && A.y == B.y) || (E.x == F.x && E.y == F.y)) return false;

  const float denominator = (B.x - A.x) * (F.y - E.y) - (F.x - E.x) * (B.y - A.y);
  if (denominator == 0.0f) return false;  // parallel or coincident

  // S and T are not limited to 0..1, so a caller wanting segments must check that range. For
  // (0,0)-(2,0) and (1,-1)-(1,1) the denominator is 4 and both are 0.5.
  if (S) *S = ((F.x - E.x) * (A.y - E.y) - (F.y - E.y) * (A.x - E.x)) / denominator;
  if (T) *T = ((B.x - A.x) * (A.y - E.y) - (B.y - A.y) * (A.x - E.x)) / denominator;
  return true;
}

}  // namespace gx
