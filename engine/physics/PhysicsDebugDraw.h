// Draws a world's shapes and joints into a draw node of its scene, for debugging. The world
// makes it when its debug-draw mask is first set and redraws it on every update; deleting it
// takes the draw node out of the scene.
#pragma once

namespace gx {

class DrawNode;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;

class PhysicsDebugDraw {
 public:
  explicit PhysicsDebugDraw(PhysicsWorld& world);
  virtual ~PhysicsDebugDraw();

  // Clears the picture; false when there is nothing to draw into.
  virtual bool begin();
  virtual void end() {}
  virtual void drawShape(PhysicsShape& shape);
  virtual void drawJoint(PhysicsJoint& joint);
  virtual void drawContact() {}

  DrawNode* getDrawNode() const { return _drawNode; }

 protected:
  DrawNode* _drawNode = nullptr;  // a child of the world's scene
  PhysicsWorld& _world;
};

}  // namespace gx
