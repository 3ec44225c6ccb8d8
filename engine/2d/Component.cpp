#include "2d/Component.h"

#include <new>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"

namespace gx {

namespace {

// Component action codes sent with component script events.
enum { kComponentOnEnter = 0, kComponentOnExit = 1, kComponentOnUpdate = 2 };

int currentScriptType() {
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  return engine != nullptr ? engine->getScriptType() : kScriptTypeNone;
}

}  // namespace

// ---------------------------------------------------------------------------
// Component
// ---------------------------------------------------------------------------

Component::Component() : _scriptType(currentScriptType()) {}

Component* Component::create() {
  return createFrom(new (std::nothrow) Component(), [&](Component* component) { return component->init(); });
}

bool Component::init() {
  return true;
}

void Component::sendScriptComponentEvent(int action) {
  if (_scriptType != kScriptTypeJavascript) return;
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine == nullptr) return;
  if (engine->isCalledFromScript()) {
    engine->setCalledFromScript(false);
    return;
  }
  ObjectEventData data(this, &action);
  ScriptEvent event(SCRIPT_EVENT_COMPONENT, &data);
  engine->sendEvent(&event);
}

void Component::onEnter() {
  sendScriptComponentEvent(kComponentOnEnter);
}

void Component::onExit() {
  sendScriptComponentEvent(kComponentOnExit);
}

void Component::update(float) {
  sendScriptComponentEvent(kComponentOnUpdate);
}

bool Component::serialize(void*) {
  return true;
}

// ---------------------------------------------------------------------------
// ComponentContainer
// ---------------------------------------------------------------------------

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() = default;

Component* ComponentContainer::get(const std::string& name) const {
  return _components ? _components->at(name) : nullptr;
}

bool ComponentContainer::add(Component* component) {
  if (component == nullptr) return false;
  if (!_components) _components.reset(new Map<std::string, Component*>());
  if (_components->at(component->getName()) != nullptr) return false;
  component->setOwner(_owner);
  _components->insert(component->getName(), component);
  component->onEnter();
  return true;
}

void ComponentContainer::detach(Component* component) {
  component->onExit();
  component->setOwner(nullptr);
}

bool ComponentContainer::remove(const std::string& name) {
  if (!_components) return false;
  auto found = _components->find(name);
  if (found == _components->end()) return false;
  detachAt(found);
  return true;
}

bool ComponentContainer::remove(Component* component) {
  if (!_components) return false;
  for (auto it = _components->begin(); it != _components->end(); ++it) {
    if (it->second == component) {
      detachAt(it);
      break;
    }
  }
  return true;
}

void ComponentContainer::detachAt(Map<std::string, Component*>::iterator position) {
  // Out of the map before it hears of it: what its exit does to the components (a render
  // component's node may run script handlers as it leaves) finds it gone. Held meanwhile.
  RefPtr<Component> component(position->second);
  _components->erase(position);
  detach(component);
}

void ComponentContainer::removeAll() {
  if (!_components) return;
  // Taken out whole before any hears of it: a component added meanwhile stays.
  const std::unique_ptr<Map<std::string, Component*>> leaving = std::move(_components);
  for (auto& entry : *leaving) detach(entry.second);
  _owner->unscheduleUpdate();
}

void ComponentContainer::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  if (!_components) return;
  for (const auto& entry : *_components) entry.second->appendLinkedNodes(nodes);
}

void ComponentContainer::visit(float delta) {
  if (!_components) return;
  _owner->retain();
  // The components as they stood, held: an update may add and remove components, or visit this
  // container again, which then takes a list of its own.
  std::vector<Component*> visiting;
  visiting.swap(_visiting);
  for (auto& entry : *_components) {
    entry.second->retain();
    visiting.push_back(entry.second);
  }
  for (Component* component : visiting) {
    // One removed by an earlier component's update no longer belongs to this node.
    if (component->getOwner() == _owner) component->update(delta);
  }
  for (Component* component : visiting) component->release();
  visiting.clear();
  // The list keeps its room for the next frame.
  if (_visiting.empty()) _visiting.swap(visiting);
  _owner->release();
}

bool ComponentContainer::isEmpty() const {
  return !_components || _components->empty();
}

}  // namespace gx
