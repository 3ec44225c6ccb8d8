/*
 * Carries one touching pair of shapes through the event system and turns each stage of the touch
 * into a call on the listeners that care for it. The listeners register under one shared event
 * name; onEvent then picks the callback from the contact's event code, once hitTest has accepted
 * the pair. Begin and pre-solve callbacks get the contact points read first, and their answers
 * feed the contact's result, which resetResult hands over and rearms. The solve views hold no
 * values of their own and go straight to the arbiter. The event code must be set before a
 * dispatch, and the arbiter too for the solve stages.
 */
#include "physics/PhysicsContact.h"

#include <algorithm>
#include <new>

#include <chipmunk/chipmunk.h>

#include "physics/PhysicsBody.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsShape.h"

namespace gx {

const char* PHYSICSCONTACT_EVENT_NAME = "PhysicsContactEvent";

// ---------------------------------------------------------------------------
// PhysicsContact
// ---------------------------------------------------------------------------

PhysicsContact::PhysicsContact() : EventCustom(PHYSICSCONTACT_EVENT_NAME) {}

// Null also comes back when memory runs out, because the allocation does not throw. World, event
// code and arbiter are still unset in a new contact.
PhysicsContact* PhysicsContact::construct(PhysicsShape* a, PhysicsShape* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  auto* contact = new (std::nothrow) PhysicsContact();
  if (contact == nullptr) return nullptr;
  contact->_shapeA = a;
  contact->_shapeB = b;
  return contact;
}

// Has to put back every field a former pair could have changed, including the stopped flag, or the
// new pair would inherit it. The two records keep their old points, but with both pointers null
// nobody reaches them, and a record is cleared before it is filled again.
void PhysicsContact::reset(PhysicsShape* a, PhysicsShape* b) {
  _world = nullptr;
  _shapeA = a;
  _shapeB = b;
  _eventCode = EventCode::NONE;
  _notificationEnable = true;
  _result = true;
  _data = nullptr;
  _contactInfo = nullptr;
  _dataFresh = false;
  _contactData = nullptr;
  _preContactData = nullptr;
  _isStopped = false;
}

void PhysicsContact::setEventCode(EventCode code) {
  _eventCode = code;
  _dataFresh = false;  // a new event: its listeners read the points anew
}

// Reads and rearms in one step. Answers combine with AND, so without the rearm a single veto would
// stick to all later events of the pair.
bool PhysicsContact::resetResult() {
  const bool result = _result;
  _result = true;
  return result;
}

void PhysicsContact::generateContactData() {
  // Several listeners may ask during one event; the first one reads the arbiter and the rest share
  // its record. Reading again would also push the current points into the previous slot.
  if (_contactInfo == nullptr || _dataFresh) return;
  _dataFresh = true;
  // The two records take turns. The first event fills record 0 with no previous one, the second
  // fills record 1 and leaves 0 as previous, the third overwrites 0 and leaves 1.
  PhysicsContactData* record = _contactData == &_records[0] ? &_records[1] : &_records[0];
  _preContactData = _contactData;
  _contactData = record;
  *record = PhysicsContactData();
  // Capped at the size of the points array, so the loop below cannot write past it.
  record->count = std::min(cpArbiterGetCount(_contactInfo), PhysicsContactData::POINT_MAX);
  for (int i = 0; i < record->count; ++i) {
    // The simulation gives a point on each surface; the contact point is their middle.
    const cpVect a = cpArbiterGetPointA(_contactInfo, i);
    const cpVect b = cpArbiterGetPointB(_contactInfo, i);
    record->points[i] = PhysicsHelper::cpv2point(cpvlerp(a, b, 0.5));
  }
  // Without points the normal stays at its default value.
  if (record->count > 0) record->normal = PhysicsHelper::cpv2point(cpArbiterGetNormal(_contactInfo));
}

// ---------------------------------------------------------------------------
// Solve views
// ---------------------------------------------------------------------------

float PhysicsContactPreSolve::getRestitution() const {
  return static_cast<float>(cpArbiterGetRestitution(_contactInfo));
}

float PhysicsContactPreSolve::getFriction() const {
  return static_cast<float>(cpArbiterGetFriction(_contactInfo));
}

Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const {
  return PhysicsHelper::cpv2point(cpArbiterGetSurfaceVelocity(_contactInfo));
}

void PhysicsContactPreSolve::setRestitution(float restitution) {
  cpArbiterSetRestitution(_contactInfo, restitution);
}

void PhysicsContactPreSolve::setFriction(float friction) {
  cpArbiterSetFriction(_contactInfo, friction);
}

void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity) {
  cpArbiterSetSurfaceVelocity(_contactInfo, PhysicsHelper::point2cpv(velocity));
}

void PhysicsContactPreSolve::ignore() {
  // The simulation then skips this pair until the shapes separate, which is stronger than a veto
  // for one step.
  cpArbiterIgnore(_contactInfo);
}

float PhysicsContactPostSolve::getRestitution() const {
  return static_cast<float>(cpArbiterGetRestitution(_contactInfo));
}

float PhysicsContactPostSolve::getFriction() const {
  return static_cast<float>(cpArbiterGetFriction(_contactInfo));
}

Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const {
  return PhysicsHelper::cpv2point(cpArbiterGetSurfaceVelocity(_contactInfo));
}

