// A touching pair of shapes, reported to the game as the custom event "PhysicsContactEvent".
// The world makes one contact when a pair starts touching and deletes it when the pair
// separates; in between it dispatches the same contact with the codes begin, pre-solve,
// post-solve and separate. Contact listeners answer at begin and pre-solve whether the pair
// collides: every listener whose callback ran for the pair has its say, and one veto wins.
#pragma once

#include <functional>

#include "base/Event.h"
#include "base/EventListener.h"
#include "base/ScriptHeldObject.h"
#include "math/Vec2.h"

struct cpArbiter;

namespace gx {

class PhysicsBody;
class PhysicsShape;
class PhysicsWorld;

extern const char* PHYSICSCONTACT_EVENT_NAME;

struct PhysicsContactData {
  static constexpr int POINT_MAX = 4;
  Vec2 points[POINT_MAX];
  int count = 0;
  Vec2 normal;
};

class PhysicsContact : public EventCustom {
 public:
  enum class EventCode { NONE, BEGIN, PRESOLVE, POSTSOLVE, SEPARATE };

  // A new contact for the pair (the world deletes it), or null when a shape is missing.
  static PhysicsContact* construct(PhysicsShape* a, PhysicsShape* b);

  PhysicsShape* getShapeA() const { return _shapeA; }
  PhysicsShape* getShapeB() const { return _shapeB; }
  EventCode getEventCode() const { return _eventCode; }
  // The contact points of the latest and of the previous generation; null before there is one.
  const PhysicsContactData* getContactData() const { return _contactData; }
  const PhysicsContactData* getPreContactData() const { return _preContactData; }
  void* getData() const { return _data; }
  void setData(void* data) { _data = data; }

  // Reads the points and normal of the current event from the arbiter, once per event; the
  // record of the event before becomes the previous one. No allocation: two records per contact.
  void generateContactData();

  // Used by the world and the listeners.
  // Makes a contact of the pool a new contact for the pair.
  void reset(PhysicsShape* a, PhysicsShape* b);
  void setEventCode(EventCode code);
  void setWorld(PhysicsWorld* world) { _world = world; }
  PhysicsWorld* getWorld() const { return _world; }
  bool isNotificationEnabled() const { return _notificationEnable; }
  void setNotificationEnable(bool enable) { _notificationEnable = enable; }
  bool resetResult();
  // One listener's answer; answers combine with AND.
  void addResult(bool result) { _result = _result && result; }
  cpArbiter* getContactInfo() const { return _contactInfo; }
  void setContactInfo(cpArbiter* arbiter) { _contactInfo = arbiter; }

 private:
  PhysicsContact();

  PhysicsWorld* _world = nullptr;
  PhysicsShape* _shapeA = nullptr;
  PhysicsShape* _shapeB = nullptr;
  EventCode _eventCode = EventCode::NONE;
  bool _notificationEnable = true;
  bool _result = true;
  void* _data = nullptr;  // the game's own
  cpArbiter* _contactInfo = nullptr;
  bool _dataFresh = false;  // the data belongs to the event being dispatched
  PhysicsContactData _records[2];
  PhysicsContactData* _contactData = nullptr;
  PhysicsContactData* _preContactData = nullptr;
};

// The arbiter's solve parameters, valid only inside the pre-solve callback that receives it
// (a script that keeps the record finds it emptied once the callback returned).
class PhysicsContactPreSolve : public ScriptHeldObject {
 public:
  explicit PhysicsContactPreSolve(cpArbiter* arbiter) : _contactInfo(arbiter) {}
  float getRestitution() const;
  float getFriction() const;
  Vec2 getSurfaceVelocity() const;
  void setRestitution(float restitution);
  void setFriction(float friction);
  void setSurfaceVelocity(const Vec2& velocity);
  void ignore();

 private:
  cpArbiter* _contactInfo;
};

// The same, read-only, inside the post-solve callback.
class PhysicsContactPostSolve : public ScriptHeldObject {
 public:
  explicit PhysicsContactPostSolve(cpArbiter* arbiter) : _contactInfo(arbiter) {}
  float getRestitution() const;
  float getFriction() const;
  Vec2 getSurfaceVelocity() const;

 private:
  cpArbiter* _contactInfo;
};

class EventListenerPhysicsContact : public EventListenerCustom {
 public:
  static EventListenerPhysicsContact* create();

  bool checkAvailable() override;
  EventListenerPhysicsContact* clone() override;
  // Whether the listener cares for the pair; every pair here.
  virtual bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB);

  std::function<bool(PhysicsContact& contact)> beginCallback;
  std::function<bool(PhysicsContact& contact, PhysicsContactPreSolve& solve)> preSolveCallback;
  std::function<void(PhysicsContact& contact, const PhysicsContactPostSolve& solve)> postSolveCallback;
  std::function<void(PhysicsContact& contact)> separateCallback;

 protected:
  EventListenerPhysicsContact() = default;
  bool init();
  void onEvent(EventCustom* event);
  // Copies the callbacks into a clone.
  void copyCallbacksTo(EventListenerPhysicsContact* other) const;
  template <typename T>
  static T* make();
};

class EventListenerPhysicsContactWithBodies : public EventListenerPhysicsContact {
 public:
  static EventListenerPhysicsContactWithBodies* create(PhysicsBody* bodyA, PhysicsBody* bodyB);
  bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
  EventListenerPhysicsContactWithBodies* clone() override;

 protected:
  PhysicsBody* _a = nullptr;
  PhysicsBody* _b = nullptr;
  friend class EventListenerPhysicsContact;
};

class EventListenerPhysicsContactWithShapes : public EventListenerPhysicsContact {
 public:
  static EventListenerPhysicsContactWithShapes* create(PhysicsShape* shapeA, PhysicsShape* shapeB);
  bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
  EventListenerPhysicsContactWithShapes* clone() override;

 protected:
  PhysicsShape* _a = nullptr;
  PhysicsShape* _b = nullptr;
  friend class EventListenerPhysicsContact;
};

class EventListenerPhysicsContactWithGroup : public EventListenerPhysicsContact {
 public:
  static EventListenerPhysicsContactWithGroup* create(int group);
  bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
  EventListenerPhysicsContactWithGroup* clone() override;

 protected:
  int _group = 0;
  friend class EventListenerPhysicsContact;
};

}  // namespace gx
