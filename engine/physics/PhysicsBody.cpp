/*
 * Wraps one Chipmunk body and keeps its own copy of mass, moment, area, limits and switches beside
 * it. Setters change these fields first, and syncSimulationType then carries type, mass and moment
 * over to the handle, so values the simulation would refuse can still be stored here. Shapes add
 * their mass and moment as they join and take them back as they leave. While a step runs, changes
 * of type, shape membership and static index are put off until the space is unlocked. Positions
 * and rotations pass through an offset, and rotations also change unit and sign, between the
 * node's view and the simulation's.
 */
#include "physics/PhysicsBody.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include <chipmunk/chipmunk.h>

#include "2d/Node.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsWorld.h"

namespace gx {

namespace {

constexpr float kDefaultMass = 1.0f;
constexpr float kDefaultMoment = 200.0f;

// Keeps the sign while capping the size: with a limit of 3, a value of -5 becomes -3 and 2 stays
// 2.
cpFloat clampLimit(cpFloat value, float limit) {
  return std::max<cpFloat>(-limit, std::min<cpFloat>(limit, value));
}

// The one velocity function of every body: the simulation's own update with the gravity or
// with none, the gravity alone for an infinitely heavy body, then the body's limits.
void updateVelocity(cpBody* cpbody, cpVect gravity, cpFloat damping, cpFloat dt) {
  // The user data is set in init before this function is installed, so the cast finds the owning
  // PhysicsBody.
  auto* body = static_cast<PhysicsBody*>(cpBodyGetUserData(cpbody));
  const cpVect g = body->isGravityEnabled() ? gravity : cpvzero;
  if (cpBodyGetType(cpbody) == CP_BODY_TYPE_KINEMATIC) {
    cpBodySetVelocity(cpbody, cpvadd(cpvmult(cpBodyGetVelocity(cpbody), damping), cpvmult(g, dt)));
  } else {
    cpBodyUpdateVelocity(cpbody, g, damping, dt);
  }
  // The limits come last so that they also cap what gravity added in this update. PHYSICS_INFINITY
  // means no limit. The linear cap shortens the vector and keeps its direction: (6, 8) under a
  // limit of 5 becomes (3, 4).
  const float vLimit = body->getVelocityLimit();
  if (vLimit != PHYSICS_INFINITY) cpBodySetVelocity(cpbody, cpvclamp(cpBodyGetVelocity(cpbody), vLimit));
  const float wLimit = body->getAngularVelocityLimit();
  if (wLimit != PHYSICS_INFINITY) cpBodySetAngularVelocity(cpbody, clampLimit(cpBodyGetAngularVelocity(cpbody), wLimit));
}

// Runs the whole sync again once the space is unlocked. It reads the fields as they are by then,
// so of several changes made during one step the last one counts.
void syncAfterStep(cpSpace*, void* key, void*) {
  static_cast<PhysicsBody*>(key)->syncSimulationType();
}

// A static body's shapes are indexed where they were when they entered the space: a static
// body that moves must be indexed again, or its shapes collide where they no longer are.
void reindexAfterStep(cpSpace* space, void* key, void*) {
  // The body may have left this space between the request and the end of the step, in which case
  // there is nothing to index here.
  auto* cpbody = static_cast<cpBody*>(key);
  if (cpBodyGetSpace(cpbody) == space) cpSpaceReindexShapesForBody(space, cpbody);
}

// Does nothing for a body outside a space or one that is not static. Chipmunk keeps one post-step
// callback per key, so several moves within a step lead to one reindex. The key here is the
// handle, while the type sync uses the PhysicsBody, so neither request displaces the other.
void reindexIfStatic(cpBody* cpbody) {
  cpSpace* space = cpBodyGetSpace(cpbody);
  if (space == nullptr || cpBodyGetType(cpbody) != CP_BODY_TYPE_STATIC) return;
  if (cpSpaceIsLocked(space)) {
    cpSpaceAddPostStepCallback(space, reindexAfterStep, cpbody, nullptr);
  } else {
    cpSpaceReindexShapesForBody(space, cpbody);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------

PhysicsBody::PhysicsBody() = default;

// The order matters: joints go first, then shapes, and the handle last, because both of the others
// refer to it.
PhysicsBody::~PhysicsBody() {
  // Joints that end here die with the body; the other body forgets them first.
  const std::vector<PhysicsJoint*> joints = _joints;
  // Emptied before the deletions, so that a removeJoint call arriving from a dying joint finds
  // nothing, and the loops below run over the copy.
  _joints.clear();
  // A joint deleted while its world steps leaves its constraints there until the step ends;
  // they still join this body's handle, which must outlive them.
  PhysicsWorld* steppingWorld = nullptr;
  for (PhysicsJoint* joint : joints) {
    if (joint->getWorld() != nullptr && joint->getWorld()->isLocked()) steppingWorld = joint->getWorld();
  }
  for (PhysicsJoint* joint : joints) {
    PhysicsBody* other = joint->getBodyA() == this ? joint->getBodyB() : joint->getBodyA();
    if (other != nullptr) other->removeJoint(joint);
    delete joint;
  }
  for (PhysicsShape* shape : _shapes) {
    shape->clearBody();
    shape->setBody(nullptr);  // back onto the shared static body, out of any space
  }
  _shapes.clear();
  // A handle already outside its space is passed to the stepping world instead of being freed
  // here. Otherwise it is taken out of its space, if it has one, and then freed.
  if (_cpBody != nullptr && steppingWorld != nullptr && cpBodyGetSpace(_cpBody.get()) == nullptr) {
    steppingWorld->retireBodyWhenUnlocked(std::move(_cpBody));
  } else if (_cpBody != nullptr) {
    if (cpSpace* space = cpBodyGetSpace(_cpBody.get())) cpSpaceRemoveBody(space, _cpBody.get());
    _cpBody.reset();
  }
}

// Returns false when the simulation cannot allocate a body. The fields must be filled before the
// closing sync, which picks the type and copies mass and moment from them.
bool PhysicsBody::init(float mass, float moment, bool massIsDefault, bool momentIsDefault) {
  // Made with the defaults, which the simulation always accepts; the real values follow.
  _cpBody.reset(cpBodyNew(kDefaultMass, kDefaultMoment));
  if (_cpBody == nullptr) return false;
  cpBodySetUserData(_cpBody.get(), this);
  cpBodySetVelocityUpdateFunc(_cpBody.get(), updateVelocity);
  _mass = mass;
  _moment = moment;
  _massDefault = massIsDefault;
  _momentDefault = momentIsDefault;
  syncSimulationType();
  return true;
}

PhysicsBody* PhysicsBody::create() {
  return make(kDefaultMass, kDefaultMoment, true, true);
}

PhysicsBody* PhysicsBody::create(float mass) {
  return make(mass, kDefaultMoment, false, true);
}

PhysicsBody* PhysicsBody::create(float mass, float moment) {
  return make(mass, moment, false, false);
}

// The two flags tell whether mass and moment are placeholders. A body made by create(5) has a real
// mass of 5 but a default moment, so the first shape adds to the 5 and replaces the 200.
PhysicsBody* PhysicsBody::make(float mass, float moment, bool massIsDefault, bool momentIsDefault) {
  return gx::createFrom(new (std::nothrow) PhysicsBody(), [&](PhysicsBody* made) {
    return made->init(mass, moment, massIsDefault, momentIsDefault);
  });
}

// Shared by the shape factories: solid shapes ask for a dynamic body and edge shapes for one that
// is not. A null shape is ignored by addShape, so the caller then gets a body with no shape.
PhysicsBody* PhysicsBody::createWith(PhysicsShape* shape, bool dynamic) {
  PhysicsBody* body = create();
  if (body == nullptr) return nullptr;
  body->addShape(shape);
  if (!dynamic) body->setDynamic(false);
  return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
  return createWith(PhysicsShapeCircle::create(radius, material, offset), true);
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
  return createWith(PhysicsShapeBox::create(size, material, offset), true);
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset) {
  return createWith(PhysicsShapePolygon::create(points, count, material, offset), true);
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                            float border) {
  return createWith(PhysicsShapeEdgeSegment::create(a, b, material, border), false);
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset) {
  return createWith(PhysicsShapeEdgeBox::create(size, material, border, offset), false);
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                            float border) {
  return createWith(PhysicsShapeEdgePolygon::create(points, count, material, border), false);
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const PhysicsMaterial& material,
                                          float border) {
  return createWith(PhysicsShapeEdgeChain::create(points, count, material, border), false);
}

// ---------------------------------------------------------------------------
// The simulation body's type, mass and moment
// ---------------------------------------------------------------------------

cpSpace* PhysicsBody::unlockedSpace() const {
  // Null has two meanings here, outside any space or in one that is in the middle of a step;
  // callers treat both as not available now.
  cpSpace* space = cpBodyGetSpace(_cpBody.get());
  return space != nullptr && !cpSpaceIsLocked(space) ? space : nullptr;
}

// Disabled rotation is expressed as an infinite moment, which no torque can turn. _moment itself
// is left alone, so enabling rotation again restores the former value.
double PhysicsBody::simulationMoment() const {
  return _rotationEnabled ? double(_moment) : INFINITY;
}

// Brings the handle in line with the fields. Without _dynamic the body is static whatever its
// mass; with it, an infinite mass gives a kinematic body and any other mass a dynamic one. Only a
// dynamic body has mass and moment to set, so the other two types end early.
void PhysicsBody::syncSimulationType() {
  cpBodyType wanted = CP_BODY_TYPE_STATIC;
  if (_dynamic) wanted = _mass == PHYSICS_INFINITY ? CP_BODY_TYPE_KINEMATIC : CP_BODY_TYPE_DYNAMIC;
  if (cpBodyGetType(_cpBody.get()) != wanted) {
    cpSpace* space = cpBodyGetSpace(_cpBody.get());
    if (space != nullptr && cpSpaceIsLocked(space)) {
      // The simulation changes types only between steps.
      cpSpaceAddPostStepCallback(space, syncAfterStep, this, nullptr);
      // Mass and moment wait as well: the repeated call after the step sets them together with the
      // type.
      return;
    }
    cpBodySetType(_cpBody.get(), wanted);  // a dynamic body comes out with no mass: set below
  }
  if (wanted != CP_BODY_TYPE_DYNAMIC) return;
  // The simulation stops the program on a mass it cannot take: such values stay ours only.
  if (_mass > 0 && std::isfinite(_mass)) cpBodySetMass(_cpBody.get(), _mass);
  // The test lets INFINITY through, which is how disabled rotation reaches the simulation, but
  // holds back zero, negative values and NaN.
  const double moment = simulationMoment();
  if (moment > 0) cpBodySetMoment(_cpBody.get(), moment);
}

// Takes negative amounts for removal. From the default 1, adding 5 gives 5, adding 3 gives 8, and
// removing both ends at 0, which turns back into the default 1. An amount of minus infinity is
// ignored, since infinity minus infinity is not a number, so a body made infinitely heavy stays so
// until setMass changes it.
void PhysicsBody::addMass(float mass) {
  if (mass == PHYSICS_INFINITY) {
    _mass = PHYSICS_INFINITY;
    _massDefault = false;
    _density = PHYSICS_INFINITY;
  } else if (mass == -PHYSICS_INFINITY) {
    return;
  } else {
    if (_massDefault) {
      _mass = 0;
      _massDefault = false;
    }
    if (_mass + mass > 0) {
      _mass += mass;
    } else {
      _mass = kDefaultMass;
      _massDefault = true;
    }
    // Density follows from the area, so callers that change both must update _area first. With no
    // area it is 0, which avoids a division by zero.
    _density = _area > 0 ? _mass / _area : 0;
  }
  if (_dynamic) syncSimulationType();
}

// Follows the same scheme as addMass, with 200 as the fallback. Once the moment is infinite,
// finite amounts are ignored altogether.
void PhysicsBody::addMoment(float moment) {
  if (moment == PHYSICS_INFINITY) {
    _moment = PHYSICS_INFINITY;
    _momentDefault = false;
  } else if (moment == -PHYSICS_INFINITY) {
    return;
  } else if (_moment != PHYSICS_INFINITY) {
    if (_momentDefault) {
      _moment = 0;
      _momentDefault = false;
    }
    if (_moment + moment > 0) {
      _moment += moment;
    } else {
      _moment = kDefaultMoment;
      _momentDefault = true;
    }
  }
  // With rotation disabled the simulation's moment is infinite whatever _moment holds, so there is
  // nothing to pass on.
  if (_rotationEnabled && _dynamic) syncSimulationType();
}

void PhysicsBody::setMass(float mass) {
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(mass > 0)) return;
  _mass = mass;
  _massDefault = false;
  if (mass == PHYSICS_INFINITY) {
    _density = PHYSICS_INFINITY;
  } else {
    _density = _area > 0 ? _mass / _area : 0;
  }
  if (_dynamic) syncSimulationType();
}

// Stores any value unchecked, but one that is zero or negative never reaches the simulation: the
// sync skips it and the handle keeps the moment it had.
void PhysicsBody::setMoment(float moment) {
  _moment = moment;
  _momentDefault = false;
  if (_rotationEnabled && _dynamic) syncSimulationType();
}

// ---------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment) {
  // A shape already on this body is returned as it is, so its mass is not counted twice. During a
  // step the call is queued and the shape is returned although it is not yet in the list.
  if (shape == nullptr) return nullptr;
  if (_shapes.contains(shape)) return shape;
  if (_world != nullptr && _world->isLocked()) {
    // A shape enters or leaves a space only between steps.
    _world->runWhenUnlocked(this, shape, [this, shape, addMassAndMoment] { addShape(shape, addMassAndMoment); });
    return shape;
  }
  shape->retain();  // the former body's removeShape must not free it
  shape->setBody(this);
  // Area goes first because addMass divides by it: a first shape of area 10 and mass 5 gives a
  // density of 0.5.
  if (addMassAndMoment) {
    _area += shape->getArea();
    addMass(shape->getMass());
    addMoment(shape->getMoment());
  }
  // A body whose handle is in no space, such as a disabled one, only lists the shape here.
  if (_world != nullptr && cpBodyGetSpace(_cpBody.get()) != nullptr) _world->addShape(shape);
  _shapes.pushBack(shape);
  shape->release();
  return shape;
}

// Undoes addShape, and like it is queued while the world steps. A shape that is null or belongs
// elsewhere is ignored. Pass the same mass flag as when adding, or the totals no longer match the
// remaining shapes.
void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment) {
  if (shape == nullptr || !_shapes.contains(shape)) return;
  if (_world != nullptr && _world->isLocked()) {
    _world->runWhenUnlocked(this, shape, [this, shape, reduceMassAndMoment] { removeShape(shape, reduceMassAndMoment); });
    return;
  }
  if (reduceMassAndMoment) {
    _area -= shape->getArea();
    addMass(-shape->getMass());
    addMoment(-shape->getMoment());
  }
  // The shape leaves the world before it loses its body, and the list lets go of it last because
  // that may free it.
  if (_world != nullptr) _world->removeShape(shape);
  shape->clearBody();
  shape->setBody(nullptr);
  _shapes.eraseObject(shape);
}

// An unknown tag gives null, which the other overload ignores.
void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment) {
  removeShape(getShape(tag), reduceMassAndMoment);
}