// ---------------------------------------------------------------------------
// Listeners
// ---------------------------------------------------------------------------

template <typename T>
T* EventListenerPhysicsContact::make() {
  // Shared by all the listener kinds, so each one runs the same init and ends up registered for
  // the contact event.
  return gx::createFrom(new (std::nothrow) T(), [](T* made) { return made->init(); });
}

EventListenerPhysicsContact* EventListenerPhysicsContact::create() {
  return make<EventListenerPhysicsContact>();
}

bool EventListenerPhysicsContact::init() {
  // The stored function holds a plain pointer to this listener, so it must not be called after the
  // listener is gone.
  return EventListenerCustom::init(PHYSICSCONTACT_EVENT_NAME, [this](EventCustom* event) { onEvent(event); });
}

bool EventListenerPhysicsContact::checkAvailable() {
  // One callback is enough; a listener with none would have nothing to run.
  return beginCallback || preSolveCallback || postSolveCallback || separateCallback;
}

bool EventListenerPhysicsContact::hitTest(PhysicsShape*, PhysicsShape*) {
  return true;
}

// Copies the callbacks alone. The bodies, shapes or group to match are handed over by each clone
// through its own create.
void EventListenerPhysicsContact::copyCallbacksTo(EventListenerPhysicsContact* other) const {
  other->beginCallback = beginCallback;
  other->preSolveCallback = preSolveCallback;
  other->postSolveCallback = postSolveCallback;
  other->separateCallback = separateCallback;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::clone() {
  EventListenerPhysicsContact* other = create();
  if (other != nullptr) copyCallbacksTo(other);
  return other;
}

void EventListenerPhysicsContact::onEvent(EventCustom* event) {
  // Anyone can send a custom event under the same name, so one that is not a contact is dropped
  // here.
  auto* contact = dynamic_cast<PhysicsContact*>(event);
  if (contact == nullptr) return;
  PhysicsShape* a = contact->getShapeA();
  PhysicsShape* b = contact->getShapeB();
  switch (contact->getEventCode()) {
    case PhysicsContact::EventCode::BEGIN:
      // A listener without this callback, or one whose hitTest refuses the pair, adds no answer
      // and so cannot veto.
      if (beginCallback && hitTest(a, b)) {
        contact->generateContactData();
        contact->addResult(beginCallback(*contact));
      }
      break;
    case PhysicsContact::EventCode::PRESOLVE:
      if (preSolveCallback && hitTest(a, b)) {
        // Each listener gets its own view, but all views write to the same arbiter, so a later
        // listener sees the friction or restitution an earlier one set.
        PhysicsContactPreSolve solve(contact->getContactInfo());
        contact->generateContactData();
        contact->addResult(preSolveCallback(*contact, solve));
      }
      break;
    case PhysicsContact::EventCode::POSTSOLVE:
      if (postSolveCallback && hitTest(a, b)) {
        // No answer is collected, as the pair is already solved. The points are not read again
        // either: the contact still shows those of the last event that generated them.
        postSolveCallback(*contact, PhysicsContactPostSolve(contact->getContactInfo()));
      }
      break;
    case PhysicsContact::EventCode::SEPARATE:
      if (separateCallback && hitTest(a, b)) separateCallback(*contact);
      break;
    default:
      break;
  }
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                     PhysicsBody* bodyB) {
  auto* listener = make<EventListenerPhysicsContactWithBodies>();
  // The pair is filled in after init, so until then the listener would compare against null
  // bodies.
  if (listener != nullptr) {
    listener->_a = bodyA;
    listener->_b = bodyB;
  }
  return listener;
}

bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
  PhysicsBody* a = shapeA->getBody();
  PhysicsBody* b = shapeB->getBody();
  // The simulation may report the pair in either order, so both are tried: a listener made for (P,
  // Q) also accepts (Q, P).
  return (a == _a && b == _b) || (a == _b && b == _a);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone() {
  EventListenerPhysicsContactWithBodies* other = create(_a, _b);
  if (other != nullptr) copyCallbacksTo(other);
  return other;
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                     PhysicsShape* shapeB) {
  auto* listener = make<EventListenerPhysicsContactWithShapes>();
  if (listener != nullptr) {
    listener->_a = shapeA;
    listener->_b = shapeB;
  }
  return listener;
}

bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
  // Compares the shapes themselves, so a touch through another shape of the same body does not
  // count.
  return (shapeA == _a && shapeB == _b) || (shapeA == _b && shapeB == _a);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone() {
  EventListenerPhysicsContactWithShapes* other = create(_a, _b);
  if (other != nullptr) copyCallbacksTo(other);
  return other;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group) {
  auto* listener = make<EventListenerPhysicsContactWithGroup>();
  if (listener != nullptr) listener->_group = group;
  return listener;
}

bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
  // One member of the group is enough; the other shape may belong to any group.
  return shapeA->getGroup() == _group || shapeB->getGroup() == _group;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone() {
  // Goes through create so that the copy is initialised and registered like a new listener, then
  // takes over the callbacks.
  EventListenerPhysicsContactWithGroup* other = create(_group);
  if (other != nullptr) copyCallbacksTo(other);
  return other;
}

}  // namespace gx
