// View-volume culling for cameras. A Plane is an oriented plane with a point-side test;
// a Frustum holds the six planes of a view volume, taken from a view-projection matrix,
// and tells whether an axis-aligned box lies wholly outside it. Plain values.
#pragma once

#include "math/Mat4.h"
#include "math/Vec3.h"

namespace gx {

// An axis-aligned box given by two corners.
struct AABB {
  Vec3 min;  // the corner of smallest x, y and z
  Vec3 max;  // the corner of largest x, y and z

  AABB() = default;
  AABB(const Vec3& minimum, const Vec3& maximum) : min(minimum), max(maximum) {}
};

// The points p with normal · p = distance, the normal kept at unit length.
class Plane {
 public:
  enum class PointSide {
    IN_PLANE = 0,
    FRONT_PLANE = 1,  // on the side the normal points to
    BEHIND_PLANE = 2,
  };

  Plane() = default;
  Plane(const Vec3& normal, float distance) { initPlane(normal, distance); }

  // Stores the normal scaled to unit length and the distance scaled alike. The normal
  // must not be zero.
  void initPlane(const Vec3& normal, float distance);

  const Vec3& getNormal() const { return _normal; }
  float getDist() const { return _distance; }
  // The signed distance of a point: positive in front.
  float dist2Plane(const Vec3& point) const { return _normal.dot(point) - _distance; }
  PointSide getSide(const Vec3& point) const;

 private:
  Vec3 _normal{0.0f, 0.0f, 1.0f};  // unit normal, pointing to the front side
  float _distance = 0.0f;          // normal · p for the points p of the plane
};

class Frustum {
 public:
  Frustum() = default;

  // Builds the planes from a camera's view-projection matrix and marks the frustum ready.
  bool initFrustum(const Mat4& viewProjection);

  // True when the box lies wholly outside one plane. A box that straddles a plane, or
  // lies outside only diagonally near a corner of the volume, counts as inside. Always
  // false before initFrustum.
  bool isOutOfFrustum(const AABB& aabb) const;

  // With clip z off only the four side planes are tested: near and far never cull.
  void setClipZ(bool clipZ) { _clipZ = clipZ; }
  bool isClipZ() const { return _clipZ; }

  bool isInitialized() const { return _initialized; }
  // The planes in the order left, right, bottom, top, near, far; normals point out.
  const Plane& getPlane(int index) const { return _planes[index]; }

 private:
  Plane _planes[6];           // left, right, bottom, top, near, far
  bool _clipZ = true;         // whether near and far are tested
  bool _initialized = false;  // set by initFrustum
};

}  // namespace gx