void PhysicsBody::removeAllShapes(bool reduceMassAndMoment) {
  // Iterates over a copy because removeShape erases from _shapes.
  const Vector<PhysicsShape*> shapes = _shapes;
  for (PhysicsShape* shape : shapes) removeShape(shape, reduceMassAndMoment);
}

// Tags need not be unique; the first match in order of adding wins.
PhysicsShape* PhysicsBody::getShape(int tag) const {
  for (PhysicsShape* shape : _shapes) {
    if (shape->getTag() == tag) return shape;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Masks and group
// ---------------------------------------------------------------------------

void PhysicsBody::setCategoryBitmask(int bitmask) {
  // Masks and group live in the shapes, not in the body, so a shape added later does not take over
  // a value set here.
  for (PhysicsShape* shape : _shapes) shape->setCategoryBitmask(bitmask);
}

void PhysicsBody::setContactTestBitmask(int bitmask) {
  for (PhysicsShape* shape : _shapes) shape->setContactTestBitmask(bitmask);
}

void PhysicsBody::setCollisionBitmask(int bitmask) {
  for (PhysicsShape* shape : _shapes) shape->setCollisionBitmask(bitmask);
}

void PhysicsBody::setGroup(int group) {
  for (PhysicsShape* shape : _shapes) shape->setGroup(group);
}

// The first shape speaks for all, even if the others were set differently. Without shapes the
// answer is -1, which has every bit set; the contact test mask answers 0, no bits.
int PhysicsBody::getCategoryBitmask() const {
  return _shapes.empty() ? -1 : _shapes.front()->getCategoryBitmask();
}

int PhysicsBody::getContactTestBitmask() const {
  return _shapes.empty() ? 0 : _shapes.front()->getContactTestBitmask();
}

int PhysicsBody::getCollisionBitmask() const {
  return _shapes.empty() ? -1 : _shapes.front()->getCollisionBitmask();
}

int PhysicsBody::getGroup() const {
  return _shapes.empty() ? 0 : _shapes.front()->getGroup();
}

// ---------------------------------------------------------------------------
// Forces and motion
// ---------------------------------------------------------------------------

void PhysicsBody::applyForce(const Vec2& force) {
  applyForce(force, Vec2::ZERO);
}

void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset) {
  // Static and infinitely heavy bodies are left out. The offset is added to the world position
  // unrotated, so it follows the world's axes and does not turn with the body. Forces add up until
  // the simulation's velocity update uses and clears them.
  if (!_dynamic || _mass == PHYSICS_INFINITY) return;
  cpBodyApplyForceAtWorldPoint(_cpBody.get(), PhysicsHelper::point2cpv(force),
                               cpvadd(cpBodyGetPosition(_cpBody.get()), PhysicsHelper::point2cpv(offset)));
}

void PhysicsBody::resetForces() {
  cpBodySetForce(_cpBody.get(), cpvzero);
  cpBodySetTorque(_cpBody.get(), 0);
}

void PhysicsBody::applyImpulse(const Vec2& impulse) {
  applyImpulse(impulse, Vec2::ZERO);
}

// Changes the velocity at once, unlike a force, which waits for the next step. The offset is again
// along the world's axes.
void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset) {
  cpBodyApplyImpulseAtWorldPoint(_cpBody.get(), PhysicsHelper::point2cpv(impulse),
                                 cpvadd(cpBodyGetPosition(_cpBody.get()), PhysicsHelper::point2cpv(offset)));
}

