/*
 * Ties two bodies together with one or more simulation constraints. Work is split in two:
 * construct checks the bodies, stores the parameters and lists the joint on both bodies, while
 * initJoint later lets the kind create its constraints and adds them to the world's space. The
 * delay matters because several kinds measure the bodies' positions or angles at the moment of the
 * build. Most setters therefore store the value for a later build and, once a constraint exists,
 * also change it and wake both bodies. On deletion the joint first leaves the world and then the
 * lists of its bodies.
 */
#include "physics/PhysicsJoint.h"

#include <new>

#include <chipmunk/chipmunk.h>

#include "2d/Node.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsWorld.h"

namespace gx {

namespace {

// (1 - 0.15)^60 with 0.85 taken in single precision: how much of a joint's error is left after
// one second.
constexpr double kErrorBias = 5.8228589989465796e-05;

cpBody* cpBodyOf(PhysicsBody* body) {
  return body->getCPBody();
}

cpVect toCpVect(const Vec2& point) {
  return PhysicsHelper::point2cpv(point);
}

Vec2 point(const cpVect& vect) {
  return PhysicsHelper::cpv2point(vect);
}

}  // namespace

// ---------------------------------------------------------------------------
// PhysicsJoint
// ---------------------------------------------------------------------------

PhysicsJoint::~PhysicsJoint() {
  // Out of the world (the space, its joint list, its pending lists) before the constraints go.
  if (_world != nullptr) _world->forgetJoint(this);
  if (_pendingWorld != nullptr) _pendingWorld->forgetJoint(this);
  // Bodies list their joints by pointer: a joint deleted directly leaves neither list dangling.
  if (_bodyA != nullptr) _bodyA->removeJoint(this);
  if (_bodyB != nullptr) _bodyB->removeJoint(this);
  _collisionEnable = true;
}

// Sets the force back to unlimited, so a limit has to be given after construction. From here on
// both bodies hold a plain pointer to the joint, which the destructor takes out again.
bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b) {
  _maxForce = static_cast<float>(INFINITY);
  _bodyA = a;
  _bodyB = b;
  a->addJoint(this);
  b->addJoint(this);
  return true;
}

template <typename T, typename... Args>
T* PhysicsJoint::constructKind(PhysicsBody* a, PhysicsBody* b, Args... args) {
  // Tested before anything is allocated, so a refused pair leaves no trace on either body. A body
  // cannot be joined to itself.
  if (a == nullptr || b == nullptr || a == b) return nullptr;
  auto* joint = new (std::nothrow) T();
  if (joint == nullptr) return nullptr;
  // The parameters go in before init lists the joint on its bodies, so nobody can find it there
  // half filled. No constraint exists yet.
  joint->setup(args...);
  joint->init(a, b);
  return joint;
}

// Takes ownership of a new constraint. The false for a null one makes the build fail, and lets a
// kind with several constraints chain the calls with &&. Order counts, because the accessors work
// on the first one kept.
bool PhysicsJoint::keep(cpConstraint* constraint) {
  if (constraint == nullptr) return false;
  _cpConstraints.emplace_back(constraint);
  return true;
}

// A sleeping body is skipped by the simulation, so a changed parameter would show no effect until
// something else woke it.
void PhysicsJoint::wake() const {
  cpBodyActivate(cpBodyOf(_bodyA));
  cpBodyActivate(cpBodyOf(_bodyB));
}

bool PhysicsJoint::initJoint() {
  // Builds once; later calls answer true without adding the constraints to the space a second
  // time.
  if (!_initDirty) return true;
  // The joint stays marked as not built when this fails, so a later call tries again.
  if (!createConstraints()) return false;
  // The world must be set by now, as it supplies the space.
  cpSpace* space = _world->getSpace();
  for (const auto& constraint : _cpConstraints) {
    // A limit chosen before the build was only stored, and reaches the constraints here.
    cpConstraintSetMaxForce(constraint.get(), _maxForce);
    // With this value an error of 100 points shrinks to about 0.006 after one second.
    cpConstraintSetErrorBias(constraint.get(), kErrorBias);
    cpSpaceAddConstraint(space, constraint.get());
  }
  _initDirty = false;
  return true;
}

