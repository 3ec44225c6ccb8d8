// Joints between two bodies. A joint is made by its kind's `construct`, registered at once with
// both bodies, and built (its simulation constraints made and put into the space) only when a
// world's joint update accepts it. Joints are not reference counted: the world deletes a joint
// it removes with destruction, a body deletes the joints that end on it when it is destroyed,
// and whoever removes a joint without destroying it owns it.
#pragma once

#include <vector>

#include "base/ScriptHeldObject.h"
#include "math/Vec2.h"
#include "physics/ChipmunkPtr.h"

struct cpConstraint;

namespace gx {

class PhysicsBody;
class PhysicsWorld;

// Scripts hold joints as plain userdata, emptied when the joint is deleted.
class PhysicsJoint : public ScriptHeldObject {
 public:
  virtual ~PhysicsJoint();

  PhysicsBody* getBodyA() const { return _bodyA; }
  PhysicsBody* getBodyB() const { return _bodyB; }
  PhysicsWorld* getWorld() const { return _world; }
  int getTag() const { return _tag; }
  void setTag(int tag) { _tag = tag; }
  void setEnable(bool enable);
  bool isEnabled() const { return _enabled; }
  void setCollisionEnable(bool enable) { _collisionEnable = enable; }
  bool isCollisionEnabled() const { return _collisionEnable; }
  void removeFormWorld();
  void setMaxForce(float force);
  float getMaxForce() const { return _maxForce; }

  // Builds the kind's constraints; false when one cannot be made.
  virtual bool createConstraints() { return false; }
  const std::vector<ChipmunkPtr<cpConstraint>>& getConstraints() const { return _cpConstraints; }

  // Used by the world.
  bool initJoint();
  bool isBuilt() const { return !_initDirty; }
  void setWorld(PhysicsWorld* world) { _world = world; }
  bool isDestroyMarked() const { return _destoryMark; }
  void setDestroyMark(bool mark) { _destoryMark = mark; }
  // The world whose pending additions hold the joint (it belongs to no world yet).
  PhysicsWorld* getPendingWorld() const { return _pendingWorld; }
  void setPendingWorld(PhysicsWorld* world) { _pendingWorld = world; }
  // Hands the constraints over (a joint deleted while its space steps: the world frees them
  // when the step ends); the joint keeps none.
  std::vector<ChipmunkPtr<cpConstraint>> takeConstraints() { return std::move(_cpConstraints); }

 protected:
  PhysicsJoint() = default;
  bool init(PhysicsBody* a, PhysicsBody* b);
  // The kind's first constraint, or null before the joint is built.
  cpConstraint* first() const { return _cpConstraints.empty() ? nullptr : _cpConstraints.front().get(); }
  // Keeps a made constraint; false for null.
  bool keep(cpConstraint* constraint);
  // Wakes both bodies after a setter.
  void wake() const;
  template <typename T, typename... Args>
  static T* constructKind(PhysicsBody* a, PhysicsBody* b, Args... args);

  std::vector<ChipmunkPtr<cpConstraint>> _cpConstraints;
  PhysicsBody* _bodyA = nullptr;  // not retained
  PhysicsBody* _bodyB = nullptr;
  PhysicsWorld* _world = nullptr;
  PhysicsWorld* _pendingWorld = nullptr;
  bool _enabled = false;
  bool _collisionEnable = true;
  bool _destoryMark = false;
  int _tag = 0;
  float _maxForce;
  bool _initDirty = true;  // the constraints are not built yet
};

class PhysicsJointFixed : public PhysicsJoint {
 public:
  static PhysicsJointFixed* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);
  bool createConstraints() override;
  void setup(const Vec2& anchr) { _anchr = anchr; }

 protected:
  Vec2 _anchr;  // a world point
};

class PhysicsJointPin : public PhysicsJoint {
 public:
  static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot);
  static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
  bool createConstraints() override;
  void setup(bool useSpecificAnchr, const Vec2& anchr1, const Vec2& anchr2);

 protected:
  bool _useSpecificAnchr = false;
  Vec2 _anchr1, _anchr2;
};