void PhysicsBody::applyTorque(float torque) {
  cpBodySetTorque(_cpBody.get(), torque);  // replaces, and wakes the body
}

// Only _dynamic is tested, so a body of infinite mass, which ignores forces, can still be driven
// by its velocity.
void PhysicsBody::setVelocity(const Vec2& velocity) {
  if (!_dynamic) return;
  cpBodySetVelocity(_cpBody.get(), PhysicsHelper::point2cpv(velocity));
}

Vec2 PhysicsBody::getVelocity() {
  return PhysicsHelper::cpv2point(cpBodyGetVelocity(_cpBody.get()));
}

void PhysicsBody::setAngularVelocity(float velocity) {
  if (!_dynamic) return;
  cpBodySetAngularVelocity(_cpBody.get(), velocity);
}

float PhysicsBody::getAngularVelocity() {
  return static_cast<float>(cpBodyGetAngularVelocity(_cpBody.get()));
}

Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point) {
  return PhysicsHelper::cpv2point(cpBodyGetVelocityAtLocalPoint(_cpBody.get(), PhysicsHelper::point2cpv(point)));
}

Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point) {
  return PhysicsHelper::cpv2point(cpBodyGetVelocityAtWorldPoint(_cpBody.get(), PhysicsHelper::point2cpv(point)));
}

