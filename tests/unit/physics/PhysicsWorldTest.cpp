// The world: stepping by rate, substeps and speed, pending bodies, the contact rule and the
// listeners, joints and queries.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "unit/physics/PhysicsTestSupport.h"

using gx::PhysicsBody;
using gx::PhysicsContact;
using gx::Size;
using gx::Vec2;

namespace {

// Adds a ready-made ground and ball to the shared fixture. The three pointers are null until
// groundAndBall runs, and the fixture takes no reference of its own: the scene's nodes carry the
// bodies.
class PhysicsWorldTest : public gxtest::PhysicsTest {
 protected:
  // A ground box along y = 0 and a ball of radius 10 dropped onto it from `height`.
  void groundAndBall(float height) {
    // A 480 by 320 edge box centred at (240, 160) has its lower edge on y = 0 and its sides at x =
    // 0 and x = 480. The ball falls at x = 240, far from both sides, and with its radius of 10 it
    // comes to rest at y = 10.
    ground = PhysicsBody::createEdgeBox(Size(480, 320));
    addBody(ground, Vec2(240, 160));
    ball = PhysicsBody::createCircle(10);
    ballNode = addBody(ball, Vec2(240, height));
  }
  PhysicsBody* ground = nullptr;
  PhysicsBody* ball = nullptr;
  gx::Node* ballNode = nullptr;
};

// Pending bodies enter the space during an update, so a body still missing afterwards shows that
// the tiny delta returned before that work and not merely before the step.
TEST_F(PhysicsWorldTest, ADeltaBelowEpsilonDoesNothingAtAll) {
  groundAndBall(100);
  world->update(1e-8f);
  // Not even the pending body reached the space.
  EXPECT_FALSE(cpSpaceContainsBody(world->getSpace(), ball->getCPBody()));
  world->update(1.0f / 60);
  EXPECT_TRUE(cpSpaceContainsBody(world->getSpace(), ball->getCPBody()));
}

TEST_F(PhysicsWorldTest, UpdateRateSubstepsSpeedAndStep) {
  groundAndBall(200);
  // At rate 3 the deltas are summed and the third update steps once with 3/60 = 0.05 s. Gravity of
  // -98 then gives a velocity of -4.9.
  world->setUpdateRate(3);
  world->update(1.0f / 60);
  world->update(1.0f / 60);
  EXPECT_DOUBLE_EQ(cpBodyGetVelocity(ball->getCPBody()).y, 0);  // two updates step nothing
  world->update(1.0f / 60);
  EXPECT_NEAR(cpBodyGetVelocity(ball->getCPBody()).y, -98 * 3.0 / 60, 1e-4);  // one step of the sum

  // Setting substeps puts the update rate back to 1, so the next update steps at once. Its 1/30 s
  // is split into four steps of 1/120 s, and the velocity still changes by the whole -98 / 30,
  // about -3.27.
  world->setSubsteps(4);
  EXPECT_EQ(world->getUpdateRate(), 1);
  const double before = cpBodyGetVelocity(ball->getCPBody()).y;
  world->update(1.0f / 30);
  EXPECT_NEAR(cpBodyGetVelocity(ball->getCPBody()).y - before, -98.0 / 30, 1e-4);
  EXPECT_NEAR(cpSpaceGetCurrentTimeStep(world->getSpace()), 1.0 / 120, 1e-7);  // four steps of 1/120 s

  // `step` works only while automatic stepping is off.
  const double v = cpBodyGetVelocity(ball->getCPBody()).y;
  // While the world steps itself this call must change nothing; after setAutoStep(false) the same
  // call adds -98 * 0.1 = -9.8.
  world->step(0.1f);
  EXPECT_DOUBLE_EQ(cpBodyGetVelocity(ball->getCPBody()).y, v);
  world->setAutoStep(false);
  world->step(0.1f);
  EXPECT_NEAR(cpBodyGetVelocity(ball->getCPBody()).y - v, -9.8, 1e-4);
}

TEST_F(PhysicsWorldTest, ABodyAddedAndRemovedBeforeTheUpdateNeverReachesTheSpace) {
  PhysicsBody* body = PhysicsBody::createCircle(5);
  gx::Node* node = addBody(body, Vec2(10, 10));
  // Leaving the scene drops the parent's reference. This one keeps the node, and the body it
  // carries, alive for the checks below; the release at the end balances it.
  node->retain();
  node->removeFromParent();
  world->update(1.0f / 60);
  EXPECT_FALSE(cpSpaceContainsBody(world->getSpace(), body->getCPBody()));
  EXPECT_EQ(body->getWorld(), nullptr);
  node->release();
}

TEST_F(PhysicsWorldTest, WithTheDefaultMasksTheBallRestsOnTheGroundAndNoEventIsSent) {
  groundAndBall(50);
  int events = 0;
  auto* listener = gx::EventListenerPhysicsContact::create();
  // The comma expression counts the call and then accepts the contact, so the listener itself
  // cannot be what changes the ball's path.
  listener->beginCallback = [&](PhysicsContact&) { return ++events, true; };
  listen(listener);
  // 240 steps are 4 s. The drop from 50 to 10 takes about 0.9 s at -98, which leaves time for the
  // ball to settle.
  step(240);
  EXPECT_EQ(events, 0);
  EXPECT_NEAR(ballNode->getPositionY(), 10, 1.0);  // resting on y = 0, not fallen through
}

TEST_F(PhysicsWorldTest, MatchingMasksSendBeginThenSolvesThenSeparateInOrder) {
  groundAndBall(40);
  ground->setContactTestBitmask(1);
  ball->setContactTestBitmask(1);
  // Chipmunk multiplies the two shapes' elasticities, so both must be 1 for a full bounce. Without
  // it the ball could stay on the ground and the separate event would not come.
  ball->getFirstShape()->setRestitution(1);
  ground->getFirstShape()->setRestitution(1);
  std::vector<std::string> events;
  auto* listener = gx::EventListenerPhysicsContact::create();
  listener->beginCallback = [&](PhysicsContact& contact) {
    events.push_back("begin");
    const gx::PhysicsContactData* data = contact.getContactData();
    EXPECT_NE(data, nullptr);
    // The check above does not stop the callback, so the pointer has to be tested again before
    // use. ASSERT_NE cannot serve here: it returns without a value, and this lambda returns bool.
    if (data != nullptr) {
      EXPECT_EQ(data->count, 1);
      EXPECT_NEAR(data->normal.length(), 1, 1e-5);
    }
    EXPECT_EQ(contact.getPreContactData(), nullptr);
    return true;
  };
  listener->preSolveCallback = [&](PhysicsContact&, gx::PhysicsContactPreSolve&) {
    events.push_back("pre");
    return true;
  };
  listener->postSolveCallback = [&](PhysicsContact&, const gx::PhysicsContactPostSolve&) { events.push_back("post"); };
  listener->separateCallback = [&](PhysicsContact&) { events.push_back("separate"); };
  listen(listener);
  // Ends at the first separation, before a second bounce could add another begin to the list, and
  // after 120 steps at the latest. The empty test comes first because back() on an empty vector is
  // undefined.
  for (int i = 0; i < 120 && (events.empty() || events.back() != "separate"); ++i) step(1);
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front(), "begin");
  EXPECT_EQ(events.back(), "separate");
  // Between the first and last entries, odd places hold pre and even ones post, so the shortest
  // valid list is begin, pre, post, separate. Stopping at i + 1 leaves the final separate out of
  // the pattern.
  for (size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i], i % 2 == 1 ? "pre" : "post") << i;
  EXPECT_GT(ballNode->getPositionY(), 10);  // it bounced clear
}

