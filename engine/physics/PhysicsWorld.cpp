/*
 * Keeps one Chipmunk space in step with a scene's bodies and joints and turns its collisions into
 * events. Additions wait in queues; update flushes bodies first, then joints, steps the space and
 * lets the bodies follow. Removals act at once on an unlocked space and are queued on a locked
 * one, because the simulation must not be changed while it walks its own lists. When two shapes
 * start to touch, the begin callback takes a pooled contact and stores it in the arbiter, the
 * later callbacks read it from there, and separation returns it to the pool.
 */
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cfloat>
#include <iterator>
#include <new>
#include <utility>

#include <chipmunk/chipmunk.h>

#include "2d/Scene.h"
#include "base/EventDispatcher.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsDebugDraw.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"

namespace gx {

namespace {

template <typename T>
bool contains(const std::vector<T*>& list, T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Takes out the first match and tells whether there was one, so callers can test and cancel a
// queued entry in one call, as addJoint does with a waiting removal.
template <typename T>
bool eraseFrom(std::vector<T*>& list, T* item) {
  auto found = std::find(list.begin(), list.end(), item);
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

// The record a query hands the simulation; its stop flag is its own, so a query started from
// inside another's callback (of any world) does not end the outer one.
struct RayCastCallbackInfo {
  PhysicsWorld* world;
  // Points at the query method's own by-value parameter, which outlives the query because the
  // simulation reports its hits before the call returns.
  const PhysicsQueryRayCastCallbackFunc* func;
  // The ray's ends are kept because a hit is turned into a world point from its fraction along
  // them.
  Vec2 p1, p2;
  void* data;
  // Goes false once the user's callback asks to stop. The simulation cannot be told to end a query
  // early, so the remaining hits still arrive and are skipped.
  bool continues;
};

struct QueryCallbackInfo {
  PhysicsWorld* world;
  const PhysicsQueryRectCallbackFunc* func;
  void* data;
  bool continues;
};

}  // namespace

// The simulation's callbacks: collisions (with the world as user data) and queries.
struct PhysicsWorldCallback {
  // Pairs an arbiter with a contact for as long as the shapes touch. A false result makes Chipmunk
  // ignore the pair until it separates, with no pre-solve or post-solve calls, yet separation is
  // still reported and hands the contact back.
  static cpBool collisionBegin(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    CP_ARBITER_GET_SHAPES(arbiter, a, b);
    auto* world = static_cast<PhysicsWorld*>(data);
    PhysicsContact* contact = world->acquireContact(PhysicsShape::fromChipmunk(a), PhysicsShape::fromChipmunk(b));
    if (contact == nullptr) return cpTrue;  // not our shapes: the simulation decides alone
    cpArbiterSetUserData(arbiter, contact);
    contact->setContactInfo(arbiter);
    return world->collisionBeginCallback(*contact);
  }

  // The user data is null when collisionBegin got no contact, and such a pair goes on colliding
  // without events.
  static cpBool collisionPreSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (contact == nullptr) return cpTrue;
    return static_cast<PhysicsWorld*>(data)->collisionPreSolveCallback(*contact);
  }

  static void collisionPostSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (contact != nullptr) static_cast<PhysicsWorld*>(data)->collisionPostSolveCallback(*contact);
  }

  // The contact goes back to the pool even while the world is being destroyed; only the event is
  // left out. The arbiter's pointer is cleared before the release, since the next touching pair
  // may be given the same contact.
  static void collisionSeparate(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (contact == nullptr) return;
    auto* world = static_cast<PhysicsWorld*>(data);
    if (!world->_destroying) world->collisionSeparateCallback(*contact);
    cpArbiterSetUserData(arbiter, nullptr);
    world->releaseContact(contact);
  }

  static void rayCast(cpShape* shape, cpVect, cpVect normal, cpFloat alpha, void* data) {
    auto* info = static_cast<RayCastCallbackInfo*>(data);
    if (!info->continues) return;
    PhysicsRayCastInfo hit;
    hit.shape = PhysicsShape::fromChipmunk(shape);
    hit.start = info->p1;
    hit.end = info->p2;
    const float fraction = static_cast<float>(alpha);
    // Linear interpolation along the ray: from (0, 0) to (100, 50) with alpha 0.25 the contact is
    // (25, 12.5).
    hit.contact = Vec2(info->p1.x + (info->p2.x - info->p1.x) * fraction, info->p1.y + (info->p2.y - info->p1.y) * fraction);
    hit.normal = PhysicsHelper::cpv2point(normal);
    hit.fraction = fraction;
    info->continues = (*info->func)(*info->world, hit, info->data);
  }