// The limit takes effect in updateVelocity, so the body is woken to have it applied in the next
// step.
void PhysicsBody::setVelocityLimit(float limit) {
  cpBodyActivate(_cpBody.get());
  _velocityLimit = limit;
}

float PhysicsBody::getVelocityLimit() {
  return _velocityLimit;
}

void PhysicsBody::setAngularVelocityLimit(float limit) {
  cpBodyActivate(_cpBody.get());
  _angularVelocityLimit = limit;
}

float PhysicsBody::getAngularVelocityLimit() {
  return _angularVelocityLimit;
}

// _dampingOn sums up both damping values so that update can leave early; each setter has to
// recompute it from the pair.
void PhysicsBody::setLinearDamping(float damping) {
  _linearDamping = damping;
  _dampingOn = _linearDamping != 0 || _angularDamping != 0;
}

void PhysicsBody::setAngularDamping(float damping) {
  _angularDamping = damping;
  _dampingOn = _linearDamping != 0 || _angularDamping != 0;
}

bool PhysicsBody::isResting() const {
  return cpBodyIsSleeping(_cpBody.get());
}

// Does nothing if the body is already in the state asked for. A request to sleep made during a
// step is dropped, not queued.
void PhysicsBody::setResting(bool rest) const {
  const bool sleeping = cpBodyIsSleeping(_cpBody.get());
  if (rest && !sleeping) {
    // The simulation puts to sleep only a dynamic body in an unlocked space that lets bodies
    // sleep; anywhere else it would stop the program.
    cpSpace* space = unlockedSpace();
    if (space == nullptr || cpBodyGetType(_cpBody.get()) != CP_BODY_TYPE_DYNAMIC) return;
    if (cpSpaceGetSleepTimeThreshold(space) == INFINITY) return;
    cpBodySleep(_cpBody.get());
  } else if (!rest && sleeping) {
    cpBodyActivate(_cpBody.get());
  }
}

