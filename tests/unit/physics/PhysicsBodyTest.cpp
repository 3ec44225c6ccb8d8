// Bodies and shapes: mass and moment bookkeeping, the shape kinds' geometry, scaling, the
// node-facing transform and damping, checked against the simulation's own body.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <cmath>

#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "unit/physics/PhysicsTestSupport.h"

using gx::PhysicsBody;
using gx::PhysicsMaterial;
using gx::PhysicsShape;
using gx::Size;
using gx::Vec2;

namespace {

// Gives these tests a suite of their own on the shared fixture. GoogleTest makes a new fixture
// object for each test, so SetUp builds another scene and world and no body carries over from one
// test to the next.
class PhysicsBodyTest : public gxtest::PhysicsTest {};

// A radius of 10 gives an area of pi * 10 * 10, about 314.16, and at density 1 the mass is the
// same number. At density 0.1 it is 31.42; had the default mass of 1 been kept and added to, the
// body would weigh 32.42, far outside the 1e-3 tolerance.
TEST_F(PhysicsBodyTest, ACircleOfDensityOneHasAreaAndMassHundredPi) {
  auto* circle = gx::PhysicsShapeCircle::create(10, PhysicsMaterial(1, 0, 0));
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->getArea(), 100 * M_PI, 1e-3);
  EXPECT_NEAR(circle->getMass(), 100 * M_PI, 1e-3);

  PhysicsBody* body = PhysicsBody::createCircle(10, PhysicsMaterial(0.1f, 0, 0));
  ASSERT_NE(body, nullptr);
  EXPECT_NEAR(body->getMass(), 10 * M_PI, 1e-3);  // the default mass is replaced, not added to
  EXPECT_NEAR(cpBodyGetMass(body->getCPBody()), 10 * M_PI, 1e-3);
}

// Two notions of type meet here: the body still calls itself dynamic while Chipmunk holds it as
// kinematic. Chipmunk applies no gravity to kinematic bodies by itself, so the fall over ten steps
// has to come from the wrapper.
TEST_F(PhysicsBodyTest, InfiniteDensityGivesInfiniteMassAndMomentAndTheBodyStillFalls) {
  PhysicsBody* body = PhysicsBody::createCircle(10, PhysicsMaterial(gx::PHYSICS_INFINITY, 0, 0));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->getMass(), gx::PHYSICS_INFINITY);
  EXPECT_EQ(body->getMoment(), gx::PHYSICS_INFINITY);
  EXPECT_TRUE(body->isDynamic());
  // The simulation takes it as a kinematic body that the gravity still moves.
  EXPECT_EQ(cpBodyGetType(body->getCPBody()), CP_BODY_TYPE_KINEMATIC);
  gx::Node* node = addBody(body, Vec2(100, 100));
  step(10);
  EXPECT_LT(node->getPositionY(), 100);
  // A finite mass makes it dynamic again.
  body->setMass(5);
  EXPECT_EQ(cpBodyGetType(body->getCPBody()), CP_BODY_TYPE_DYNAMIC);
  EXPECT_DOUBLE_EQ(cpBodyGetMass(body->getCPBody()), 5);
}

