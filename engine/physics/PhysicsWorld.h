// The physics world of one scene: one simulation space, the bodies its nodes carry and the
// joints between them. The director steps it once per frame; before it steps, the world pushes
// the transforms of nodes that moved into their bodies, and while the scene is visited the
// nodes take their bodies' places back. Touching pairs become contact events dispatched through
// the scene's event dispatcher; the world also answers ray, rectangle and point queries and
// draws its shapes and joints for debugging.
//
// The simulation is locked while it steps and while it runs a query (contact listeners and
// query callbacks run then): bodies, shapes and joints added or removed at that time wait in
// the world's pending lists, or until the end of the step, and reach the space afterwards.
// See README.md beside this file for how the simulation's calls are used.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "2d/PhysicsProtocol.h"
#include "base/RefPtr.h"
#include "base/ScriptHeldObject.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "physics/ChipmunkPtr.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

struct cpSpace;
struct cpArbiter;
struct cpBody;
struct cpConstraint;

namespace gx {

class PhysicsBody;
class PhysicsContact;
class PhysicsDebugDraw;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;
class Scene;

// One hit of a ray query.
struct PhysicsRayCastInfo {
  PhysicsShape* shape = nullptr;
  Vec2 start;
  Vec2 end;
  Vec2 contact;  // start + (end - start) * fraction
  Vec2 normal;
  float fraction = 0;
  void* data = nullptr;
};

// Query callbacks answer false to stop the query.
using PhysicsQueryRayCastCallbackFunc = std::function<bool(PhysicsWorld&, const PhysicsRayCastInfo&, void*)>;
using PhysicsQueryRectCallbackFunc = std::function<bool(PhysicsWorld&, PhysicsShape&, void*)>;
using PhysicsQueryPointCallbackFunc = PhysicsQueryRectCallbackFunc;

// Scripts hold the world as plain userdata, emptied when the world dies with its scene.
class PhysicsWorld : public PhysicsWorldProtocol, public ScriptHeldObject {
 public:
  static constexpr int DEBUGDRAW_NONE = 0;
  static constexpr int DEBUGDRAW_SHAPE = 1;
  static constexpr int DEBUGDRAW_JOINT = 2;
  static constexpr int DEBUGDRAW_CONTACT = 4;
  static constexpr int DEBUGDRAW_ALL = DEBUGDRAW_SHAPE | DEBUGDRAW_JOINT | DEBUGDRAW_CONTACT;

  // The world of `scene` (which owns and deletes it), or null.
  static PhysicsWorld* construct(Scene& scene);
  ~PhysicsWorld() override;

  // --- joints and bodies ------------------------------------------------------------------
  virtual void addJoint(PhysicsJoint* joint);
  virtual void removeJoint(PhysicsJoint* joint, bool destroy = true);
  virtual void removeAllJoints(bool destroy = true);
  virtual void removeBody(PhysicsBody* body);
  virtual void removeBody(int tag);
  virtual void removeAllBodies();
  void addBody(PhysicsBodyProtocol* body) override;
  PhysicsBody* getBody(int tag) const;
  const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }

  // --- stepping -------------------------------------------------------------------------
  void update(float delta, bool userCall = false) override;
  // One step of `delta`, only while automatic stepping is off.
  void step(float delta);
  void setGravity(const Vec2& gravity);
  const Vec2& getGravity() const { return _gravity; }
  void setSpeed(float speed) {
    if (speed >= 0) _speed = speed;
  }
  float getSpeed() const { return _speed; }
  void setUpdateRate(int rate) {
    if (rate > 0) _updateRate = rate;
  }
  int getUpdateRate() const { return _updateRate; }
  void setSubsteps(int steps);
  int getSubsteps() const { return _substeps; }
  void setAutoStep(bool autoStep) { _autoStep = autoStep; }
  bool isAutoStep() const override { return _autoStep; }
  Scene& getScene() const { return *_scene; }
  void setBodyTransformsDirty(bool dirty) override { _updateBodyTransform = dirty; }

  // --- queries --------------------------------------------------------------------------
  void rayCast(PhysicsQueryRayCastCallbackFunc func, const Vec2& point1, const Vec2& point2, void* data);
  void queryRect(PhysicsQueryRectCallbackFunc func, const Rect& rect, void* data);
  void queryPoint(PhysicsQueryPointCallbackFunc func, const Vec2& point, void* data);
  Vector<PhysicsShape*> getShapes(const Vec2& point) const;
  PhysicsShape* getShape(const Vec2& point) const;