void PhysicsBody::update(float delta) {
  // Sleeping bodies are skipped because setting a velocity would wake them.
  if (_node == nullptr || !_dampingOn || !_dynamic || cpBodyIsSleeping(_cpBody.get())) return;
  // The factor is clamped so that a long frame stops the body instead of reversing it: damping 2
  // over 0.1 seconds keeps 0.8 of the velocity, while over 1 second the raw factor of -1 becomes
  // 0.
  const double linear = std::clamp(1.0 - double(delta) * _linearDamping, 0.0, 1.0);
  const double angular = std::clamp(1.0 - double(delta) * _angularDamping, 0.0, 1.0);
  cpBodySetVelocity(_cpBody.get(), cpvmult(cpBodyGetVelocity(_cpBody.get()), linear));
  cpBodySetAngularVelocity(_cpBody.get(), cpBodyGetAngularVelocity(_cpBody.get()) * angular);
}

// ---------------------------------------------------------------------------
// Switches
// ---------------------------------------------------------------------------

void PhysicsBody::setDynamic(bool dynamic) {
  if (dynamic == _dynamic) return;
  _dynamic = dynamic;
  syncSimulationType();
}

// On a body that is not dynamic the switch is only remembered; the sync applies it when the body
// becomes dynamic.
void PhysicsBody::setRotationEnable(bool enable) {
  if (enable == _rotationEnabled) return;
  _rotationEnabled = enable;
  syncSimulationType();
}

