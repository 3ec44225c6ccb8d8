/*
 * Builds, combines and applies rotations held as quaternions. Axis-angle input is normalised and
 * turned into half-angle sine and cosine, while matrix input is handed to Mat4. Vectors are
 * rotated with two cross products instead of through a matrix, which gives a pure rotation only at
 * unit length.
 */
#include "math/Quaternion.h"

#include <cmath>

#include "math/Mat4.h"

namespace gx {

namespace {
const Quaternion identityQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
}  // namespace

const Quaternion Quaternion::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

const Quaternion& Quaternion::identity() {
  return identityQuaternion;
}

Quaternion::Quaternion(const Vec3& axis, float angle) : Quaternion() {
  createFromAxisAngle(axis, angle, this);
}

void Quaternion::normalize() {
  float n = x * x + y * y + z * z + w * w;
  if (n == 1.0f) return;  // already unit length
  n = std::sqrt(n);
  if (n < MATH_TOLERANCE) return;  // too short to divide by
  n = 1.0f / n;
  x *= n;
  y *= n;
  z *= n;
  w *= n;
}

Quaternion Quaternion::getNormalized() const {
  Quaternion q(*this);
  q.normalize();
  return q;
}

// All four components are computed before dst is written, so dst may be q1 or q2; the in-place
// member overload relies on this.
void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst) {
  const float rx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
  const float ry = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
  const float rz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
  const float rw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
  dst->set(rx, ry, rz, rw);
}

Vec3 Quaternion::operator*(const Vec3& v) const {
  // v' = v + 2w(u × v) + 2u × (u × v), u the vector part.
  const Vec3 u(x, y, z);
  Vec3 uv;
  Vec3::cross(u, v, &uv);
  Vec3 uuv;
  Vec3::cross(u, uv, &uuv);
  return v + uv * (2.0f * w) + uuv * 2.0f;
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) {
  m.getRotation(dst);
}

// A half turn around (0, 0, 2) gives about (0, 0, 1, 0). A zero axis stays zero, leaving (0, 0, 0,
// cos(angle / 2)), which is not generally unit length.
void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
  const float halfAngle = angle * 0.5f;
  const float sine = std::sin(halfAngle);
  const Vec3 unitAxis = axis.getNormalized();
  dst->set(unitAxis.x * sine, unitAxis.y * sine, unitAxis.z * sine, std::cos(halfAngle));
}

}  // namespace gx