void PhysicsJoint::setEnable(bool enable) {
  // Asking for the present state does nothing, so the joint is not added to or removed from the
  // world twice.
  if (enable == _enabled) return;
  // Stored before the world is called, so the world already sees the new state. Without a world
  // the flag is all that changes.
  _enabled = enable;
  if (_world == nullptr) return;
  if (enable) {
    _world->addJoint(this);
  } else {
    _world->removeJoint(this, false);
  }
}

// Makes the same call as disabling does, but leaves the enabled flag as it is.
void PhysicsJoint::removeFormWorld() {
  if (_world != nullptr) _world->removeJoint(this, false);
}

void PhysicsJoint::setMaxForce(float force) {
  _maxForce = force;
  // Applies to every constraint and not just the first, since a fixed joint has two that must
  // share the limit.
  for (const auto& constraint : _cpConstraints) cpConstraintSetMaxForce(constraint.get(), force);
}

// ---------------------------------------------------------------------------
// The kinds. Accessors read and write the first constraint; before the joint is built they keep
// the construction values, which the build then uses.
// ---------------------------------------------------------------------------

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr) {
  PhysicsJointFixed* joint = constructKind<PhysicsJointFixed>(a, b, anchr);
  // Both nodes are brought to the same point, so their shapes would normally overlap and push
  // against the joint.
  if (joint != nullptr) joint->setCollisionEnable(false);
  return joint;
}

bool PhysicsJointFixed::createConstraints() {
  Node* nodeA = _bodyA->getNode();
  Node* nodeB = _bodyB->getNode();
  // Both bodies must sit on a node, because the build moves the nodes. Otherwise it fails before
  // anything has been changed.
  if (nodeA == nullptr || nodeB == nullptr) return false;
  // The nodes move before the pivot is made, as the pivot works out its anchor on each body from
  // where that body is at that moment.
  nodeA->setPosition(_anchr);
  nodeB->setPosition(_anchr);
  // The pivot alone would let the bodies turn about the point. The gear, with phase 0 and ratio 1,
  // holds their angles equal, and together they leave no freedom between the two.
  return keep(cpPivotJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), toCpVect(_anchr))) &&
         keep(cpGearJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), 0, 1));
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot) {
  // The pivot is a single world point here. The second anchor is only a filler that the build does
  // not read.
  return constructKind<PhysicsJointPin>(a, b, false, pivot, Vec2::ZERO);
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2) {
  // Here each anchor is given in the coordinates of its own body.
  return constructKind<PhysicsJointPin>(a, b, true, anchr1, anchr2);
}

void PhysicsJointPin::setup(bool useSpecificAnchr, const Vec2& anchr1, const Vec2& anchr2) {
  _useSpecificAnchr = useSpecificAnchr;
  _anchr1 = anchr1;
  _anchr2 = anchr2;
}

bool PhysicsJointPin::createConstraints() {
  // With two separate anchors the simulation pulls them together if they do not meet yet.
  if (_useSpecificAnchr) return keep(cpPivotJointNew2(cpBodyOf(_bodyA), cpBodyOf(_bodyB), toCpVect(_anchr1), toCpVect(_anchr2)));
  // From one world point the simulation derives both anchors. For unrotated bodies at (0, 0) and
  // (100, 0), a pivot at (50, 0) becomes (50, 0) on the first and (-50, 0) on the second.
  return keep(cpPivotJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), toCpVect(_anchr1)));
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2) {
  // Needed here although constructKind tests again, because the next line already calls both
  // bodies.
  if (a == nullptr || b == nullptr) return nullptr;
  // The present distance becomes the maximum and 0 the minimum, so the joint acts like a rope that
  // is just taut. Anchors 80 points apart may come closer but not move beyond 80.
  return construct(a, b, anchr1, anchr2, 0, b->local2World(anchr2).distance(a->local2World(anchr1)));
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2, float min, float max) {
  return constructKind<PhysicsJointLimit>(a, b, anchr1, anchr2, min, max);
}