void PhysicsBody::setGravityEnable(bool enable) {
  _gravityEnabled = enable;  // read by the velocity function
}

void PhysicsBody::setEnable(bool enable) {
  if (enable == _enabled) return;
  _enabled = enable;
  // Without a world only the flag changes.
  if (_world == nullptr) return;
  if (enable) {
    _world->addBodyOrDelay(this);
  } else {
    _world->removeBodyOrDelay(this);
  }
}

// ---------------------------------------------------------------------------
// The node-facing transform
// ---------------------------------------------------------------------------

void PhysicsBody::setPosition(const Vec2& position) {
  // The simulation holds position plus offset: (10, 20) with an offset of (5, 0) is stored as (15,
  // 20), and getPosition subtracts the offset again.
  _positionNotSet = false;
  _recordedPosition = position;
  cpBodySetPosition(_cpBody.get(), PhysicsHelper::point2cpv(position + _positionOffset));
  reindexIfStatic(_cpBody.get());
}

// Until a position has been set, the handle's own is meaningless and the node's is used, converted
// to world space through its parent. With no node either, the last known value is returned.
Vec2 PhysicsBody::getPosition() {
  if (!_positionNotSet) {
    _latestPosition = PhysicsHelper::cpv2point(cpBodyGetPosition(_cpBody.get())) - _positionOffset;
  } else if (_node != nullptr) {
    Node* parent = _node->getParent();
    _latestPosition = parent != nullptr ? parent->convertToWorldSpace(_node->getPosition()) : _node->getPosition();
  }
  return _latestPosition;
}

