// The rigid body a node carries. A body owns one simulation body, holds its shapes and the
// joints that end on it, keeps the mass, moment, area and density that its shapes feed, and
// translates between the node's view (position in points, rotation in degrees clockwise,
// scale) and the simulation's (position with an offset, angle in radians counter-clockwise).
// It adds its own linear and angular damping after every step, and forwards masks and groups
// to its shapes.
//
// The simulation refuses an infinite mass on a dynamic body (it stops the program), so a
// dynamic body whose mass is PHYSICS_INFINITY rides in the simulation as a kinematic body,
// whose velocity function still applies the gravity when that is on: it falls, and nothing it
// meets moves it, as an infinitely heavy body would. It is dynamic again once its mass is finite.
#pragma once

#include <vector>

#include "2d/PhysicsProtocol.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "physics/ChipmunkPtr.h"
#include "physics/PhysicsShape.h"

struct cpBody;
struct cpSpace;

namespace gx {

class PhysicsJoint;
class PhysicsWorld;

class PhysicsBody : public PhysicsBodyProtocol {
 public:
  static PhysicsBody* create();
  static PhysicsBody* create(float mass);
  static PhysicsBody* create(float mass, float moment);
  static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2::ZERO);
  static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                const Vec2& offset = Vec2::ZERO);
  static PhysicsBody* createPolygon(const Vec2* points, int count,
                                    const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                    const Vec2& offset = Vec2::ZERO);
  static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                        const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1);
  static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                    float border = 1, const Vec2& offset = Vec2::ZERO);
  static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                        const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1);
  static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                      const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      float border = 1);

  // --- shapes ---------------------------------------------------------------------------
  virtual PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
  void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
  void removeShape(int tag, bool reduceMassAndMoment = true);
  void removeAllShapes(bool reduceMassAndMoment = true);
  const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
  PhysicsShape* getFirstShape() const { return _shapes.empty() ? nullptr : _shapes.at(0); }
  PhysicsShape* getShape(int tag) const;

  // --- forces and motion ----------------------------------------------------------------
  virtual void applyForce(const Vec2& force);
  virtual void applyForce(const Vec2& force, const Vec2& offset);
  virtual void resetForces();
  virtual void applyImpulse(const Vec2& impulse);
  virtual void applyImpulse(const Vec2& impulse, const Vec2& offset);
  virtual void applyTorque(float torque);
  virtual void setVelocity(const Vec2& velocity);
  virtual Vec2 getVelocity();
  virtual void setAngularVelocity(float velocity);
  virtual Vec2 getVelocityAtLocalPoint(const Vec2& point);
  virtual Vec2 getVelocityAtWorldPoint(const Vec2& point);
  virtual float getAngularVelocity();
  virtual void setVelocityLimit(float limit);
  virtual float getVelocityLimit();
  virtual void setAngularVelocityLimit(float limit);
  virtual float getAngularVelocityLimit();

  void setLinearDamping(float damping);
  float getLinearDamping() const { return _linearDamping; }
  void setAngularDamping(float damping);
  float getAngularDamping() const { return _angularDamping; }
  bool isResting() const;
  void setResting(bool rest) const;

  // --- mass and moment ------------------------------------------------------------------
  void setMass(float mass);
  float getMass() const { return _mass; }
  void addMass(float mass);
  void setMoment(float moment);
  float getMoment() const { return _moment; }
  void addMoment(float moment);

  // --- masks and group (forwarded to every shape) ----------------------------------------
  void setCategoryBitmask(int bitmask);
  void setContactTestBitmask(int bitmask);
  void setCollisionBitmask(int bitmask);
  int getCategoryBitmask() const;
  int getContactTestBitmask() const;
  int getCollisionBitmask() const;
  void setGroup(int group);
  int getGroup() const;

  // --- switches -------------------------------------------------------------------------
  void setDynamic(bool dynamic);
  bool isDynamic() const { return _dynamic; }
  void setRotationEnable(bool enable);
  bool isRotationEnabled() const { return _rotationEnabled; }
  void setGravityEnable(bool enable);
  bool isGravityEnabled() const { return _gravityEnabled; }
  void setEnable(bool enable);
  bool isEnabled() const { return _enabled; }

  // --- the node-facing transform ----------------------------------------------------------
  void setPosition(const Vec2& position) override;
  Vec2 getPosition() override;
  void setRotation(float rotation) override;
  float getRotation() override;
  void setScale(float scaleX, float scaleY) override;
  void setPositionOffset(const Vec2& offset);
  const Vec2& getPositionOffset() const { return _positionOffset; }
  void setRotationOffset(float rotation);
  float getRotationOffset() const { return _rotationOffset; }
  Vec2 world2Local(const Vec2& point);
  Vec2 local2World(const Vec2& point);
  const Vec2& getRecordedPosition() const override { return _recordedPosition; }
  void setRecordedPosition(const Vec2& position) override { _recordedPosition = position; }

  // --- links ----------------------------------------------------------------------------
  void removeFromWorld() override;
  Node* getNode() const override { return _node; }
  void setNode(Node* node) override { _node = node; }
  PhysicsWorld* getWorld() const { return _world; }
  PhysicsWorldProtocol* getWorldProtocol() const override;
  const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
  cpBody* getCPBody() const { return _cpBody.get(); }
  void setTag(int tag) { _tag = tag; }
  int getTag() const { return _tag; }

  // Damping after one simulation step of `delta` seconds; called by the world.
  virtual void update(float delta);

  // Used by the world and the joints.
  void setWorld(PhysicsWorld* world) { _world = world; }
  void addJoint(PhysicsJoint* joint) { _joints.push_back(joint); }
  void removeJoint(PhysicsJoint* joint);
  // Gives the simulation body the type, mass and moment the body has now (deferred to the end
  // of the step while its space is locked).
  void syncSimulationType();

 protected:
  PhysicsBody();
  ~PhysicsBody() override;

  bool init(float mass, float moment, bool massIsDefault, bool momentIsDefault);
  static PhysicsBody* make(float mass, float moment, bool massIsDefault, bool momentIsDefault);
  static PhysicsBody* createWith(PhysicsShape* shape, bool dynamic);
  // The simulation body's space when it is in one that is not locked.
  cpSpace* unlockedSpace() const;
  // The moment the simulation body should have.
  double simulationMoment() const;

  Node* _node = nullptr;                // not retained; set by the node
  std::vector<PhysicsJoint*> _joints;   // the joints that end on this body
  Vector<PhysicsShape*> _shapes;        // retained
  PhysicsWorld* _world = nullptr;       // the world the body belongs to
  ChipmunkPtr<cpBody> _cpBody;
  bool _dynamic = true;
  bool _enabled = true;
  bool _rotationEnabled = true;
  bool _gravityEnabled = true;
  bool _massDefault = true;
  bool _momentDefault = true;
  float _mass = 1.0f;
  float _area = 0;
  float _density = 0;
  float _moment = 200.0f;
  bool _dampingOn = false;
  float _linearDamping = 0;
  float _angularDamping = 0;
  float _velocityLimit = PHYSICS_INFINITY;
  float _angularVelocityLimit = PHYSICS_INFINITY;
  int _tag = 0;
  bool _positionNotSet = true;   // until the first setPosition, getPosition reads the node
  Vec2 _recordedPosition;        // the last position given to setPosition (and the node's pull)
  Vec2 _latestPosition;          // what getPosition last answered
  Vec2 _positionOffset;
  float _rotationOffset = 0;     // degrees
  float _recordedRotation = 0;   // degrees
  double _recordedAngle = 0;     // the simulation angle of the recorded rotation

  friend class PhysicsWorld;
};

}  // namespace gx
