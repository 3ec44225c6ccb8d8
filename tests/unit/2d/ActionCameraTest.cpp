// Camera actions: the view a camera installs on its node, the orbit's path and its spherical
// coordinates, continuing from where the camera stands, and setters before a target.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "2d/ActionCamera.h"
#include "math/Mat4.h"
#include "unit/2d/ActionTestSupport.h"

using gx::Vec2;
using gx::Vec3;

namespace {

constexpr float kPi = 3.14159265f;

class ActionCameraTest : public gxtest::ActionTest {
 protected:
  // What the camera added to the node's transform: the node's own part divided out.
  gx::Mat4 viewOf(gx::Node* node, const gx::Mat4& plain) const {
    return plain.getInversed() * node->getNodeToParentTransform();
  }
  static Vec3 transformed(const gx::Mat4& m, const Vec3& point) {
    Vec3 result;
    m.transformPoint(point, &result);
    return result;
  }
};

}  // namespace

TEST_F(ActionCameraTest, AFreshCameraLooksAtTheOriginFromOneEpsilonInFront) {
  auto* camera = new gx::ActionCamera();
  camera->autorelease();
  EXPECT_EQ(camera->getEye(), Vec3(0, 0, FLT_EPSILON));
  EXPECT_EQ(camera->getCenter(), Vec3(0, 0, 0));
  EXPECT_EQ(camera->getUp(), Vec3(0, 1, 0));
  EXPECT_EQ(camera->getDuration(), 0.0f);

  camera->startWithTarget(node_);
  EXPECT_EQ(node_->getNodeToParentTransform(), gx::Mat4::IDENTITY) << "a start applies nothing";
  camera->setEye(camera->getEye());
  gx::Mat4 expected;
  expected.m[14] = -FLT_EPSILON;
  const gx::Mat4& view = node_->getNodeToParentTransform();
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(view.m[k], expected.m[k], 1e-12f) << k;
}

TEST_F(ActionCameraTest, SettersBeforeATargetOnlyStoreTheirVector) {
  auto* camera = new gx::ActionCamera();
  camera->autorelease();
  camera->setEye(1, 2, 3);
  camera->setCenter(Vec3(4, 5, 6));
  camera->setUp(Vec3(0, 0, 1));
  EXPECT_EQ(camera->getEye(), Vec3(1, 2, 3));
  EXPECT_EQ(camera->getCenter(), Vec3(4, 5, 6));
  EXPECT_EQ(camera->getUp(), Vec3(0, 0, 1));

  // Copies start again from the default view.
  gx::ActionCamera* copy = camera->clone();
  EXPECT_EQ(copy->getEye(), Vec3(0, 0, FLT_EPSILON));
  EXPECT_EQ(copy->getCenter(), Vec3(0, 0, 0));
}

TEST_F(ActionCameraTest, SphericalCoordinatesOfTheEye) {
  struct Case {
    Vec3 eye;
    float radius, zenith, azimuth;
  };
  const Case cases[] = {
      {Vec3(0, 0, FLT_EPSILON), 1, 0, 0},        // the default eye
      {Vec3(0, 0, 3 * FLT_EPSILON), 3, 0, 0},    // straight above: s guarded
      {Vec3(FLT_EPSILON, 0, 0), 1, kPi / 2, 0},  // on the x axis
      {Vec3(-FLT_EPSILON, FLT_EPSILON, 0), std::sqrt(2.0f), kPi / 2, 3 * kPi / 4},  // x < 0
      {Vec3(-FLT_EPSILON, -FLT_EPSILON, 0), std::sqrt(2.0f), kPi / 2, 5 * kPi / 4},
  };
  for (const Case& c : cases) {
    auto* orbit = gx::OrbitCamera::create(1, 1, 0, 0, 0, 0, 0);
    orbit->setEye(c.eye);
    float radius = -1, zenith = -1, azimuth = -1;
    orbit->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_NEAR(radius, c.radius, 1e-5f) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
    EXPECT_NEAR(zenith, c.zenith, 1e-5f);
    EXPECT_NEAR(azimuth, c.azimuth, 1e-5f);
  }
}