void PhysicsJointLimit::setup(const Vec2& anchr1, const Vec2& anchr2, float min, float max) {
  _anchr1 = anchr1;
  _anchr2 = anchr2;
  _min = min;
  _max = max;
}

bool PhysicsJointLimit::createConstraints() {
  // Between the two limits the joint applies no force; it acts only when the distance leaves the
  // range.
  return keep(cpSlideJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), toCpVect(_anchr1), toCpVect(_anchr2), _min, _max));
}

Vec2 PhysicsJointLimit::getAnchr1() const {
  // The simulation's value wins once there is one. It is kept in double precision and narrowed to
  // float here.
  return first() != nullptr ? point(cpSlideJointGetAnchorA(first())) : _anchr1;
}

void PhysicsJointLimit::setAnchr1(const Vec2& anchr) {
  // Stored even when a constraint exists, so both copies stay in step.
  _anchr1 = anchr;
  if (first() == nullptr) return;
  cpSlideJointSetAnchorA(first(), toCpVect(anchr));
  wake();
}

Vec2 PhysicsJointLimit::getAnchr2() const {
  return first() != nullptr ? point(cpSlideJointGetAnchorB(first())) : _anchr2;
}

void PhysicsJointLimit::setAnchr2(const Vec2& anchr) {
  _anchr2 = anchr;
  if (first() == nullptr) return;
  cpSlideJointSetAnchorB(first(), toCpVect(anchr));
  wake();
}

float PhysicsJointLimit::getMin() const {
  return first() != nullptr ? static_cast<float>(cpSlideJointGetMin(first())) : _min;
}

void PhysicsJointLimit::setMin(float min) {
  _min = min;
  if (first() == nullptr) return;
  cpSlideJointSetMin(first(), min);
  wake();
}

float PhysicsJointLimit::getMax() const {
  return first() != nullptr ? static_cast<float>(cpSlideJointGetMax(first())) : _max;
}

void PhysicsJointLimit::setMax(float max) {
  _max = max;
  if (first() == nullptr) return;
  cpSlideJointSetMax(first(), max);
  wake();
}

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                      const Vec2& anchr2) {
  return constructKind<PhysicsJointDistance>(a, b, anchr1, anchr2);
}

void PhysicsJointDistance::setup(const Vec2& anchr1, const Vec2& anchr2) {
  _anchr1 = anchr1;
  _anchr2 = anchr2;
}

bool PhysicsJointDistance::createConstraints() {
  // The simulation measures the distance between the anchors at this moment and holds it, so no
  // length is passed.
  return keep(cpPinJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), toCpVect(_anchr1), toCpVect(_anchr2)));
}

float PhysicsJointDistance::getDistance() const {
  // Before the build no distance has been measured, and 0 stands for that.
  return first() != nullptr ? static_cast<float>(cpPinJointGetDist(first())) : 0;
}

void PhysicsJointDistance::setDistance(float distance) {
  // Works on a built joint only. An earlier value is not kept, because the build takes the
  // distance from the bodies.
  if (first() == nullptr) return;
  cpPinJointSetDist(first(), distance);
  wake();
}

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping) {
  return constructKind<PhysicsJointSpring>(a, b, anchr1, anchr2, stiffness, damping);
}

void PhysicsJointSpring::setup(const Vec2& anchr1, const Vec2& anchr2, float stiffness, float damping) {
  _anchr1 = anchr1;
  _anchr2 = anchr2;
  _stiffness = stiffness;
  _damping = damping;
}