void PhysicsBody::setRotation(float rotation) {
  _recordedRotation = rotation;
  // The node's degrees and the simulation's radians run in opposite directions, hence the minus:
  // 90 degrees with no offset becomes -pi/2.
  _recordedAngle = -(double(rotation) + _rotationOffset) * M_PI / 180.0;
  cpBodySetAngle(_cpBody.get(), _recordedAngle);
  reindexIfStatic(_cpBody.get());
}

float PhysicsBody::getRotation() {
  const double angle = cpBodyGetAngle(_cpBody.get());
  // Converts only when the simulation has turned the body since the last call. Otherwise the
  // recorded degrees come back exactly as set, without rounding from the trip through radians.
  if (angle != _recordedAngle) {
    _recordedAngle = angle;
    _recordedRotation = static_cast<float>(angle * (-180.0 / M_PI) - _rotationOffset);
  }
  return _recordedRotation;
}

void PhysicsBody::setScale(float scaleX, float scaleY) {
  for (PhysicsShape* shape : _shapes) shape->setScale(scaleX, scaleY);
}

void PhysicsBody::setPositionOffset(const Vec2& offset) {
  if (_positionOffset.equals(offset)) return;
  // Read under the old offset and written back under the new one, so the reported position stays
  // and the simulated body shifts. This also marks the position as set.
  const Vec2 position = getPosition();
  _positionOffset = offset;
  setPosition(position);
}

void PhysicsBody::setRotationOffset(float rotation) {
  // Changes of up to half a degree are ignored. For larger ones the reported rotation is kept and
  // the simulated angle moves by the difference.
  if (std::fabs(_rotationOffset - rotation) <= 0.5f) return;
  const float current = getRotation();
  _rotationOffset = rotation;
  setRotation(current);
}

Vec2 PhysicsBody::world2Local(const Vec2& point) {
  return PhysicsHelper::cpv2point(cpBodyWorldToLocal(_cpBody.get(), PhysicsHelper::point2cpv(point)));
}

Vec2 PhysicsBody::local2World(const Vec2& point) {
  return PhysicsHelper::cpv2point(cpBodyLocalToWorld(_cpBody.get(), PhysicsHelper::point2cpv(point)));
}

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------

void PhysicsBody::removeFromWorld() {
  if (_world != nullptr) _world->removeBody(this);
}

PhysicsWorldProtocol* PhysicsBody::getWorldProtocol() const {
  return _world;
}

// Only forgets the pointer, without deleting the joint or telling the other body. An unknown joint
// is ignored, so repeated calls do no harm.
void PhysicsBody::removeJoint(PhysicsJoint* joint) {
  auto found = std::find(_joints.begin(), _joints.end(), joint);
  if (found != _joints.end()) _joints.erase(found);
}

}  // namespace gx
