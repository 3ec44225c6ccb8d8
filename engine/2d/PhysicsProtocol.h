// What the node tree needs of physics, and nothing more. The physics area implements these two
// interfaces (its body and its world) and the scene's physics constructor; the node tree only
// calls through them, so it compiles and runs without knowing the simulation at all, and a node
// without a body pays one flag test on its transform setters and its visit.
#pragma once

#include "base/Ref.h"
#include "math/Vec2.h"

namespace gx {

class Node;
class PhysicsWorldProtocol;

// The rigid body a node may carry.
class PhysicsBodyProtocol : public Ref {
 public:
  // The node that carries the body (not retained), set and cleared by Node::setPhysicsBody.
  virtual Node* getNode() const = 0;
  virtual void setNode(Node* node) = 0;
  // The world the body belongs to, or null.
  virtual PhysicsWorldProtocol* getWorldProtocol() const = 0;
  // Asks the body's world, when it has one, to remove the body.
  virtual void removeFromWorld() = 0;

  // The node-facing transform: world position in points, rotation in degrees clockwise, and
  // the scale relative to the node's scale when the body was attached.
  virtual void setPosition(const Vec2& position) = 0;
  virtual Vec2 getPosition() = 0;
  virtual void setRotation(float rotation) = 0;
  virtual float getRotation() = 0;
  virtual void setScale(float scaleX, float scaleY) = 0;

  // The position recorded at the last exchange with the node.
  virtual const Vec2& getRecordedPosition() const = 0;
  virtual void setRecordedPosition(const Vec2& position) = 0;
};

// The physics world a scene may own (the scene deletes it).
class PhysicsWorldProtocol {
 public:
  virtual ~PhysicsWorldProtocol() = default;
  virtual void addBody(PhysicsBodyProtocol* body) = 0;
  virtual bool isAutoStep() const = 0;
  // One frame of stepping; the director calls it with userCall false.
  virtual void update(float delta, bool userCall) = 0;
  // Set by the node tree when a node that carries a body of this world moved, turned or
  // scaled: the next update pushes the node transforms into the bodies first.
  virtual void setBodyTransformsDirty(bool dirty) = 0;
};

}  // namespace gx