bool PhysicsJointSpring::createConstraints() {
  // At rest where the bodies are when the joint is built.
  const double restLength = cpvdist(cpBodyLocalToWorld(cpBodyOf(_bodyA), toCpVect(_anchr1)),
                                    cpBodyLocalToWorld(cpBodyOf(_bodyB), toCpVect(_anchr2)));
  // Anchors that lie at world points (0, 0) and (30, 40) give a rest length of 50, so the spring
  // starts without pulling.
  return keep(cpDampedSpringNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), toCpVect(_anchr1), toCpVect(_anchr2), restLength,
                                _stiffness, _damping));
}

Vec2 PhysicsJointSpring::getAnchr1() const {
  return first() != nullptr ? point(cpDampedSpringGetAnchorA(first())) : _anchr1;
}

void PhysicsJointSpring::setAnchr1(const Vec2& anchr) {
  _anchr1 = anchr;
  if (first() == nullptr) return;
  // Moving an anchor does not measure the rest length again, so the spring now pulls or pushes
  // towards the old length.
  cpDampedSpringSetAnchorA(first(), toCpVect(anchr));
  wake();
}

Vec2 PhysicsJointSpring::getAnchr2() const {
  return first() != nullptr ? point(cpDampedSpringGetAnchorB(first())) : _anchr2;
}

void PhysicsJointSpring::setAnchr2(const Vec2& anchr) {
  _anchr2 = anchr;
  if (first() == nullptr) return;
  cpDampedSpringSetAnchorB(first(), toCpVect(anchr));
  wake();
}

float PhysicsJointSpring::getRestLength() const {
  return first() != nullptr ? static_cast<float>(cpDampedSpringGetRestLength(first())) : 0;
}

void PhysicsJointSpring::setRestLength(float restLength) {
  // As with the distance joint, a value set before the build is dropped, since the build measures
  // its own.
  if (first() == nullptr) return;
  cpDampedSpringSetRestLength(first(), restLength);
  wake();
}

float PhysicsJointSpring::getStiffness() const {
  return first() != nullptr ? static_cast<float>(cpDampedSpringGetStiffness(first())) : _stiffness;
}

void PhysicsJointSpring::setStiffness(float stiffness) {
  _stiffness = stiffness;
  if (first() == nullptr) return;
  // Takes effect from the next step; the rest length is left alone.
  cpDampedSpringSetStiffness(first(), stiffness);
  wake();
}

float PhysicsJointSpring::getDamping() const {
  return first() != nullptr ? static_cast<float>(cpDampedSpringGetDamping(first())) : _damping;
}

void PhysicsJointSpring::setDamping(float damping) {
  _damping = damping;
  if (first() == nullptr) return;
  cpDampedSpringSetDamping(first(), damping);
  wake();
}

PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2) {
  return constructKind<PhysicsJointGroove>(a, b, grooveA, grooveB, anchr2);
}

void PhysicsJointGroove::setup(const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchr2) {
  _grooveA = grooveA;
  _grooveB = grooveB;
  _anchr2 = anchr2;
}

bool PhysicsJointGroove::createConstraints() {
  // The groove's ends are in the first body's coordinates and the anchor in the second's. The
  // anchor may slide freely between the ends but not leave the line.
  return keep(cpGrooveJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), toCpVect(_grooveA), toCpVect(_grooveB), toCpVect(_anchr2)));
}

Vec2 PhysicsJointGroove::getGrooveA() const {
  return first() != nullptr ? point(cpGrooveJointGetGrooveA(first())) : _grooveA;
}

void PhysicsJointGroove::setGrooveA(const Vec2& grooveA) {
  _grooveA = grooveA;
  if (first() == nullptr) return;
  // Moves one end only. When both ends change, the groove runs from the new end to the old one
  // until the second call.
  cpGrooveJointSetGrooveA(first(), toCpVect(grooveA));
  wake();
}

Vec2 PhysicsJointGroove::getGrooveB() const {
  return first() != nullptr ? point(cpGrooveJointGetGrooveB(first())) : _grooveB;
}