// Points are relative to the body's centre, so half of 20 by 10 gives corners at 10 and 5. They
// start at the lower left and go up first, which is clockwise with y pointing up. An index past
// the last point, here 4, yields the zero vector instead of reading outside the shape.
TEST_F(PhysicsBodyTest, ABoxReportsItsSizeAreaAndClockwisePoints) {
  auto* box = gx::PhysicsShapeBox::create(Size(20, 10));
  ASSERT_NE(box, nullptr);
  EXPECT_FLOAT_EQ(box->getArea(), 200);
  EXPECT_EQ(box->getSize(), Size(20, 10));
  ASSERT_EQ(box->getPointsCount(), 4);
  const Vec2 expected[] = {Vec2(-10, -5), Vec2(-10, 5), Vec2(10, 5), Vec2(10, -5)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(box->getPoint(i), expected[i]) << i;
  EXPECT_EQ(box->getPoint(4), Vec2::ZERO);

  // The offset passed at creation must come back unchanged from both kinds of shape, though a box
  // holds it in its points and a circle in its centre.
  auto* offsetBox = gx::PhysicsShapeBox::create(Size(20, 10), gx::PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2(5, 0));
  EXPECT_EQ(offsetBox->getOffset(), Vec2(5, 0));
  auto* circle = gx::PhysicsShapeCircle::create(3, gx::PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2(5, 0));
  EXPECT_EQ(circle->getOffset(), Vec2(5, 0));
}

TEST_F(PhysicsBodyTest, ACounterClockwiseOrConcavePolygonIsRefusedAndTheProgramGoesOn) {
  const Vec2 counterClockwise[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
  EXPECT_EQ(gx::PhysicsShapePolygon::create(counterClockwise, 4), nullptr);
  // The winding starts clockwise but turns the other way at (2, 2): the cross product of
  // neighbouring edges is -20 at (0, 10) and +60 at (2, 2). A change of sign means the outline is
  // not convex, and Chipmunk's polygons must be.
  const Vec2 concave[] = {Vec2(0, 0), Vec2(0, 10), Vec2(2, 2), Vec2(10, 0)};
  EXPECT_EQ(gx::PhysicsShapePolygon::create(concave, 4), nullptr);
  // Two points enclose no area, and a negative width describes no box, so both are refused with
  // null like the bad windings.
  EXPECT_EQ(gx::PhysicsShapePolygon::create(counterClockwise, 2), nullptr);
  EXPECT_EQ(gx::PhysicsShapeBox::create(Size(-4, 4)), nullptr);
  // These are the corners refused above, walked in the opposite direction, so winding alone
  // decides between null and a shape.
  const Vec2 clockwise[] = {Vec2(0, 0), Vec2(0, 10), Vec2(10, 10), Vec2(10, 0)};
  auto* square = gx::PhysicsShapePolygon::create(clockwise, 4, PhysicsMaterial(1, 0, 0));
  ASSERT_NE(square, nullptr);
  EXPECT_FLOAT_EQ(square->getArea(), 100);
  EXPECT_EQ(square->getCenter(), Vec2(5, 5));
  // A body made from refused points has no shape, and keeps its default mass.
  PhysicsBody* body = PhysicsBody::createPolygon(counterClockwise, 4);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->getFirstShape(), nullptr);
  EXPECT_FLOAT_EQ(body->getMass(), 1.0f);
}

// The centroid of this 2 by 2 square is (1, 1), which is subtracted from all points: (0, 0)
// becomes (-1, -1). The second call starts from points already centred and moves them to (3, 4),
// so the same corner ends at (2, 3). The array is changed in place.
TEST_F(PhysicsBodyTest, RecenterPointsMovesTheCentroidOntoTheCentre) {
  Vec2 square[] = {Vec2(0, 0), Vec2(0, 2), Vec2(2, 2), Vec2(2, 0)};
  PhysicsShape::recenterPoints(square, 4);
  EXPECT_EQ(square[0], Vec2(-1, -1));
  EXPECT_EQ(square[2], Vec2(1, 1));
  PhysicsShape::recenterPoints(square, 4, Vec2(3, 4));
  EXPECT_EQ(square[0], Vec2(2, 3));
}

// An open chain of n points has n - 1 segments, while an edge polygon also joins the last point to
// the first and has n: 3 against 4 here. A single point makes no segment, so that chain is
// refused.
TEST_F(PhysicsBodyTest, EdgeChainsAndEdgePolygonsCountTheirSegmentsAndPoints) {
  const Vec2 points[] = {Vec2(0, 0), Vec2(0, 10), Vec2(10, 10), Vec2(10, 0)};
  auto* chain = gx::PhysicsShapeEdgeChain::create(points, 4);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->getShapes().size(), 3u);
  EXPECT_EQ(chain->getPointsCount(), 4);
  Vec2 chainPoints[4];
  chain->getPoints(chainPoints);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(chainPoints[i], points[i]);
  auto* polygon = gx::PhysicsShapeEdgePolygon::create(points, 4);
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->getShapes().size(), 4u);
  EXPECT_EQ(polygon->getPointsCount(), 4);
  EXPECT_EQ(polygon->getMass(), gx::PHYSICS_INFINITY);
  EXPECT_EQ(gx::PhysicsShapeEdgeChain::create(points, 1), nullptr);
}