  static void queryShape(cpShape* shape, void* data) {
    auto* info = static_cast<QueryCallbackInfo*>(data);
    PhysicsShape* found = PhysicsShape::fromChipmunk(shape);
    if (!info->continues || found == nullptr) return;
    info->continues = (*info->func)(*info->world, *found, info->data);
  }

  // Drops the point, distance and gradient that a point query adds, so both kinds of query share
  // one filter and one stop flag.
  static void queryPoint(cpShape* shape, cpVect, cpFloat, cpVect, void* data) {
    queryShape(shape, data);
  }

  // Collects without a stop flag. A shape made of several segments is added once for each of its
  // simulation shapes that is reported, so the list can hold it more than once.
  static void shapesAtPoint(cpShape* shape, cpVect, cpFloat, cpVect, void* data) {
    if (PhysicsShape* found = PhysicsShape::fromChipmunk(shape)) static_cast<Vector<PhysicsShape*>*>(data)->pushBack(found);
  }

  // The world arrives as the key here but as the data in freeRetired. Chipmunk keeps one post-step
  // callback per key, so the two jobs need different keys: under a shared key, the second one
  // registered during a step would be dropped.
  static void runDeferred(cpSpace*, void* key, void*) {
    static_cast<PhysicsWorld*>(key)->runDeferred();
  }
  static void freeRetired(cpSpace*, void*, void* data) {
    static_cast<PhysicsWorld*>(data)->freeRetired();
  }
};

// ---------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------

PhysicsWorld* PhysicsWorld::construct(Scene& scene) {
  // Allocation failure and a failed init both end in null. Deleting a null pointer does nothing,
  // so the two cases share one path.
  auto* world = new (std::nothrow) PhysicsWorld();
  if (world != nullptr && world->init(scene)) return world;
  delete world;
  return nullptr;
}

bool PhysicsWorld::init(Scene& scene) {
  _cpSpace.reset(cpSpaceNew());
  if (_cpSpace == nullptr) return false;
  _scene = &scene;
  cpSpaceSetGravity(_cpSpace.get(), PhysicsHelper::point2cpv(_gravity));
  // The default handler serves all pairs of collision types without a handler of their own. It
  // keeps this world's address as user data, so the world must stay at that address while the
  // space lives.
  cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(_cpSpace.get());
  handler->beginFunc = PhysicsWorldCallback::collisionBegin;
  handler->preSolveFunc = PhysicsWorldCallback::collisionPreSolve;
  handler->postSolveFunc = PhysicsWorldCallback::collisionPostSolve;
  handler->separateFunc = PhysicsWorldCallback::collisionSeparate;
  handler->userData = this;
  return true;
}

PhysicsWorld::~PhysicsWorld() {
  // Set before anything is taken out: removing a touching shape makes Chipmunk call the separate
  // callback, which would otherwise dispatch events into the scene during teardown.
  _destroying = true;
  // Joints go before bodies, so no constraint in the space is left joining a body that has been
  // taken out.
  removeAllJoints(true);
  // Waiting joints were never built and are not in _joints, so removeAllJoints does not reach
  // them. They must not keep a pointer to a world that is going away.
  for (PhysicsJoint* joint : _delayAddJoints) joint->setPendingWorld(nullptr);
  _delayAddJoints.clear();
  removeAllBodies();
  for (PhysicsBody* body : _delayRemoveBodies) doRemoveBody(body);
  _delayRemoveBodies.clear();
  _delayAddBodies.clear();
  _deferred.clear();
  // Needs the space alive, since it checks membership in it before removing the retired
  // constraints and bodies. The contact pool is cleared last because the separate callbacks of the
  // removals above put contacts back into it.
  freeRetired();
  _cpSpace.reset();
  _debugDraw.reset();
  _contactPool.clear();
}

// Takes the contact at the back of the pool, growing the pool first when it is empty. Ownership
// leaves the unique_ptr here and rests with the arbiter's user data until releaseContact wraps the
// pointer again, so each acquire needs exactly one release.
PhysicsContact* PhysicsWorld::acquireContact(PhysicsShape* a, PhysicsShape* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  if (_contactPool.empty()) growContactPool(a, b);
  if (_contactPool.empty()) return nullptr;  // out of memory: the simulation decides alone
  // The pair that touches holds it until it hands it back.
  PhysicsContact* contact = _contactPool.back().release();
  _contactPool.pop_back();
  contact->reset(a, b);
  ++_contactsInUse;
  return contact;
}

// The two shapes only serve to construct the new contacts; acquireContact resets a contact to its
// real pair when handing it out. With 400 contacts in use the quarter is 100, so 100 are made
// unless kContactPoolStep is larger.
void PhysicsWorld::growContactPool(PhysicsShape* a, PhysicsShape* b) {
  // The most pairs touching at once creeps up for a long time after a scene has settled, a
  // few more at each new peak: growing by a part of what is in use leaves room for those
  // peaks, where growing by one contact would allocate at every one of them.
  const size_t more = std::max<size_t>(kContactPoolStep, _contactsInUse / 4);
  // Every contact made may come back to the pool at once: it never reallocates on a release.
  _contactPool.reserve(_contactsInUse + _contactPool.size() + more);
  // When an allocation fails, the contacts made so far are kept, so one success is enough for
  // acquireContact to go on.
  for (size_t i = 0; i < more; ++i) {
    std::unique_ptr<PhysicsContact> contact(PhysicsContact::construct(a, b));
    if (contact == nullptr) break;
    _contactPool.push_back(std::move(contact));
  }
}

// Accepts only a contact that acquireContact handed out and that has not come back yet; a second
// release would give it two owners and upset the count that sizes the pool's growth.
void PhysicsWorld::releaseContact(PhysicsContact* contact) {
  // Pairs touch and separate all the time in a busy scene: their contacts are reused.
  _contactPool.emplace_back(contact);
  --_contactsInUse;
}

// Chipmunk locks the space during a step and also during a query, so this is true inside query
// callbacks as well as collision callbacks.
bool PhysicsWorld::isLocked() const {
  return cpSpaceIsLocked(_cpSpace.get());
}

// Runs the operation at once on an unlocked space; otherwise it waits until the running step or
// query ends. Several requests in one step share a single callback because they use the same key,
// and runDeferred works through them in the order they were made.
void PhysicsWorld::runWhenUnlocked(PhysicsBody* body, PhysicsShape* shape, std::function<void()> op) {
  if (!isLocked()) {
    op();
    return;
  }
  _deferred.push_back({body, shape, std::move(op)});
  cpSpaceAddPostStepCallback(_cpSpace.get(), PhysicsWorldCallback::runDeferred, this, nullptr);
}

void PhysicsWorld::runDeferred() {
  std::vector<Deferred> deferred;
  // Emptied by a swap before the loop, so an operation that queues another one does not change the
  // list being walked.
  deferred.swap(_deferred);
  for (Deferred& entry : deferred) {
    // Only for a body still in this world; anything else no longer concerns the space.
    if (entry.body->getWorld() == this) entry.op();
  }
}

// ---------------------------------------------------------------------------
// Stepping
// ---------------------------------------------------------------------------

void PhysicsWorld::setGravity(const Vec2& gravity) {
  _gravity = gravity;
  cpSpaceSetGravity(_cpSpace.get(), PhysicsHelper::point2cpv(gravity));
}

void PhysicsWorld::setSubsteps(int steps) {
  // Zero and negative counts are ignored, as update divides the step time by this number.
  if (steps <= 0) return;
  _substeps = steps;
  // Splitting a frame into substeps excludes gathering several frames into one step, so the update
  // rate falls back to one.
  if (steps > 1) _updateRate = 1;
}

// The scene's transform pass comes before the queued bodies enter the space, so they enter with
// their nodes' current transforms. On a locked space updateBodies returns at once and the queues
// keep their entries.
void PhysicsWorld::syncPendingBodies() {
  _scene->updatePhysicsBodyTransform(_scene->getNodeToParentTransform(), 0, 1.0f, 1.0f);
  updateBodies();
}

void PhysicsWorld::update(float delta, bool userCall) {
  // Negative times are dropped here along with zero and tiny ones.
  if (delta < FLT_EPSILON) return;
  if (_updateBodyTransform || !_delayAddBodies.empty()) {
    syncPendingBodies();
    _updateBodyTransform = false;
  } else if (!_delayRemoveBodies.empty()) {
    updateBodies();
  }
  // Comes after the bodies have been flushed, so a joint added together with its bodies is built
  // when they have had their turn to enter the space.
  if (!_delayAddJoints.empty() || !_delayRemoveJoints.empty()) updateJoints();

  // Bodies are updated after each substep, not once per frame, and get that substep's time.
  auto stepOnce = [this](float dt) {
    cpSpaceStep(_cpSpace.get(), dt);
    for (PhysicsBody* body : _bodies) body->update(dt);
  };
  if (userCall) {
    stepOnce(delta);
  } else {
    // Time adds up until _updateRate calls have passed. At rate 2, speed 1 and one substep, two
    // calls of 0.016 give one step of 0.032; at rate 1 with four substeps, one call of 0.016 gives
    // four steps of 0.004.
    _updateTime += delta;
    if (++_updateRateCount >= _updateRate) {
      const float dt = _updateTime * _speed / _substeps;
      for (int i = 0; i < _substeps; ++i) stepOnce(dt);
      _updateRateCount = 0;
      _updateTime = 0;
    }
  }
  if (_debugDrawMask != DEBUGDRAW_NONE) debugDraw();
}

// Works only with automatic stepping off. The time is used as given, in a single step: speed,
// update rate and substeps do not apply.
void PhysicsWorld::step(float delta) {
  if (_autoStep) return;
  update(delta, true);
}

// ---------------------------------------------------------------------------
// Bodies
// ---------------------------------------------------------------------------

void PhysicsWorld::addBody(PhysicsBodyProtocol* protocol) {
  // Every body the node tree carries is ours: the physics area is the protocol's only maker.
  auto* body = static_cast<PhysicsBody*>(protocol);
  // A body belongs to one world at a time, so it leaves its former world first. It is listed and
  // linked to this world at once, although the space receives it only when the queue is flushed;
  // getBody therefore finds it before it is simulated.
  if (body == nullptr || body->getWorld() == this) return;
  if (body->getWorld() != nullptr) body->removeFromWorld();
  addBodyOrDelay(body);
  _bodies.pushBack(body);
  body->setWorld(this);
}

void PhysicsWorld::addBodyOrDelay(PhysicsBody* body) {
  // A body whose removal is still waiting has not left the space, so cancelling the removal is all
  // that adding it again takes.
  if (_delayRemoveBodies.contains(body)) {
    _delayRemoveBodies.eraseObject(body);
    return;
  }
  if (!_delayAddBodies.contains(body)) _delayAddBodies.pushBack(body);
}

void PhysicsWorld::removeBodyOrDelay(PhysicsBody* body) {
  // The mirror of addBodyOrDelay: a body still waiting to be added has nothing in the space to
  // take out, so its request is simply cancelled.
  if (_delayAddBodies.contains(body)) {
    _delayAddBodies.eraseObject(body);
    return;
  }
  if (!isLocked()) {
    doRemoveBody(body);
  } else if (!_delayRemoveBodies.contains(body)) {
    _delayRemoveBodies.pushBack(body);
  }
}

void PhysicsWorld::updateBodies() {
  if (isLocked()) return;
  // Each queue is copied and cleared before its entries are handled, so requests made meanwhile go
  // into a fresh queue instead of changing the list being walked.
  const Vector<PhysicsBody*> additions = _delayAddBodies;
  _delayAddBodies.clear();
  for (PhysicsBody* body : additions) doAddBody(body);
  // Joints leave before their bodies can: a body taken out below may lose its last reference.
  if (!_delayRemoveJoints.empty()) {
    const std::vector<PhysicsJoint*> removals = _delayRemoveJoints;
    _delayRemoveJoints.clear();
    for (PhysicsJoint* joint : removals) doRemoveJoint(joint);
  }
  const Vector<PhysicsBody*> removals = _delayRemoveBodies;
  _delayRemoveBodies.clear();
  for (PhysicsBody* body : removals) doRemoveBody(body);
}

void PhysicsWorld::doAddBody(PhysicsBody* body) {
  // A disabled body stays in _bodies but out of the space, and as its queue entry is already gone,
  // later flushes do not retry it.
  if (!body->isEnabled()) return;
  // Static bodies too: the simulation takes a body's shapes only when the body is in the space.
  if (!cpSpaceContainsBody(_cpSpace.get(), body->getCPBody())) cpSpaceAddBody(_cpSpace.get(), body->getCPBody());
  for (PhysicsShape* shape : body->getShapes()) addShape(shape);
}

void PhysicsWorld::doRemoveBody(PhysicsBody* body) {
  // Shapes leave before their body, the reverse of doAddBody. The membership checks here and in
  // removeShape let a body through that never entered the space, such as a disabled one.
  for (PhysicsShape* shape : body->getShapes()) removeShape(shape);
  if (cpSpaceContainsBody(_cpSpace.get(), body->getCPBody())) cpSpaceRemoveBody(_cpSpace.get(), body->getCPBody());
}

void PhysicsWorld::addShape(PhysicsShape* shape) {
  if (shape == nullptr) return;
  for (const auto& cpshape : shape->getShapes()) {
    // Chipmunk refuses to add a shape twice, so the check lets a shape pass that is already in the
    // space. A run of segments is checked segment by segment.
    if (!cpSpaceContainsShape(_cpSpace.get(), cpshape.get())) cpSpaceAddShape(_cpSpace.get(), cpshape.get());
  }
}

void PhysicsWorld::removeShape(PhysicsShape* shape) {
  if (shape == nullptr) return;
  for (const auto& cpshape : shape->getShapes()) {
    // If the shape is touching another one, Chipmunk calls the separate callback from inside this
    // removal, so listeners can receive a SEPARATE event outside any step.
    if (cpSpaceContainsShape(_cpSpace.get(), cpshape.get())) cpSpaceRemoveShape(_cpSpace.get(), cpshape.get());
  }
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
  if (body == nullptr || body->getWorld() != this) return;
  // Walks a copy, because removing a joint also takes it out of the body's own list.
  const std::vector<PhysicsJoint*> joints = body->getJoints();
  for (PhysicsJoint* joint : joints) {
    if (joint->getPendingWorld() == this) {
      // Still waiting to be built: it would reach the joint update after its body left.
      eraseFrom(_delayAddJoints, joint);
      joint->setPendingWorld(nullptr);
      // The joint is deleted just below, so the body at its other end has to drop it from its list
      // too, or it would keep a dangling pointer.
      PhysicsBody* other = joint->getBodyA() == body ? joint->getBodyB() : joint->getBodyA();
      other->removeJoint(joint);
      body->removeJoint(joint);
      delete joint;
    } else {
      removeJoint(joint, true);
    }
  }
  // Joints whose removal waits for the space stay listed until it runs; joints of other worlds
  // stay too, as they still end on this body.
  removeBodyOrDelay(body);
  // With its world cleared, operations still waiting in _deferred for this body are skipped. The
  // list entry goes last because erasing it may drop the body's last reference.
  body->setWorld(nullptr);
  _bodies.eraseObject(body);
}

void PhysicsWorld::removeBody(int tag) {
  if (PhysicsBody* body = getBody(tag)) removeBody(body);
}

// Leaves joints alone, unlike removeBody; the destructor takes out the built ones before calling
// this. The list is cleared after the loop so that it does not change while being walked.
void PhysicsWorld::removeAllBodies() {
  for (PhysicsBody* body : _bodies) {
    removeBodyOrDelay(body);
    body->setWorld(nullptr);
  }
  _bodies.clear();
}

// Tags need not be unique: the first match in the order of addition wins. Bodies still waiting to
// enter the space are found too.
PhysicsBody* PhysicsWorld::getBody(int tag) const {
  for (PhysicsBody* body : _bodies) {
    if (body->getTag() == tag) return body;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Joints
// ---------------------------------------------------------------------------

void PhysicsWorld::addJoint(PhysicsJoint* joint) {
  if (joint == nullptr) return;
  if (joint->getWorld() != nullptr && joint->getWorld() != this) return;
  // Once built, a joint lives only in the world that built it.
  if (joint->getWorld() == nullptr && joint->isBuilt()) return;
  // A joint whose removal is waiting still has its constraints in the space, so dropping the
  // request keeps it as it is, without building it again.
  if (eraseFrom(_delayRemoveJoints, joint)) return;
  if (!contains(_delayAddJoints, joint)) {
    _delayAddJoints.push_back(joint);
    joint->setPendingWorld(this);
  }
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy) {
  if (joint == nullptr) return;
  // A waiting joint gets its world only in updateJoints, so a destroying call returns here for it;
  // removeBody deletes such joints itself.
  if (destroy && joint->getWorld() != this) return;
  // Remembered on the joint because the removal may run later: doRemoveJoint reads the mark to
  // decide whether to delete it.
  joint->setDestroyMark(destroy);
  const bool waiting = eraseFrom(_delayAddJoints, joint);
  if (waiting) joint->setPendingWorld(nullptr);
  if (!isLocked()) {
    if (joint->getWorld() == this) doRemoveJoint(joint);
  } else if (!waiting && joint->getWorld() == this && !contains(_delayRemoveJoints, joint)) {
    _delayRemoveJoints.push_back(joint);
  }
}

void PhysicsWorld::removeAllJoints(bool destroy) {
  // A copy, since doRemoveJoint erases from _joints. Joints still waiting to be built are not in
  // this list.
  const std::vector<PhysicsJoint*> joints = _joints;
  for (PhysicsJoint* joint : joints) removeJoint(joint, destroy);
}

void PhysicsWorld::updateJoints() {
  if (isLocked()) return;
  const std::vector<PhysicsJoint*> additions = _delayAddJoints;
  _delayAddJoints.clear();
  for (PhysicsJoint* joint : additions) {
    joint->setPendingWorld(nullptr);
    // The world is set before initJoint runs and taken back if it fails. A failed joint is then
    // dropped by both bodies and deleted, so pointers to it that callers kept are no longer valid.
    joint->setWorld(this);
    if (joint->initJoint()) {
      _joints.push_back(joint);
    } else {
      joint->setWorld(nullptr);
      joint->getBodyA()->removeJoint(joint);
      joint->getBodyB()->removeJoint(joint);
      delete joint;
    }
  }
  const std::vector<PhysicsJoint*> removals = _delayRemoveJoints;
  _delayRemoveJoints.clear();
  for (PhysicsJoint* joint : removals) doRemoveJoint(joint);
}

// Needs an unlocked space, which its callers check. The joint is deleted last, after the space,
// the world's list and both bodies have let go of it; without the destroy mark it survives,
// detached.
void PhysicsWorld::doRemoveJoint(PhysicsJoint* joint) {
  for (const auto& constraint : joint->getConstraints()) {
    if (cpSpaceContainsConstraint(_cpSpace.get(), constraint.get())) cpSpaceRemoveConstraint(_cpSpace.get(), constraint.get());
  }
  eraseFrom(_joints, joint);
  joint->setWorld(nullptr);
  if (joint->getBodyA() != nullptr) joint->getBodyA()->removeJoint(joint);
  if (joint->getBodyB() != nullptr) joint->getBodyB()->removeJoint(joint);
  if (joint->isDestroyMarked()) delete joint;
}

// Drops this world's references to a joint without deleting it or touching its bodies. If the
// joint has already left the world, clearing the queues is all that happens.
void PhysicsWorld::forgetJoint(PhysicsJoint* joint) {
  eraseFrom(_delayAddJoints, joint);
  eraseFrom(_delayRemoveJoints, joint);
  if (joint->getPendingWorld() == this) joint->setPendingWorld(nullptr);
  if (joint->getWorld() != this) return;
  if (!isLocked()) {
    for (const auto& constraint : joint->getConstraints()) {
      if (cpSpaceContainsConstraint(_cpSpace.get(), constraint.get())) cpSpaceRemoveConstraint(_cpSpace.get(), constraint.get());
    }
  } else {
    // The step still walks the constraints (a contact callback deleted the joint): they stay
    // in the space, owned by the world, until the step ends.
    std::vector<ChipmunkPtr<cpConstraint>> constraints = joint->takeConstraints();
    std::move(constraints.begin(), constraints.end(), std::back_inserter(_retiredConstraints));
    cpSpaceAddPostStepCallback(_cpSpace.get(), PhysicsWorldCallback::freeRetired, &_retiredConstraints, this);
  }
  eraseFrom(_joints, joint);
  joint->setWorld(nullptr);
}

// Takes over the simulation body and frees it after the step. It registers under the same key as
// the retired constraints, so a single freeRetired call handles both kinds in the right order.
void PhysicsWorld::retireBodyWhenUnlocked(ChipmunkPtr<cpBody> body) {
  _retiredBodies.push_back(std::move(body));
  cpSpaceAddPostStepCallback(_cpSpace.get(), PhysicsWorldCallback::freeRetired, &_retiredConstraints, this);
}

void PhysicsWorld::freeRetired() {
  // The constraints are freed before the bodies they join are taken out.
  {
    // The swapped-out list frees its constraints when this block closes, which is before the
    // bodies below are handled; the inner scope is what gives that order.
    std::vector<ChipmunkPtr<cpConstraint>> constraints;
    constraints.swap(_retiredConstraints);
    for (const auto& constraint : constraints) {
      if (cpSpaceContainsConstraint(_cpSpace.get(), constraint.get())) cpSpaceRemoveConstraint(_cpSpace.get(), constraint.get());
    }
  }
  std::vector<ChipmunkPtr<cpBody>> bodies;
  bodies.swap(_retiredBodies);
  for (const auto& body : bodies) {
    if (cpSpaceContainsBody(_cpSpace.get(), body.get())) cpSpaceRemoveBody(_cpSpace.get(), body.get());
  }
}

// ---------------------------------------------------------------------------
// Contacts
// ---------------------------------------------------------------------------

void PhysicsWorld::dispatch(PhysicsContact& contact) {
  contact.setWorld(this);
  _scene->getEventDispatcher()->dispatchEvent(&contact);
}

// Decides once, when two shapes start to touch, whether they collide and whether listeners hear of
// it. The two answers are separate: a pair that passes through can still send events, and a
// colliding pair can be silent.
bool PhysicsWorld::collisionBeginCallback(PhysicsContact& contact) {
  PhysicsShape* shapeA = contact.getShapeA();
  PhysicsShape* shapeB = contact.getShapeB();
  PhysicsBody* bodyA = shapeA->getBody();
  PhysicsBody* bodyB = shapeB->getBody();
  if (bodyA != nullptr) {
    // Looking through one body's joints is enough, since a joint is listed by both of its bodies.
    // A joint that forbids collision ends the check at once: no event is sent, and masks and
    // groups are not read.
    for (PhysicsJoint* joint : bodyA->getJoints()) {
      if (joint->isCollisionEnabled() || joint->getWorld() != this) continue;
      PhysicsBody* other = joint->getBodyA() == bodyA ? joint->getBodyB() : joint->getBodyA();
      if (other == bodyB) {
        contact.setNotificationEnable(false);
        return false;
      }
    }
  }
  // Events need a match in both directions. Category 1 with test mask 2 against category 2 with
  // test mask 1 gives 1 & 1 and 2 & 2, so the pair is reported; with the default test mask of 0 on
  // either side it stays silent.
  if ((shapeA->getCategoryBitmask() & shapeB->getContactTestBitmask()) == 0 ||
      (shapeA->getContactTestBitmask() & shapeB->getCategoryBitmask()) == 0) {
    contact.setNotificationEnable(false);
  }
  bool collide;
  // A shared non-zero group overrides the masks: two shapes of group 3 collide whatever their
  // masks say, two of group -3 do not. Different groups, or group 0, leave it to the masks, which
  // must match in both directions.
  if (shapeA->getGroup() != 0 && shapeA->getGroup() == shapeB->getGroup()) {
    collide = shapeA->getGroup() > 0;
  } else {
    collide = (shapeA->getCategoryBitmask() & shapeB->getCollisionBitmask()) != 0 &&
              (shapeB->getCategoryBitmask() & shapeA->getCollisionBitmask()) != 0;
  }
  if (contact.isNotificationEnabled()) {
    contact.setEventCode(PhysicsContact::EventCode::BEGIN);
    dispatch(contact);
  }
  const bool result = contact.resetResult();
  // A listener can veto a collision but cannot force one that the masks or the group have ruled
  // out.
  return collide && result;
}

bool PhysicsWorld::collisionPreSolveCallback(PhysicsContact& contact) {
  // A pair nobody listens to still collides: ignoring its arbiter would let it pass through.
  if (!contact.isNotificationEnabled()) return true;
  contact.setEventCode(PhysicsContact::EventCode::PRESOLVE);
  dispatch(contact);
  // A false result here ignores the pair for the current step alone, unlike one from the begin
  // callback, so listeners are asked again in the next step.
  return contact.resetResult();
}

void PhysicsWorld::collisionPostSolveCallback(PhysicsContact& contact) {
  if (!contact.isNotificationEnabled()) return;
  contact.setEventCode(PhysicsContact::EventCode::POSTSOLVE);
  dispatch(contact);
}

// Also reached by pairs whose begin callback refused the collision, so a listener that got BEGIN
// for such a pair gets its SEPARATE too.
void PhysicsWorld::collisionSeparateCallback(PhysicsContact& contact) {
  if (!contact.isNotificationEnabled()) return;
  contact.setEventCode(PhysicsContact::EventCode::SEPARATE);
  dispatch(contact);
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------

void PhysicsWorld::rayCast(PhysicsQueryRayCastCallbackFunc func, const Vec2& point1, const Vec2& point2, void* data) {
  if (!func) return;
  // Brings queued bodies into the space first, so that bodies added since the last update can be
  // hit.
  if (!_delayAddBodies.empty() || !_delayRemoveBodies.empty()) syncPendingBodies();
  RayCastCallbackInfo info{this, &func, point1, point2, data, true};
  // Chipmunk reports hits in no particular order along the ray, so a caller looking for the
  // nearest one must compare the fractions.
  cpSpaceSegmentQuery(_cpSpace.get(), PhysicsHelper::point2cpv(point1), PhysicsHelper::point2cpv(point2), 0,
                      CP_SHAPE_FILTER_ALL, PhysicsWorldCallback::rayCast, &info);
}

void PhysicsWorld::queryRect(PhysicsQueryRectCallbackFunc func, const Rect& rect, void* data) {
  if (!func) return;
  if (!_delayAddBodies.empty() || !_delayRemoveBodies.empty()) syncPendingBodies();
  QueryCallbackInfo info{this, &func, data, true};
  const cpBB box = cpBBNew(rect.getMinX(), rect.getMinY(), rect.getMaxX(), rect.getMaxY());
  // Chipmunk compares bounding boxes here, so a shape can be reported when its box overlaps the
  // rectangle but its outline does not.
  cpSpaceBBQuery(_cpSpace.get(), box, CP_SHAPE_FILTER_ALL, PhysicsWorldCallback::queryShape, &info);
}

void PhysicsWorld::queryPoint(PhysicsQueryPointCallbackFunc func, const Vec2& point, void* data) {
  if (!func) return;
  if (!_delayAddBodies.empty() || !_delayRemoveBodies.empty()) syncPendingBodies();
  QueryCallbackInfo info{this, &func, data, true};
  // Maximum distance 0: only shapes the point lies inside (distance below 0).
  cpSpacePointQuery(_cpSpace.get(), PhysicsHelper::point2cpv(point), 0, CP_SHAPE_FILTER_ALL, PhysicsWorldCallback::queryPoint,
                    &info);
}

// Being const, it does not flush the queues as queryPoint does: bodies waiting to be added are not
// found yet.
Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const {
  Vector<PhysicsShape*> shapes;
  cpSpacePointQuery(_cpSpace.get(), PhysicsHelper::point2cpv(point), 0, CP_SHAPE_FILTER_ALL,
                    PhysicsWorldCallback::shapesAtPoint, &shapes);
  return shapes;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const {
  // The nearest shape is the one with the lowest signed distance, so where several shapes overlap
  // it is the one the point lies deepest in.
  cpShape* shape = cpSpacePointQueryNearest(_cpSpace.get(), PhysicsHelper::point2cpv(point), 0, CP_SHAPE_FILTER_ALL, nullptr);
  return PhysicsShape::fromChipmunk(shape);
}

// ---------------------------------------------------------------------------
// Debug drawing
// ---------------------------------------------------------------------------

void PhysicsWorld::setDebugDrawMask(int mask) {
  // Frees the drawer when drawing is switched off; the next update with a non-empty mask makes a
  // new one.
  if (mask == DEBUGDRAW_NONE) _debugDraw.reset();
  _debugDrawMask = mask;
}

void PhysicsWorld::debugDraw() {
  if (_debugDraw == nullptr) {
    _debugDraw.reset(new (std::nothrow) PhysicsDebugDraw(*this));
    if (_debugDraw == nullptr) return;
  }
  if (_bodies.empty()) return;  // the last picture stays
  // When begin refuses, nothing is drawn and end is not called, so the two calls stay paired.
  if (!_debugDraw->begin()) return;
  if (_debugDrawMask & DEBUGDRAW_SHAPE) {
    for (PhysicsBody* body : _bodies) {
      // Disabled bodies remain in _bodies but are not simulated, so their shapes are left out of
      // the picture.
      if (!body->isEnabled()) continue;
      for (PhysicsShape* shape : body->getShapes()) _debugDraw->drawShape(*shape);
    }
  }
  if (_debugDrawMask & DEBUGDRAW_JOINT) {
    for (PhysicsJoint* joint : _joints) _debugDraw->drawJoint(*joint);
  }
  _debugDraw->end();
}

}  // namespace gx