void PhysicsJointGroove::setGrooveB(const Vec2& grooveB) {
  _grooveB = grooveB;
  if (first() == nullptr) return;
  cpGrooveJointSetGrooveB(first(), toCpVect(grooveB));
  wake();
}

Vec2 PhysicsJointGroove::getAnchr2() const {
  return first() != nullptr ? point(cpGrooveJointGetAnchorB(first())) : _anchr2;
}

void PhysicsJointGroove::setAnchr2(const Vec2& anchr2) {
  _anchr2 = anchr2;
  if (first() == nullptr) return;
  // The anchor belongs to the second body, hence the B in the simulation's name for it.
  cpGrooveJointSetAnchorB(first(), toCpVect(anchr2));
  wake();
}

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                                              float damping) {
  return constructKind<PhysicsJointRotarySpring>(a, b, stiffness, damping);
}

void PhysicsJointRotarySpring::setup(float stiffness, float damping) {
  _stiffness = stiffness;
  _damping = damping;
}

bool PhysicsJointRotarySpring::createConstraints() {
  // At rest at the bodies' current relative angle, in the simulation's radians.
  const double restAngle = cpBodyGetAngle(cpBodyOf(_bodyB)) - cpBodyGetAngle(cpBodyOf(_bodyA));
  return keep(cpDampedRotarySpringNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), restAngle, _stiffness, _damping));
}

float PhysicsJointRotarySpring::getRestAngle() const {
  return first() != nullptr ? static_cast<float>(cpDampedRotarySpringGetRestAngle(first())) : 0;
}

void PhysicsJointRotarySpring::setRestAngle(float restAngle) {
  // The angle is worked out by the build, so it can be set only afterwards. It is in radians,
  // unlike a node's rotation.
  if (first() == nullptr) return;
  cpDampedRotarySpringSetRestAngle(first(), restAngle);
  wake();
}

float PhysicsJointRotarySpring::getStiffness() const {
  return first() != nullptr ? static_cast<float>(cpDampedRotarySpringGetStiffness(first())) : _stiffness;
}

void PhysicsJointRotarySpring::setStiffness(float stiffness) {
  _stiffness = stiffness;
  if (first() == nullptr) return;
  cpDampedRotarySpringSetStiffness(first(), stiffness);
  wake();
}

float PhysicsJointRotarySpring::getDamping() const {
  return first() != nullptr ? static_cast<float>(cpDampedRotarySpringGetDamping(first())) : _damping;
}

void PhysicsJointRotarySpring::setDamping(float damping) {
  _damping = damping;
  if (first() == nullptr) return;
  cpDampedRotarySpringSetDamping(first(), damping);
  wake();
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b) {
  // With both limits at 0 the second body may not turn relative to the first, so their angles stay
  // equal.
  return construct(a, b, 0, 0);
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min, float max) {
  return constructKind<PhysicsJointRotaryLimit>(a, b, min, max);
}

void PhysicsJointRotaryLimit::setup(float min, float max) {
  _min = min;
  _max = max;
}

bool PhysicsJointRotaryLimit::createConstraints() {
  // The limits bound the second body's angle minus the first's, in radians. With -0.5 and 0.5 it
  // may turn half a radian either way from the first.
  return keep(cpRotaryLimitJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), _min, _max));
}

float PhysicsJointRotaryLimit::getMin() const {
  return first() != nullptr ? static_cast<float>(cpRotaryLimitJointGetMin(first())) : _min;
}

void PhysicsJointRotaryLimit::setMin(float min) {
  _min = min;
  if (first() == nullptr) return;
  cpRotaryLimitJointSetMin(first(), min);
  wake();
}

float PhysicsJointRotaryLimit::getMax() const {
  return first() != nullptr ? static_cast<float>(cpRotaryLimitJointGetMax(first())) : _max;
}

void PhysicsJointRotaryLimit::setMax(float max) {
  _max = max;
  if (first() == nullptr) return;
  cpRotaryLimitJointSetMax(first(), max);
  wake();
}

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet) {
  return constructKind<PhysicsJointRatchet>(a, b, phase, ratchet);
}

