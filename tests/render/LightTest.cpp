// The four light kinds from node to shader data: what each kind hands the renderer through
// the running scene's light list (kind, colour, intensity, flag, direction and position in
// the world, range, cone cosines), and a light joining and leaving that list with the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "2d/Light.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "renderer/RenderContext.h"
#include "support/SceneHarness.h"

using gx::Color3B;
using gx::SceneLight;
using gx::Vec3;

namespace {

::testing::AssertionResult vecNear(const Vec3& actual, const Vec3& expected) {
  const float error = std::max(
      {std::fabs(actual.x - expected.x), std::fabs(actual.y - expected.y), std::fabs(actual.z - expected.z)});
  if (error < 1e-4f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
         << expected.y << ", " << expected.z << ")";
}

Vec3 normalized(Vec3 v) {
  v.normalize();
  return v;
}

TEST(Light, EachKindReachesTheRendererWithItsWorldValues) {
  gxtest::SceneHarness harness(32, 32);
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  harness.drawFrame();  // the scene runs from its first frame on
  // Under a moved parent: positions and directions are the world's, not the parent's.
  gx::Node* rig = gx::Node::create();
  rig->setPosition3D(Vec3(100, 0, 0));
  rig->setRotation3D(Vec3(0, 90, 0));
  harness.scene()->addChild(rig);

  auto* sun = gx::DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 0, 0));
  sun->setIntensity(0.5f);
  sun->setLightFlag(gx::LightFlag::LIGHT2);
  auto* bulb = gx::PointLight::create(Vec3(10, 20, 30), Color3B(0, 255, 0), 100);
  auto* spot = gx::SpotLight::create(Vec3(1, 0, 0), Vec3(5, 6, 7), Color3B(0, 0, 255), 0.5f, 1.0f, 50);
  spot->setEnabled(false);
  auto* ambient = gx::AmbientLight::create(Color3B(10, 20, 30));
  harness.scene()->addChild(sun);
  harness.scene()->addChild(bulb);
  rig->addChild(spot);
  harness.scene()->addChild(ambient);

  const std::vector<SceneLight>& lights = gx::RenderContext::get().getSceneLights();
  ASSERT_EQ(lights.size(), 4u);
  EXPECT_EQ(lights[0].kind, SceneLight::Kind::DIRECTIONAL);
  EXPECT_EQ(lights[0].color, Color3B(255, 0, 0));
  EXPECT_FLOAT_EQ(lights[0].intensity, 0.5f);
  EXPECT_EQ(lights[0].lightFlag, 4u);
  EXPECT_TRUE(vecNear(lights[0].direction, Vec3(0, 0, -1)));

  EXPECT_EQ(lights[1].kind, SceneLight::Kind::POINT);
  EXPECT_TRUE(vecNear(lights[1].position, Vec3(10, 20, 30)));
  EXPECT_FLOAT_EQ(lights[1].range, 100);

  EXPECT_EQ(lights[2].kind, SceneLight::Kind::SPOT);
  EXPECT_FALSE(lights[2].enabled);
  EXPECT_FLOAT_EQ(lights[2].range, 50);
  EXPECT_FLOAT_EQ(lights[2].innerAngleCos, std::cos(0.5f));
  EXPECT_FLOAT_EQ(lights[2].outerAngleCos, std::cos(1.0f));
  // The rig turns +x into -z and stands at x = 100: (5, 6, 7) lands at (107, 6, -5).
  EXPECT_TRUE(vecNear(lights[2].position, Vec3(107, 6, -5)));
  EXPECT_TRUE(vecNear(lights[2].direction, Vec3(0, 0, -1)));
  EXPECT_TRUE(vecNear(spot->getDirection(), Vec3(1, 0, 0))) << "in the parent's space";

  EXPECT_EQ(lights[3].kind, SceneLight::Kind::AMBIENT);
  EXPECT_EQ(lights[3].color, Color3B(10, 20, 30));
}

TEST(Light, ALightIsInTheSceneListOnlyWhileItIsInTheRunningScene) {
  gxtest::SceneHarness harness(32, 32);
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  harness.drawFrame();  // the scene runs from its first frame on
  auto* bulb = gx::PointLight::create(Vec3(1, 2, 3), Color3B(0, 255, 0), 10);
  bulb->retain();
  EXPECT_TRUE(harness.scene()->getLights().empty());
  harness.scene()->addChild(bulb);
  EXPECT_EQ(harness.scene()->getLights(), std::vector<gx::BaseLight*>{bulb});
  bulb->removeFromParent();
  EXPECT_TRUE(harness.scene()->getLights().empty());
  EXPECT_TRUE(gx::RenderContext::get().getSceneLights().empty());
  harness.scene()->addChild(bulb);
  EXPECT_EQ(harness.scene()->getLights().size(), 1u) << "back once, not twice";
  bulb->release();
}

TEST(Light, DirectionsTurnTheNodeAndReadBack) {
  const Vec3 directions[] = {Vec3(0, 0, -1), Vec3(1, 0, 0),   Vec3(-1, 0, 0),
                             Vec3(0, 0, 1),  Vec3(1, -2, -2), Vec3(-3, 4, 0)};
  for (const Vec3& direction : directions) {
    auto* sun = gx::DirectionLight::create(direction, Color3B(255, 255, 255));
    EXPECT_TRUE(vecNear(sun->getDirection(), normalized(direction)))
        << direction.x << ", " << direction.y << ", " << direction.z;
    auto* spot = gx::SpotLight::create(Vec3(0, 0, -1), Vec3(), Color3B(), 0, 0, 0);
    spot->setDirection(direction);
    EXPECT_TRUE(vecNear(spot->getDirection(), normalized(direction)))
        << direction.x << ", " << direction.y << ", " << direction.z;
  }
}

}  // namespace