TEST_F(ActionCameraTest, AQuarterOrbitTurnsTheViewAboutTheYAxis) {
  gx::OrbitCamera* orbit = run(gx::OrbitCamera::create(1, 1, 0, 0, 90, 0, 0));
  frames({0.0f});
  EXPECT_NEAR(orbit->getEye().x, 0, 1e-12f);
  EXPECT_NEAR(orbit->getEye().z, FLT_EPSILON, 1e-12f);
  frames({0.5f});
  EXPECT_NEAR(orbit->getEye().x, FLT_EPSILON * std::sin(kPi / 4), 1e-12f);
  frames({0.5f});
  EXPECT_NEAR(orbit->getEye().x, FLT_EPSILON, 1e-12f);
  EXPECT_NEAR(orbit->getEye().y, 0, 1e-12f);
  EXPECT_NEAR(orbit->getEye().z, 0, 1e-12f);
  // Seen from +x, the node's x axis points at the eye: it becomes the view's depth.
  const Vec3 xAxis = transformed(node_->getNodeToParentTransform(), Vec3(1, 0, 0));
  EXPECT_NEAR(xAxis.x, 0, 1e-5f);
  EXPECT_NEAR(xAxis.z, 1, 1e-5f);
}

TEST_F(ActionCameraTest, TheViewTurnsAboutTheAnchorPoint) {
  node_->setContentSize(gx::Size(100, 60));
  node_->setAnchorPoint(Vec2(0.5f, 0.5f));
  node_->setPosition(Vec2(200, 100));
  const gx::Mat4 plain = node_->getNodeToParentTransform();
  run(gx::OrbitCamera::create(1, 1, 0, 0, 90, 0, 0));
  frames({0.0f, 1.0f});
  const gx::Mat4 view = viewOf(node_, plain);
  const Vec3 anchor = transformed(view, Vec3(50, 30, 0));
  EXPECT_NEAR(anchor.x, 50, 1e-3f);
  EXPECT_NEAR(anchor.y, 30, 1e-3f);
  const Vec3 corner = transformed(view, Vec3(0, 0, 0));
  EXPECT_NEAR(corner.x, 50, 1e-3f) << "the left edge turned onto the anchor's vertical";
  EXPECT_NEAR(corner.y, 0, 1e-3f);
  EXPECT_NEAR(corner.z, -50, 1e-3f);
}

// NaN for the radius and the start angles: the orbit continues from the camera's eye.
TEST_F(ActionCameraTest, AnOrbitOfUnknownStartContinuesFromTheCurrentEye) {
  const float nan = std::nanf("");
  gx::OrbitCamera* orbit = gx::OrbitCamera::create(1, nan, 0, nan, 90, nan, 0);
  orbit->setEye(Vec3(FLT_EPSILON * 2, 0, 0));  // radius 2, zenith 90°, azimuth 0
  run(orbit);
  frames({0.0f});
  EXPECT_NEAR(orbit->getEye().x, 2 * FLT_EPSILON, 1e-12f);
  EXPECT_NEAR(orbit->getEye().z, 0, 1e-12f);
  frames({1.0f});
  EXPECT_NEAR(orbit->getEye().x, 0, 1e-12f) << "zenith 180°: under the centre";
  EXPECT_NEAR(orbit->getEye().z, -2 * FLT_EPSILON, 1e-12f);

  // The values found at the start stay: a clone carries them.
  gx::OrbitCamera* copy = orbit->clone();
  float radius = 0;
  copy->startWithTarget(node_);
  copy->update(0);
  copy->sphericalRadius(&radius, nullptr, nullptr);
  EXPECT_NEAR(radius, 2, 1e-4f);
}

TEST_F(ActionCameraTest, ReversesPlayACopyBackwards) {
  gx::OrbitCamera* orbit = gx::OrbitCamera::create(2, 1, 0, 0, 90, 0, 0);
  gx::ActionInterval* reverse = orbit->reverse();
  ASSERT_NE(dynamic_cast<gx::ReverseTime*>(reverse), nullptr);
  EXPECT_EQ(reverse->getDuration(), 2.0f);
  run(reverse);
  frames({0.0f, 2.0f});
  const Vec3 xAxis = transformed(node_->getNodeToParentTransform(), Vec3(1, 0, 0));
  EXPECT_NEAR(xAxis.x, 1, 1e-5f) << "back at the start of the orbit";
}