void PhysicsJointRatchet::setup(float phase, float ratchet) {
  _phase = phase;
  _ratchet = ratchet;
}

bool PhysicsJointRatchet::createConstraints() {
  // The ratchet value is the angle between two clicks, in radians, and its sign decides which way
  // the bodies may turn freely. The phase shifts where the clicks fall.
  return keep(cpRatchetJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), _phase, _ratchet));
}

float PhysicsJointRatchet::getAngle() const {
  // The angle is running state that the simulation updates as the bodies turn, so there is none to
  // report before the build.
  return first() != nullptr ? static_cast<float>(cpRatchetJointGetAngle(first())) : 0;
}

void PhysicsJointRatchet::setAngle(float angle) {
  // Ignored before the build, because the simulation sets the starting angle itself.
  if (first() == nullptr) return;
  cpRatchetJointSetAngle(first(), angle);
  wake();
}

float PhysicsJointRatchet::getPhase() const {
  return first() != nullptr ? static_cast<float>(cpRatchetJointGetPhase(first())) : _phase;
}

void PhysicsJointRatchet::setPhase(float phase) {
  _phase = phase;
  if (first() == nullptr) return;
  cpRatchetJointSetPhase(first(), phase);
  wake();
}

float PhysicsJointRatchet::getRatchet() const {
  return first() != nullptr ? static_cast<float>(cpRatchetJointGetRatchet(first())) : _ratchet;
}

void PhysicsJointRatchet::setRatchet(float ratchet) {
  _ratchet = ratchet;
  if (first() == nullptr) return;
  cpRatchetJointSetRatchet(first(), ratchet);
  wake();
}

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio) {
  return constructKind<PhysicsJointGear>(a, b, phase, ratio);
}

void PhysicsJointGear::setup(float phase, float ratio) {
  _phase = phase;
  _ratio = ratio;
}

bool PhysicsJointGear::createConstraints() {
  // Holds the first body's angle at the second's times the ratio, less the phase. With ratio 2 and
  // phase 0, a second body at 0.5 radians keeps the first at 1.
  return keep(cpGearJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), _phase, _ratio));
}

float PhysicsJointGear::getPhase() const {
  return first() != nullptr ? static_cast<float>(cpGearJointGetPhase(first())) : _phase;
}

void PhysicsJointGear::setPhase(float phase) {
  _phase = phase;
  if (first() == nullptr) return;
  // A new phase makes the present angles wrong at once, and the bodies are turned towards the new
  // relation over the following steps.
  cpGearJointSetPhase(first(), phase);
  wake();
}

float PhysicsJointGear::getRatio() const {
  return first() != nullptr ? static_cast<float>(cpGearJointGetRatio(first())) : _ratio;
}

void PhysicsJointGear::setRatio(float ratio) {
  _ratio = ratio;
  if (first() == nullptr) return;
  // The ratio applies to whole angles and not just to later turning, so a body that has already
  // turned far can be swung a long way by a small change.
  cpGearJointSetRatio(first(), ratio);
  wake();
}

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate) {
  return constructKind<PhysicsJointMotor>(a, b, rate);
}

bool PhysicsJointMotor::createConstraints() {
  // Drives the relative turning speed, in radians per second, and not an angle, so the bodies keep
  // turning. A rate of 0 works as a brake. With an unlimited force the speed is reached at once;
  // setMaxForce makes the motor weaker.
  return keep(cpSimpleMotorNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), _rate));
}

float PhysicsJointMotor::getRate() const {
  return first() != nullptr ? static_cast<float>(cpSimpleMotorGetRate(first())) : _rate;
}

void PhysicsJointMotor::setRate(float rate) {
  _rate = rate;
  if (first() == nullptr) return;
  cpSimpleMotorSetRate(first(), rate);
  // Matters most when a motor starts from rate 0, since its bodies may have fallen asleep by then.
  wake();
}

}  // namespace gx