TEST_F(PhysicsWorldTest, TwoListenersKeepTheVetoAndAListenerWithoutCallbacksIsRefused) {
  groundAndBall(30);
  ground->setContactTestBitmask(1);
  ball->setContactTestBitmask(1);
  auto* veto = gx::EventListenerPhysicsContact::create();
  veto->beginCallback = [](PhysicsContact&) { return false; };
  listen(veto);
  // This listener has no begin callback and so no opinion on the contact. Its presence must not
  // turn the first listener's false back into true.
  auto* other = gx::EventListenerPhysicsContact::create();
  other->separateCallback = [](PhysicsContact&) {};
  listen(other);
  // Free fall for 2 s covers about 196 units, so a ball starting at 30 is far below the ground
  // unless something stopped it.
  step(120);
  EXPECT_LT(ballNode->getPositionY(), 0);  // vetoed: it fell through

  auto* empty = gx::EventListenerPhysicsContact::create();
  EXPECT_FALSE(empty->checkAvailable());
  // Goes to the dispatcher directly and not through listen, so the refused listener never enters
  // the list that TearDown unregisters.
  scene->getEventDispatcher()->addEventListenerWithFixedPriority(empty, 1);
  EXPECT_FALSE(empty->isRegistered());
}

TEST_F(PhysicsWorldTest, GroupsAndFilters) {
  groundAndBall(30);
  // One positive group collides even when the masks exclude each other.
  ground->setGroup(3);
  ball->setGroup(3);
  ground->setCollisionBitmask(0);
  ball->setCollisionBitmask(0);
  step(240);
  EXPECT_NEAR(ballNode->getPositionY(), 10, 1.0);

  auto* a = ground->getFirstShape();
  auto* b = ball->getFirstShape();
  EXPECT_TRUE(gx::EventListenerPhysicsContactWithGroup::create(3)->hitTest(a, b));
  // The ground's shape keeps group 3 while the ball's moves to 2, so the next check matches
  // through the second shape alone.
  b->setGroup(2);
  EXPECT_TRUE(gx::EventListenerPhysicsContactWithGroup::create(2)->hitTest(a, b));  // either shape
  // The pair is given as ball, ground while the shapes arrive as ground, ball: the order must not
  // matter. Naming the ball twice below does not match, because the ground is not in that pair.
  EXPECT_TRUE(gx::EventListenerPhysicsContactWithBodies::create(ball, ground)->hitTest(a, b));
  EXPECT_TRUE(gx::EventListenerPhysicsContactWithShapes::create(b, a)->hitTest(a, b));
  EXPECT_FALSE(gx::EventListenerPhysicsContactWithBodies::create(ball, ball)->hitTest(a, b));

  // A group the simulation saw as negative is forgotten there when it becomes 0.
  b->setGroup(-1);
  EXPECT_NE(cpShapeGetFilter(b->getShapes().front().get()).group, CP_NO_GROUP);
  // Chipmunk never lets shapes with the same nonzero group collide. A group left over from the -1
  // would go on suppressing collisions after the shape had returned to group 0.
  b->setGroup(0);
  EXPECT_EQ(cpShapeGetFilter(b->getShapes().front().get()).group, CP_NO_GROUP);
}

