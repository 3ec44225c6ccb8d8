// The scene's physics half: a scene made with physics owns a world, which only this area can
// make; the node tree sees it through its protocol.
#include <new>

#include "2d/Scene.h"
#include "base/Director.h"
#include "physics/PhysicsWorld.h"

namespace gx {

Scene* Scene::createWithPhysics() {
  return gx::createFrom(new (std::nothrow) Scene(), [](Scene* made) { return made->initWithPhysics(); });
}

bool Scene::initWithPhysics() {
  Director* director = Director::getInstance();
  if (director == nullptr) return false;
  setContentSize(director->getWinSize());
  PhysicsWorld* world = PhysicsWorld::construct(*this);
  if (world == nullptr) return false;
  _physicsWorld = world;
  return true;
}

PhysicsWorld* Scene::getPhysicsWorld() const {
  // Every world a scene holds was made above.
  return static_cast<PhysicsWorld*>(_physicsWorld);
}

}  // namespace gx
