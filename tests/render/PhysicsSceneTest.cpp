// Physics through the real frame loop: a scene made with physics, stepped by the director on
// its fixed 1/60 s clock, its nodes following their bodies; and the debug drawing, checked on
// the pixels it leaves.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include "2d/DrawNode.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsDebugDraw.h"
#include "physics/PhysicsWorld.h"
#include "support/SceneHarness.h"

using gx::PhysicsBody;
using gx::Size;
using gx::Vec2;

namespace {

gx::Node* addBody(gx::Scene* scene, PhysicsBody* body, const Vec2& position) {
  gx::Node* node = gx::Node::create();
  node->setPosition(position);
  node->setPhysicsBody(body);
  scene->addChild(node);
  return node;
}

TEST(PhysicsSceneTest, AFallingBodyFollowsTheStepFormulaUntilItMeetsTheGround) {
  gxtest::SceneHarness engine(480, 320, gxtest::SceneHarness::View::Flat2D, true);
  ASSERT_TRUE(engine.ok());
  gx::Scene* scene = engine.scene();
  ASSERT_NE(scene->getPhysicsWorld(), nullptr);
  engine.drawFrame();  // the scene runs from the first frame on

  addBody(scene, PhysicsBody::createEdgeBox(Size(480, 320)), Vec2(240, 160));
  gx::Node* ball = addBody(scene, PhysicsBody::createCircle(10), Vec2(240, 300));

  int steps = 0;
  for (int frame = 0; frame < 30; ++frame) {
    engine.drawFrame();
    const double dt = engine.director()->getDeltaTime();
    ++steps;
    const double expected = 300 - 98 * dt * dt * steps * (steps - 1) / 2;
    ASSERT_NEAR(ball->getPositionY(), expected, 1e-3) << "frame " << frame;
    EXPECT_FLOAT_EQ(ball->getPositionX(), 240);
  }
  EXPECT_NEAR(ball->getPositionY(), 288.158, 1e-2);
  for (int frame = 0; frame < 600; ++frame) engine.drawFrame();
  EXPECT_NEAR(ball->getPositionY(), 10, 1.0);  // at rest on the ground, not through it
}

TEST(PhysicsSceneTest, ANodeMovedByTheGameMovesItsBody) {
  gxtest::SceneHarness engine(64, 64, gxtest::SceneHarness::View::Flat2D, true);
  ASSERT_TRUE(engine.ok());
  engine.scene()->getPhysicsWorld()->setGravity(Vec2::ZERO);
  PhysicsBody* body = PhysicsBody::createBox(Size(4, 4));
  gx::Node* node = addBody(engine.scene(), body, Vec2(10, 10));
  engine.drawFrame();
  node->setPosition(30, 20);
  node->setRotation(90);
  engine.drawFrame();
  EXPECT_DOUBLE_EQ(cpBodyGetPosition(body->getCPBody()).x, 30);
  EXPECT_DOUBLE_EQ(cpBodyGetPosition(body->getCPBody()).y, 20);
  EXPECT_NEAR(cpBodyGetAngle(body->getCPBody()), -M_PI / 2, 1e-6);
  EXPECT_EQ(node->getPosition(), Vec2(30, 20));
}

TEST(PhysicsSceneTest, DebugDrawingOutlinesABoxAndFollowsTheMask) {
  gxtest::SceneHarness engine(64, 64, gxtest::SceneHarness::View::Flat2D, true);
  ASSERT_TRUE(engine.ok());
  gx::Scene* scene = engine.scene();
  gx::PhysicsWorld* world = scene->getPhysicsWorld();
  world->setGravity(Vec2::ZERO);
  PhysicsBody* body = PhysicsBody::createBox(Size(30, 30));
  addBody(scene, body, Vec2(32, 32));
  world->setDebugDrawMask(gx::PhysicsWorld::DEBUGDRAW_ALL);
  engine.drawFrame();
  engine.drawFrame();

  auto red = [](const gxtest::Pixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; };
  // The outline runs along x = 17 and x = 47; the inside is the faint fill.
  EXPECT_GT(engine.countPixels(16, 20, 19, 44, red), 10);
  EXPECT_GT(engine.countPixels(46, 20, 49, 44, red), 10);
  const gxtest::Pixel inside = engine.pixelAt(32, 32);
  EXPECT_GT(inside.r, 40);
  EXPECT_LT(inside.r, 140);
  EXPECT_EQ(engine.countPixels(0, 0, 10, 10, red), 0);

  // The contact bit alone clears the picture.
  world->setDebugDrawMask(gx::PhysicsWorld::DEBUGDRAW_CONTACT);
  engine.drawFrame();
  EXPECT_EQ(engine.countPixels(0, 0, 64, 64, red), 0);

  // A disabled body is not drawn.
  world->setDebugDrawMask(gx::PhysicsWorld::DEBUGDRAW_SHAPE);
  body->setEnable(false);
  engine.drawFrame();
  EXPECT_EQ(engine.countPixels(0, 0, 64, 64, red), 0);
  body->setEnable(true);
  engine.drawFrame();
  EXPECT_GT(engine.countPixels(0, 0, 64, 64, red), 40);

  // A mask of 0 takes the draw node out of the scene.
  const ssize_t children = scene->getChildrenCount();
  world->setDebugDrawMask(gx::PhysicsWorld::DEBUGDRAW_NONE);
  EXPECT_EQ(scene->getChildrenCount(), children - 1);
  engine.drawFrame();
  EXPECT_EQ(engine.countPixels(0, 0, 64, 64, red), 0);
}

}  // namespace