TEST_F(PhysicsWorldTest, JointsHoldTheirBodies) {
  PhysicsBody* a = PhysicsBody::createCircle(5);
  PhysicsBody* b = PhysicsBody::createCircle(5);
  gx::Node* nodeA = addBody(a, Vec2(100, 100));
  gx::Node* nodeB = addBody(b, Vec2(150, 100));
  // Without gravity the joints and the impulse below are the only things that move the bodies.
  world->setGravity(Vec2::ZERO);
  step(1);  // the bodies take their nodes' places

  // The anchors lie at 110 and 140 on the x axis, 30 apart, and that distance becomes the default
  // maximum. It is measured at construction, so the bodies must already stand at their nodes'
  // places.
  auto* limit = gx::PhysicsJointLimit::construct(a, b, Vec2(10, 0), Vec2(-10, 0));
  EXPECT_FLOAT_EQ(limit->getMin(), 0);
  EXPECT_FLOAT_EQ(limit->getMax(), 30);
  auto* spring = gx::PhysicsJointSpring::construct(a, b, Vec2(10, 0), Vec2(-10, 0), 10, 1);
  world->addJoint(limit);
  world->addJoint(spring);
  step(1);
  EXPECT_FLOAT_EQ(spring->getRestLength(), 30);
  EXPECT_NEAR(b->getVelocity().x, 0, 1e-4);  // a spring at rest pulls nothing

  // A distance joint keeps the distance the bodies had.
  auto* distance = gx::PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
  world->addJoint(distance);
  step(1);
  // The push is at a right angle to the line between the bodies, so it turns the pair. The nodes
  // started 50 apart and must still be so after half a second.
  b->applyImpulse(Vec2(0, 50));
  step(30);
  EXPECT_NEAR(nodeA->getPosition().distance(nodeB->getPosition()), 50, 0.5);
  EXPECT_EQ(a->getJoints().size(), 3u);

  // Removing a body deletes its joints; the other body forgets them.
  nodeA->removeFromParent();
  EXPECT_TRUE(b->getJoints().empty());
  EXPECT_TRUE(world->getJoints().empty());
}

