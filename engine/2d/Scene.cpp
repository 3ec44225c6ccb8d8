#include "2d/Scene.h"

#include <new>

#include "2d/Camera.h"
#include "2d/PhysicsProtocol.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/RefPtr.h"
#include "base/StringUtils.h"
#include "renderer/Renderer.h"

namespace gx {

Scene::Scene() {
  _ignoreAnchorPointForPosition = true;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  _cameras.reserve(4);

  _defaultCamera = Camera::create();
  if (_defaultCamera != nullptr) addChild(_defaultCamera.get());

  // The node's own dispatcher (the director's, retained): the destructor must not reach
  // for a director that may be going away.
  _event = _eventDispatcher->addCustomEventListener(
      Director::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { onProjectionChanged(event); });
  if (_event != nullptr) _event->retain();
}

void Scene::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_defaultCamera});
}

Scene::~Scene() {
  // The world goes first: its bodies still point at the nodes of this tree.
  delete _physicsWorld;
  _physicsWorld = nullptr;
  if (_event != nullptr) {
    _eventDispatcher->removeEventListener(_event);
    _event->release();
  }
}

Scene* Scene::create() {
  return createFrom(new (std::nothrow) Scene(), [&](Scene* scene) { return scene->init(); });
}

Scene* Scene::createWithSize(const Size& size) {
  auto* scene = new (std::nothrow) Scene();
  if (scene == nullptr) return nullptr;
  scene->setContentSize(size);
  scene->autorelease();
  return scene;
}

bool Scene::init() {
  setContentSize(Director::getInstance()->getWinSize());
  return true;
}

std::string Scene::getDescription() const {
  return StringUtils::format("<Scene | tag = %d>", _tag);
}

void Scene::addChildToPhysicsWorld(Node* node) {
  if (_physicsWorld == nullptr || node == nullptr) return;
  if (PhysicsBodyProtocol* body = node->getPhysicsBody()) _physicsWorld->addBody(body);
  for (Node* child : node->getChildren()) addChildToPhysicsWorld(child);
}

void Scene::onProjectionChanged(EventCustom*) {
  if (_defaultCamera != nullptr) _defaultCamera->initDefault();
}

void Scene::render(Renderer* renderer) {
  const Mat4& transform = getNodeToParentTransform();
  Camera* defaultCamera = nullptr;

  // One pass for one camera: its view-projection on the projection stack, then a full draw.
  auto renderPass = [&](Camera* camera) {
    Camera::_visitingCamera = camera;
    _director->pushMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
    _director->loadMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK, camera->getViewProjectionMatrix());
    visit(renderer, transform, 0);
    renderer->render();
    _director->popMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  };

  // Indexed: a pass may not add cameras, but a range-for would not survive it if it did.
  for (size_t i = 0; i < _cameras.size(); ++i) {
    Camera* camera = _cameras[i];
    if (!camera->isVisible()) continue;
    if (camera->getCameraFlag() == CameraFlag::DEFAULT) {
      defaultCamera = camera;  // a later default camera replaces an earlier one
      continue;
    }
    renderPass(camera);
  }
  if (defaultCamera != nullptr) renderPass(defaultCamera);
  Camera::_visitingCamera = nullptr;
}

}  // namespace gx
