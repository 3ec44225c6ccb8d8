#include "math/Frustum.h"

namespace gx {

// ---------------------------------------------------------------------------
// Plane
// ---------------------------------------------------------------------------

void Plane::initPlane(const Vec3& normal, float distance) {
  const float inverseLength = 1.0f / normal.length();
  _normal = normal * inverseLength;
  _distance = distance * inverseLength;
}

Plane::PointSide Plane::getSide(const Vec3& point) const {
  const float d = dist2Plane(point);
  if (d > 0.0f) return PointSide::FRONT_PLANE;
  if (d < 0.0f) return PointSide::BEHIND_PLANE;
  return PointSide::IN_PLANE;
}

// ---------------------------------------------------------------------------
// Frustum
// ---------------------------------------------------------------------------

bool Frustum::initFrustum(const Mat4& viewProjection) {
  _initialized = true;

  // Each plane is the bottom row of the matrix plus or minus one of the other rows: a
  // point is inside when −w ≤ x, y, z ≤ w in clip space. The normal is negated so that
  // it points out of the volume.
  const float* m = viewProjection.m;
  auto row = [m](int r) { return Vec4(m[r], m[4 + r], m[8 + r], m[12 + r]); };
  const Vec4 w = row(3);
  const Vec4 sides[6] = {w + row(0), w - row(0), w + row(1), w - row(1), w + row(2), w - row(2)};
  for (int i = 0; i < 6; ++i) _planes[i].initPlane(-Vec3(sides[i].x, sides[i].y, sides[i].z), sides[i].w);
  return true;
}

bool Frustum::isOutOfFrustum(const AABB& aabb) const {
  if (!_initialized) return false;

  const int planeCount = _clipZ ? 6 : 4;
  for (int i = 0; i < planeCount; ++i) {
    const Vec3& normal = _planes[i].getNormal();
    // The corner deepest behind the plane: if even it is in front, the whole box is.
    const Vec3 corner(normal.x < 0.0f ? aabb.max.x : aabb.min.x, normal.y < 0.0f ? aabb.max.y : aabb.min.y,
                      normal.z < 0.0f ? aabb.max.z : aabb.min.z);
    if (_planes[i].getSide(corner) == Plane::PointSide::FRONT_PLANE) return true;
  }
  return false;
}

}  // namespace gx