// A contact callback runs inside the step, while the simulation walks its constraints: a joint
// deleted or removed there must neither free constraints the step still uses nor stay listed.
TEST_F(PhysicsWorldTest, AJointDeletedInTheMiddleOfAStepLeavesWhenTheStepEnds) {
  enum class Action { Delete, RemoveAndDestroy };
  bool first = true;
  for (Action action : {Action::Delete, Action::RemoveAndDestroy}) {
    SCOPED_TRACE(action == Action::Delete ? "deleted" : "removed and destroyed");
    if (!first) {  // a fresh scene for each case
      TearDown();
      // TearDown unregisters the listeners but does not empty the vector. Stale pointers left in
      // it would be handed to the dispatcher again at the next TearDown.
      listeners.clear();
      SetUp();
    }
    first = false;
    groundAndBall(40);
    ground->setContactTestBitmask(1);
    ball->setContactTestBitmask(1);
    PhysicsBody* anchor = PhysicsBody::createCircle(5);
    // Keeps the spring's far end from falling away. With a stiffness of 0.01 and no damping the
    // spring hardly disturbs the ball's fall, yet it is a live constraint in the step.
    anchor->setGravityEnable(false);
    addBody(anchor, Vec2(400, 200));
    step(1);
    gx::PhysicsJoint* spring = gx::PhysicsJointSpring::construct(ball, anchor, Vec2::ZERO, Vec2::ZERO, 0.01f, 0);
    world->addJoint(spring);
    step(1);
    ASSERT_EQ(world->getJoints().size(), 1u);
    int begins = 0;
    auto* listener = gx::EventListenerPhysicsContact::create();
    listener->beginCallback = [&](PhysicsContact&) {
      // The ball touches down more than once as it bounces, but the joint may be destroyed a
      // single time; the counter confines that to the first contact.
      if (begins++ == 0) {
        // Confirms that the callback really runs inside the step; otherwise the deletion would not
        // exercise the deferred path.
        EXPECT_TRUE(world->isLocked());
        if (action == Action::Delete) {
          delete spring;
        } else {
          world->removeJoint(spring, true);
        }
      }
      return true;
    };
    listen(listener);
    for (int i = 0; i < 90; ++i) step(1);
    EXPECT_GE(begins, 1);  // the ball bounces before it rests
    // The joint must be gone from all three places that listed it: the world and both bodies.
    EXPECT_TRUE(world->getJoints().empty());
    EXPECT_TRUE(ball->getJoints().empty());
    EXPECT_TRUE(anchor->getJoints().empty());
    EXPECT_NEAR(ballNode->getPositionY(), 10, 1);  // it still rests on the ground
  }
}