TEST_F(PhysicsBodyTest, ScalingReshapesTheSimulationShapes) {
  auto* box = gx::PhysicsShapeBox::create(Size(20, 10));
  box->setScale(2, 1);
  EXPECT_EQ(box->getSize(), Size(40, 10));
  EXPECT_FLOAT_EQ(box->getArea(), 200);  // the area field stays
  // The scale is absolute: -2 applies to the original width of 20, not to the 40 reached before.
  // Negating x flips the winding, so the point order has to be reversed to stay clockwise.
  box->setScale(-2, 1);                  // a mirror keeps the points clockwise
  Vec2 points[4];
  box->getPoints(points);
  EXPECT_TRUE(gx::PhysicsShapePolygon::isConvexClockwise(points, 4));
  // The simulation's polygon follows (counter-clockwise there): its first vertex is our last.
  EXPECT_DOUBLE_EQ(cpPolyShapeGetVert(box->getShapes().front().get(), 0).x, points[3].x);

  // A circle cannot become an ellipse, so unequal factors leave the radius at 10. The equal pair
  // then gives 20, counted from the original radius.
  auto* circle = gx::PhysicsShapeCircle::create(10);
  circle->setScale(2, 3);
  EXPECT_FLOAT_EQ(circle->getRadius(), 10);
  circle->setScale(2, 2);
  EXPECT_FLOAT_EQ(circle->getRadius(), 20);
}

// The default mass of 1 is a placeholder and not a real amount. From 3, adding -5 would give -2,
// which falls back to 1; adding 2 then gives 2 and not 3, because the placeholder is dropped
// first.
TEST_F(PhysicsBodyTest, MassMomentTorqueAndMasksFollowTheirRules) {
  PhysicsBody* body = PhysicsBody::create(3);
  body->addMass(-5);
  EXPECT_FLOAT_EQ(body->getMass(), 1.0f);  // not above 0: back to the default
  body->addMass(2);
  EXPECT_FLOAT_EQ(body->getMass(), 2.0f);  // the default is replaced
  body->addMass(-gx::PHYSICS_INFINITY);
  EXPECT_FLOAT_EQ(body->getMass(), 2.0f);

  // A second torque replaces the first instead of adding to it: two calls with 2 leave 2, not 4.
  body->applyTorque(2);
  body->applyTorque(2);
  EXPECT_DOUBLE_EQ(cpBodyGetTorque(body->getCPBody()), 2);

  // With -1 all bits are set, so bodies collide by default, while a contact test mask of 0 matches
  // no category and keeps contact events off until a test sets it.
  EXPECT_EQ(body->getCategoryBitmask(), -1);
  EXPECT_EQ(body->getCollisionBitmask(), -1);
  EXPECT_EQ(body->getContactTestBitmask(), 0);
  EXPECT_EQ(body->getGroup(), 0);

  // Forces reach neither a static body nor an infinitely heavy one; impulses reach a static one.
  PhysicsBody* wall = PhysicsBody::create();
  wall->setDynamic(false);
  wall->applyForce(Vec2(10, 0));
  EXPECT_DOUBLE_EQ(cpBodyGetForce(wall->getCPBody()).x, 0);
  body->applyForce(Vec2(10, 0));
  EXPECT_DOUBLE_EQ(cpBodyGetForce(body->getCPBody()).x, 10);
}