class PhysicsJointLimit : public PhysicsJoint {
 public:
  static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
  static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                      float min, float max);
  bool createConstraints() override;
  void setup(const Vec2& anchr1, const Vec2& anchr2, float min, float max);
  Vec2 getAnchr1() const;
  void setAnchr1(const Vec2& anchr);
  Vec2 getAnchr2() const;
  void setAnchr2(const Vec2& anchr);
  float getMin() const;
  void setMin(float min);
  float getMax() const;
  void setMax(float max);

 protected:
  Vec2 _anchr1, _anchr2;
  float _min = 0, _max = 0;
};

class PhysicsJointDistance : public PhysicsJoint {
 public:
  static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
  bool createConstraints() override;
  void setup(const Vec2& anchr1, const Vec2& anchr2);
  float getDistance() const;
  void setDistance(float distance);

 protected:
  Vec2 _anchr1, _anchr2;
};

class PhysicsJointSpring : public PhysicsJoint {
 public:
  static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                       float stiffness, float damping);
  bool createConstraints() override;
  void setup(const Vec2& anchr1, const Vec2& anchr2, float stiffness, float damping);
  Vec2 getAnchr1() const;
  void setAnchr1(const Vec2& anchr);
  Vec2 getAnchr2() const;
  void setAnchr2(const Vec2& anchr);
  float getRestLength() const;
  void setRestLength(float restLength);
  float getStiffness() const;
  void setStiffness(float stiffness);
  float getDamping() const;
  void setDamping(float damping);

 protected:
  Vec2 _anchr1, _anchr2;
  float _stiffness = 0, _damping = 0;
};

class PhysicsJointGroove : public PhysicsJoint {
 public:
  static PhysicsJointGroove* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB,
                                       const Vec2& anchr2);
  bool createConstraints() override;
  void setup(const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchr2);
  Vec2 getGrooveA() const;
  void setGrooveA(const Vec2& grooveA);
  Vec2 getGrooveB() const;
  void setGrooveB(const Vec2& grooveB);
  Vec2 getAnchr2() const;
  void setAnchr2(const Vec2& anchr2);

 protected:
  Vec2 _grooveA, _grooveB, _anchr2;
};

class PhysicsJointRotarySpring : public PhysicsJoint {
 public:
  static PhysicsJointRotarySpring* construct(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping);
  bool createConstraints() override;
  void setup(float stiffness, float damping);
  float getRestAngle() const;
  void setRestAngle(float restAngle);
  float getStiffness() const;
  void setStiffness(float stiffness);
  float getDamping() const;
  void setDamping(float damping);

 protected:
  float _stiffness = 0, _damping = 0;
};

class PhysicsJointRotaryLimit : public PhysicsJoint {
 public:
  static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b);
  static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b, float min, float max);
  bool createConstraints() override;
  void setup(float min, float max);
  float getMin() const;
  void setMin(float min);
  float getMax() const;
  void setMax(float max);

 protected:
  float _min = 0, _max = 0;
};

class PhysicsJointRatchet : public PhysicsJoint {
 public:
  static PhysicsJointRatchet* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);
  bool createConstraints() override;
  void setup(float phase, float ratchet);
  float getAngle() const;
  void setAngle(float angle);
  float getPhase() const;
  void setPhase(float phase);
  float getRatchet() const;
  void setRatchet(float ratchet);

 protected:
  float _phase = 0, _ratchet = 0;
};

class PhysicsJointGear : public PhysicsJoint {
 public:
  static PhysicsJointGear* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);
  bool createConstraints() override;
  void setup(float phase, float ratio);
  float getPhase() const;
  void setPhase(float phase);
  float getRatio() const;
  void setRatio(float ratio);

 protected:
  float _phase = 0, _ratio = 0;
};

class PhysicsJointMotor : public PhysicsJoint {
 public:
  static PhysicsJointMotor* construct(PhysicsBody* a, PhysicsBody* b, float rate);
  bool createConstraints() override;
  void setup(float rate) { _rate = rate; }
  float getRate() const;
  void setRate(float rate);

 protected:
  float _rate = 0;
};

}  // namespace gx