TEST_F(PhysicsWorldTest, AFixedJointMovesBothNodesAndTheyNeverCollide) {
  PhysicsBody* a = PhysicsBody::createBox(Size(20, 20));
  PhysicsBody* b = PhysicsBody::createBox(Size(20, 20));
  a->setContactTestBitmask(1);
  b->setContactTestBitmask(1);
  gx::Node* nodeA = addBody(a, Vec2(10, 10));
  gx::Node* nodeB = addBody(b, Vec2(300, 300));
  int begins = 0;
  auto* listener = gx::EventListenerPhysicsContact::create();
  listener->beginCallback = [&](PhysicsContact&) { return ++begins, true; };
  listen(listener);
  // Both nodes are brought to (100, 100), so the two 20 by 20 boxes overlap completely. Their
  // contact masks would report that overlap if the joined pair could collide, which makes zero
  // begins meaningful.
  world->addJoint(gx::PhysicsJointFixed::construct(a, b, Vec2(100, 100)));
  world->setGravity(Vec2::ZERO);
  step(10);
  EXPECT_NEAR(nodeA->getPositionX(), 100, 1e-3);
  EXPECT_NEAR(nodeB->getPositionY(), 100, 1e-3);
  EXPECT_EQ(begins, 0);

  // A rotary limit without bounds locks the relative angle at 0.
  PhysicsBody* c = PhysicsBody::createBox(Size(10, 10));
  PhysicsBody* d = PhysicsBody::createBox(Size(10, 10));
  addBody(c, Vec2(400, 400));
  addBody(d, Vec2(440, 400));
  world->addJoint(gx::PhysicsJointRotaryLimit::construct(c, d));
  step(1);
  // Left free, c would turn about 1 radian in 20 steps at 3 rad/s. The joint may pass the spin on
  // to d, so the difference of the angles is checked and not either angle alone.
  c->setAngularVelocity(3);
  step(20);
  EXPECT_NEAR(cpBodyGetAngle(c->getCPBody()) - cpBodyGetAngle(d->getCPBody()), 0, 1e-2);
}

TEST_F(PhysicsWorldTest, Queries) {
  PhysicsBody* box = PhysicsBody::createBox(Size(10, 10));
  addBody(box, Vec2(10, 0));
  world->setGravity(Vec2::ZERO);
  step(1);

  std::vector<gx::PhysicsRayCastInfo> hits;
  // The box covers x from 5 to 15, so a ray from 0 to 10 enters it halfway: fraction 0.5 at x = 5.
  world->rayCast([&](gx::PhysicsWorld&, const gx::PhysicsRayCastInfo& info, void*) { return hits.push_back(info), true; },
                 Vec2(0, 0), Vec2(10, 0), nullptr);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].fraction, 0.5f, 1e-5);
  EXPECT_NEAR(hits[0].contact.x, 5, 1e-4);
  EXPECT_EQ(hits[0].shape, box->getFirstShape());

  PhysicsBody* other = PhysicsBody::createBox(Size(10, 10));
  addBody(other, Vec2(12, 0));
  // The new body has to be stepped into the space before a query can find it.
  step(1);
  int calls = 0;
  // The boxes span 5 to 15 and 7 to 17, and (11, 0) lies in both. Returning false ends the query
  // after one call; the rectangle query returns true and gets both shapes.
  world->queryPoint([&](gx::PhysicsWorld&, gx::PhysicsShape&, void*) { return ++calls, false; }, Vec2(11, 0), nullptr);
  EXPECT_EQ(calls, 1);
  calls = 0;
  world->queryRect([&](gx::PhysicsWorld&, gx::PhysicsShape&, void*) { return ++calls, true; },
                   gx::Rect(0, -1, 30, 2), nullptr);
  EXPECT_EQ(calls, 2);

  EXPECT_EQ(world->getShape(Vec2(200, 200)), nullptr);
  EXPECT_TRUE(world->getShapes(Vec2(200, 200)).empty());
  EXPECT_EQ(world->getShapes(Vec2(11, 0)).size(), 2u);
}

TEST_F(PhysicsWorldTest, ANestedQueryDoesNotStopTheOuterOne) {
  for (int i = 0; i < 3; ++i) addBody(PhysicsBody::createBox(Size(4, 4)), Vec2(10.0f * i, 0));
  world->setGravity(Vec2::ZERO);
  step(1);
  int outer = 0;
  // The rectangle covers the boxes at 0, 10 and 20. The inner query finds the box at the origin
  // and stops itself with false; if that stop were kept in state shared by all queries, the outer
  // count would end at 1 instead of 3.
  world->queryRect(
      [&](gx::PhysicsWorld& w, gx::PhysicsShape&, void*) {
        ++outer;
        w.queryPoint([](gx::PhysicsWorld&, gx::PhysicsShape&, void*) { return false; }, Vec2(0, 0), nullptr);
        return true;
      },
      gx::Rect(-5, -5, 40, 10), nullptr);
  EXPECT_EQ(outer, 3);
}

}  // namespace
