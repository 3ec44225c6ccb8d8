// The root node that the director runs. A scene owns the list of cameras that see it, a
// default camera made with it, and the list of lights that have entered it. Each frame the
// director calls `render`, which visits the whole tree once per visible camera, user
// cameras first in the order they entered and the default camera last, with that camera's
// view-projection matrix on the director's projection stack; the renderer draws each pass
// completely before the next one is visited.
#pragma once

#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/NodeLink.h"

namespace gx {

class BaseLight;
class Camera;
class EventCustom;
class EventListenerCustom;
class PhysicsWorld;
class PhysicsWorldProtocol;

class Scene : public Node {
  friend class Camera;
  friend class BaseLight;

 public:
  // A scene the size of the director's window.
  static Scene* create();
  // A scene of the given size; skips init.
  static Scene* createWithSize(const Size& size);

  // A scene with a physics world (made with the world, in the physics area).
  static Scene* createWithPhysics();
  bool initWithPhysics();
  PhysicsWorld* getPhysicsWorld() const;
  // The same world, as the node tree and the director see it; null without one.
  PhysicsWorldProtocol* getPhysicsWorldProtocol() const { return _physicsWorld; }
  // Adds the bodies of `node` and of its descendants, parents first, to the scene's world.
  void addChildToPhysicsWorld(Node* node);

  std::string getDescription() const override;

  // The cameras attached to the scene, in the order they entered; not retained.
  const std::vector<Camera*>& getCameras() const { return _cameras; }
  Camera* getDefaultCamera() const { return _defaultCamera.get(); }
  // The lights that entered the scene; not retained.
  const std::vector<BaseLight*>& getLights() const { return _lights; }

  // One pass per visible camera, the default camera's last.
  virtual void render(Renderer* renderer);

  bool init() override;
  // The default camera: a link (see NodeLink.h), kept while a script takes it out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  Scene();
  ~Scene() override;

  void onProjectionChanged(EventCustom* event);

  std::vector<Camera*> _cameras;          // in order of entry; the tree owns them
  // Retained: a script may take it out of the children, and the projection still reaches it.
  NodeLink<Camera> _defaultCamera{this};  // the scene's first child until something removes it
  EventListenerCustom* _event = nullptr;  // projection-changed listener; retained
  std::vector<BaseLight*> _lights;        // the tree owns them
  PhysicsWorldProtocol* _physicsWorld = nullptr;  // owned; only in scenes made with physics
};

}  // namespace gx
