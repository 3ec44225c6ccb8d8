/*
 * Checks planes and the culling of boxes against view volumes whose bounds can be worked out by
 * hand. Most frustum cases build a projection and a view matrix, multiply them in that order and
 * pass the product to initFrustum, which yields six planes in world space with normals pointing
 * outwards. A box is culled when it lies wholly in front of a single plane, so a kept box may
 * still be outside the volume.
 */
#include "math/Frustum.h"

#include <gtest/gtest.h>

namespace {

using gx::AABB;
using gx::Frustum;
using gx::Mat4;
using gx::Plane;
using gx::Vec3;

TEST(Plane, InitNormalisesAndTellsSides) {
  Plane plane;
  EXPECT_EQ(plane.getNormal(), Vec3(0, 0, 1));
  EXPECT_EQ(plane.getDist(), 0.0f);

  // Normal and distance are both divided by the length of the normal: (0, 0, 2) with 4 becomes (0,
  // 0, 1) with 2, the plane z = 2. Scaling only the normal would move the plane.
  plane.initPlane(Vec3(0, 0, 2), 4);
  EXPECT_EQ(plane.getNormal(), Vec3(0, 0, 1));
  EXPECT_EQ(plane.getDist(), 2.0f);
  EXPECT_EQ(plane.getSide(Vec3(5, -3, 2)), Plane::PointSide::IN_PLANE);
  EXPECT_EQ(plane.getSide(Vec3(0, 0, 3)), Plane::PointSide::FRONT_PLANE);
  EXPECT_EQ(plane.getSide(Vec3(0, 0, 1)), Plane::PointSide::BEHIND_PLANE);
}

// A camera at (0, 0, 10) looking down −z with an orthographic volume of 20 × 20 from 1 to
// 100 in front of it: x and y in [−10, 10], z in [−90, 9].
Frustum orthographicFrustum() {
  Mat4 projection, view;
  Mat4::createOrthographicOffCenter(-10, 10, -10, 10, 1, 100, &projection);
  Mat4::createLookAt(Vec3(0, 0, 10), Vec3::ZERO, Vec3::UNIT_Y, &view);
  Frustum frustum;
  // The view is the right factor and so applies first, which is what puts the planes in world
  // coordinates.
  EXPECT_TRUE(frustum.initFrustum(projection * view));
  return frustum;
}

TEST(Frustum, PlanesPointOutOfTheVolume) {
  const Frustum frustum = orthographicFrustum();
  // The index order is left, right, bottom, top, near, far.
  const Vec3 outward[6] = {Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, -1, 0),
                           Vec3(0, 1, 0),  Vec3(0, 0, 1), Vec3(0, 0, -1)};
  for (int i = 0; i < 6; ++i) {
    const Vec3& n = frustum.getPlane(i).getNormal();
    EXPECT_NEAR(n.x, outward[i].x, 1e-6f) << i;
    EXPECT_NEAR(n.y, outward[i].y, 1e-6f) << i;
    EXPECT_NEAR(n.z, outward[i].z, 1e-6f) << i;
    // The point (0, 0, −40) is inside the volume, so it must be behind all six planes; a flipped
    // normal would report it in front.
    EXPECT_EQ(frustum.getPlane(i).getSide(Vec3(0, 0, -40)), Plane::PointSide::BEHIND_PLANE) << i;
  }
}

TEST(Frustum, BoxesInsideOutsideAndAcross) {
  const Frustum frustum = orthographicFrustum();
  struct Case {
    AABB box;
    // True means culled. A box that only touches a plane has no part in front of it and stays: the
    // last case ends at x = −10, exactly on the left plane.
    bool out;
    const char* what;
  };
  const Case cases[] = {
      {AABB(Vec3(-1, -1, -50), Vec3(1, 1, -40)), false, "inside"},
      {AABB(Vec3(-30, -1, -50), Vec3(-20, 1, -40)), true, "left"},
      {AABB(Vec3(20, -1, -50), Vec3(30, 1, -40)), true, "right"},
      {AABB(Vec3(-1, -30, -50), Vec3(1, -20, -40)), true, "below"},
      {AABB(Vec3(-1, 20, -50), Vec3(1, 30, -40)), true, "above"},
      {AABB(Vec3(-1, -1, 20), Vec3(1, 1, 30)), true, "behind the camera"},
      {AABB(Vec3(-1, -1, -200), Vec3(1, 1, -150)), true, "beyond far"},
      {AABB(Vec3(5, 5, -50), Vec3(15, 15, -40)), false, "across a corner"},
      {AABB(Vec3(-50, -50, -200), Vec3(50, 50, 50)), false, "around the volume"},
      {AABB(Vec3(-20, -1, -50), Vec3(-10, 1, -40)), false, "touching the left plane"},
  };
  for (const Case& c : cases) EXPECT_EQ(frustum.isOutOfFrustum(c.box), c.out) << c.what;
}

TEST(Frustum, ClipZOffIgnoresNearAndFar) {
  Frustum frustum = orthographicFrustum();
  const AABB beyondFar(Vec3(-1, -1, -200), Vec3(1, 1, -150));
  EXPECT_TRUE(frustum.isClipZ());
  EXPECT_TRUE(frustum.isOutOfFrustum(beyondFar));
  // The box starts at z = −150, past the far plane at −90, and lies within the sides, so only the
  // far plane can reject it.
  frustum.setClipZ(false);
  EXPECT_FALSE(frustum.isOutOfFrustum(beyondFar));
  EXPECT_TRUE(frustum.isOutOfFrustum(AABB(Vec3(20, -1, -200), Vec3(30, 1, -150))));  // a side still culls
}

TEST(Frustum, PerspectiveVolumeWidensWithDistance) {
  Mat4 projection, view;
  // Half of 90 degrees has tangent 1, so with aspect 1 the half width equals the depth.
  Mat4::createPerspective(90, 1, 1, 100, &projection);
  Mat4::createLookAt(Vec3::ZERO, Vec3(0, 0, -1), Vec3::UNIT_Y, &view);
  Frustum frustum;
  frustum.initFrustum(projection * view);
  // At depth 50 the volume reaches x = ±50; at depth 5 only ±5.
  EXPECT_FALSE(frustum.isOutOfFrustum(AABB(Vec3(40, -1, -51), Vec3(45, 1, -49))));
  // The far side of this box is at depth 6, where the volume reaches only x = 6, well short of 40.
  EXPECT_TRUE(frustum.isOutOfFrustum(AABB(Vec3(40, -1, -6), Vec3(45, 1, -4))));
  // Past the edge where the right and far planes meet: outside the volume (x > 100 would
  // need z < −100), but each plane on its own is straddled, so the box is kept.
  EXPECT_FALSE(frustum.isOutOfFrustum(AABB(Vec3(101, -1, -105), Vec3(120, 1, -99))));
}

// Without planes there is nothing to reject a box, so even one a million units away is reported as
// not out.
TEST(Frustum, UninitialisedFrustumKeepsEverything) {
  Frustum frustum;
  EXPECT_FALSE(frustum.isInitialized());
  EXPECT_FALSE(frustum.isOutOfFrustum(AABB(Vec3(1e6f, 1e6f, 1e6f), Vec3(2e6f, 2e6f, 2e6f))));
}

}  // namespace
