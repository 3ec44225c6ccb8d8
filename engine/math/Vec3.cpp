/*
 * Defines the Vec3 constants, the cross product, which goes through the float-array routine in
 * MathUtil, and normalisation.
 */
#include "math/Vec3.h"

#include "math/MathUtil.h"

namespace gx {

const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);
const Vec3 Vec3::ONE(1.0f, 1.0f, 1.0f);
const Vec3 Vec3::UNIT_X(1.0f, 0.0f, 0.0f);
const Vec3 Vec3::UNIT_Y(0.0f, 1.0f, 0.0f);
const Vec3 Vec3::UNIT_Z(0.0f, 0.0f, 1.0f);

// Both inputs are copied to arrays first, which is what lets dst be u or v. UNIT_X × UNIT_Y gives
// UNIT_Z.
void Vec3::cross(const Vec3& u, const Vec3& v, Vec3* dst) {
  const float first[3] = {u.x, u.y, u.z};
  const float second[3] = {v.x, v.y, v.z};
  float result[3];
  MathUtil::crossVec3(first, second, result);
  dst->set(result[0], result[1], result[2]);
}

void Vec3::normalize() {
  float n = x * x + y * y + z * z;
  if (n == 1.0f) return;  // already unit length
  n = std::sqrt(n);
  if (n < MATH_TOLERANCE) return;  // too short to divide by
  n = 1.0f / n;
  x *= n;
  y *= n;
  z *= n;
}

// A zero vector comes back as zero, so callers cannot assume the result has length 1.
Vec3 Vec3::getNormalized() const {
  Vec3 v(*this);
  v.normalize();
  return v;
}

}  // namespace gx