  // --- debug drawing --------------------------------------------------------------------
  void setDebugDrawMask(int mask);
  int getDebugDrawMask() const { return _debugDrawMask; }
  virtual void debugDraw();

  // --- used by bodies, shapes, joints and the simulation's callbacks ----------------------
  virtual void addShape(PhysicsShape* shape);
  virtual void removeShape(PhysicsShape* shape);
  virtual void addBodyOrDelay(PhysicsBody* body);
  virtual void removeBodyOrDelay(PhysicsBody* body);
  cpSpace* getSpace() const { return _cpSpace.get(); }
  bool isLocked() const;
  // Runs `op` now, or at the end of the step or query that holds the space locked. The body and
  // the shape stay retained until then.
  void runWhenUnlocked(PhysicsBody* body, PhysicsShape* shape, std::function<void()> op);
  // Takes a joint that is being deleted out of the space and every list of this world. While
  // the space steps its constraints cannot leave: the world takes them over and frees them
  // when the step ends.
  void forgetJoint(PhysicsJoint* joint);
  // A body handle that constraints taken over this step still join: freed after them.
  void retireBodyWhenUnlocked(ChipmunkPtr<cpBody> body);
  const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }

  virtual bool collisionBeginCallback(PhysicsContact& contact);
  virtual bool collisionPreSolveCallback(PhysicsContact& contact);
  virtual void collisionPostSolveCallback(PhysicsContact& contact);
  virtual void collisionSeparateCallback(PhysicsContact& contact);

 protected:
  PhysicsWorld() = default;
  bool init(Scene& scene);

  virtual void doAddBody(PhysicsBody* body);
  virtual void doRemoveBody(PhysicsBody* body);
  virtual void doRemoveJoint(PhysicsJoint* joint);
  virtual void updateBodies();
  virtual void updateJoints();
  // Pushes the node transforms into the bodies and brings pending bodies into the space.
  void syncPendingBodies();
  void dispatch(PhysicsContact& contact);
  // A contact for a pair that starts touching, from the pool of separated ones when it can.
  PhysicsContact* acquireContact(PhysicsShape* a, PhysicsShape* b);
  void releaseContact(PhysicsContact* contact);
  // Adds contacts to the empty pool (made for the pair a, b; each is reset when acquired).
  void growContactPool(PhysicsShape* a, PhysicsShape* b);
  static constexpr size_t kContactPoolStep = 16;
  void runDeferred();
  // Takes the retired constraints out of the space and frees them, then the retired bodies.
  void freeRetired();
  friend struct PhysicsWorldCallback;

  Vec2 _gravity = Vec2(0, -98.0f);
  float _speed = 1.0f;
  int _updateRate = 1;
  int _updateRateCount = 0;
  float _updateTime = 0;
  int _substeps = 1;
  ChipmunkPtr<cpSpace> _cpSpace;
  bool _updateBodyTransform = false;
  Vector<PhysicsBody*> _bodies;         // retained
  std::vector<PhysicsJoint*> _joints;   // built joints, constraints in the space
  Scene* _scene = nullptr;              // the owner
  bool _autoStep = true;
  std::unique_ptr<PhysicsDebugDraw> _debugDraw;
  int _debugDrawMask = DEBUGDRAW_NONE;
  Vector<PhysicsBody*> _delayAddBodies;     // retained
  Vector<PhysicsBody*> _delayRemoveBodies;  // retained
  std::vector<PhysicsJoint*> _delayAddJoints;
  std::vector<PhysicsJoint*> _delayRemoveJoints;
  // Shape changes that waited for the space to unlock, with what they keep alive.
  struct Deferred {
    RefPtr<PhysicsBody> body;
    RefPtr<PhysicsShape> shape;
    std::function<void()> op;
  };
  std::vector<Deferred> _deferred;
  // What deleted joints and bodies left in the space while it stepped; freed when it unlocks.
  std::vector<ChipmunkPtr<cpConstraint>> _retiredConstraints;
  std::vector<ChipmunkPtr<cpBody>> _retiredBodies;
  std::vector<std::unique_ptr<PhysicsContact>> _contactPool;  // contacts no pair holds
  size_t _contactsInUse = 0;  // contacts that touching pairs hold, to hand back
  bool _destroying = false;  // separations during teardown free their contacts silently
};

}  // namespace gx