TEST_F(PhysicsBodyTest, RotationAndPositionOffsets) {
  PhysicsBody* body = PhysicsBody::create();
  // Node rotation is in degrees, clockwise; Chipmunk uses radians, counter-clockwise. The
  // conversion therefore flips the sign: 90 becomes -pi / 2.
  body->setRotation(90);
  EXPECT_DOUBLE_EQ(cpBodyGetAngle(body->getCPBody()), -M_PI / 2);
  EXPECT_FLOAT_EQ(body->getRotation(), 90);

  // A small offset is ignored, so 0.4 leaves 0 while 0.6 is taken. Once taken, it turns the
  // simulation's body to -(90.6) degrees, but getRotation takes it out again and still reports 90.
  body->setRotationOffset(0.4f);
  EXPECT_FLOAT_EQ(body->getRotationOffset(), 0);
  body->setRotationOffset(0.6f);
  EXPECT_FLOAT_EQ(body->getRotationOffset(), 0.6f);
  EXPECT_NEAR(cpBodyGetAngle(body->getCPBody()), -(90 + 0.6) * M_PI / 180, 1e-6);
  EXPECT_FLOAT_EQ(body->getRotation(), 90);

  body->setPosition(Vec2(10, 20));
  // The offset moves the simulation's body, not the reported position: (10, 20) plus (5, -5) puts
  // the Chipmunk body at (15, 15).
  body->setPositionOffset(Vec2(5, -5));
  EXPECT_EQ(body->getPosition(), Vec2(10, 20));
  EXPECT_DOUBLE_EQ(cpBodyGetPosition(body->getCPBody()).x, 15);
  EXPECT_DOUBLE_EQ(cpBodyGetPosition(body->getCPBody()).y, 15);
}

TEST_F(PhysicsBodyTest, DampingAfterEachStep) {
  // The factor is 1 - damping * dt, held at 0 or above. For 2 and 0.6 that is 1 - 1.2, cut to 0,
  // so the body stops instead of reversing; for 0.5 and 0.1 it is 0.95, turning 10 into 9.5.
  struct Case {
    float damping, dt, factor;
  } cases[] = {{2, 0.6f, 0}, {0.5f, 0.1f, 0.95f}};
  for (const Case& c : cases) {
    PhysicsBody* body = PhysicsBody::create();
    gx::Node* node = gx::Node::create();
    node->setPhysicsBody(body);
    body->setVelocity(Vec2(10, 0));
    body->setLinearDamping(c.damping);
    // Calling update directly, with no world step, keeps gravity and collisions out of the
    // measured velocity.
    body->update(c.dt);
    EXPECT_NEAR(body->getVelocity().x, 10 * c.factor, 1e-5) << c.damping;
  }
  PhysicsBody* loose = PhysicsBody::create();  // no node: never damped
  loose->setVelocity(Vec2(10, 0));
  loose->setLinearDamping(2);
  loose->update(0.6f);
  EXPECT_FLOAT_EQ(loose->getVelocity().x, 10);
}

TEST_F(PhysicsBodyTest, RemovingAShapeByTagWithoutReducingKeepsMassAndMoment) {
  PhysicsBody* body = PhysicsBody::createBox(Size(10, 10), PhysicsMaterial(1, 0, 0));
  body->getFirstShape()->setTag(7);
  // Both values are read before the removal, since they come from the shape about to go: 10 by 10
  // at density 1 weighs 100. Passing false keeps that contribution although no shape is left.
  const float mass = body->getMass();
  const float moment = body->getMoment();
  body->removeShape(7, false);
  EXPECT_EQ(body->getFirstShape(), nullptr);
  EXPECT_FLOAT_EQ(body->getMass(), mass);
  EXPECT_FLOAT_EQ(body->getMoment(), moment);
}

}  // namespace
