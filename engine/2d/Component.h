// Named behaviour objects attached to a node. The node creates its container on the first
// `addComponent` and, from its own `update`, lets the container update every component;
// a node that never calls `scheduleUpdate` therefore never updates its components. The
// editor readers derive their audio, render, controller and attribute components from
// `Component`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Map.h"
#include "base/Ref.h"

namespace gx {

class Node;

class Component : public Ref {
 public:
  static Component* create();

  virtual bool init();
  // With a JavaScript host these report to the script; otherwise they do nothing.
  virtual void onEnter();
  virtual void onExit();
  virtual void update(float delta);
  virtual bool serialize(void* r);
  virtual bool isEnabled() const { return _enabled; }
  virtual void setEnabled(bool enabled) { _enabled = enabled; }
  // The nodes this component keeps for its owner, which the owner counts as its links while it
  // holds the component (see NodeLink.h); none by default.
  virtual void appendLinkedNodes(std::vector<const Node*>& /*nodes*/) const {}

  const std::string& getName() const { return _name; }
  void setName(const std::string& name) { _name = name; }
  Node* getOwner() const { return _owner; }
  void setOwner(Node* owner) { _owner = owner; }

 protected:
  Component();
  ~Component() override = default;

  void sendScriptComponentEvent(int action);

  Node* _owner = nullptr;  // not retained
  bool _enabled = true;
  std::string _name;  // the key in the owner's container
  int _scriptType;    // the script engine's kind when the component was made
};

// The components of one node by name. Owned by its node; not reference counted.
class ComponentContainer {
 public:
  explicit ComponentContainer(Node* owner);
  virtual ~ComponentContainer();

  virtual Component* get(const std::string& name) const;
  // False when a component of the same name is there already.
  virtual bool add(Component* component);
  virtual bool remove(const std::string& name);
  // True once the container has a map, whether or not the component was found.
  virtual bool remove(Component* component);
  virtual void removeAll();
  // Updates every component; the owner stays alive for the duration.
  virtual void visit(float delta);

  bool isEmpty() const;
  // What the components keep (Component::appendLinkedNodes), for the owner's search for circles.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const;

 private:
  ComponentContainer(const ComponentContainer&) = delete;
  ComponentContainer& operator=(const ComponentContainer&) = delete;

  void detach(Component* component);
  // Takes the component at `position` out of the map, then detaches it (held meanwhile).
  void detachAt(Map<std::string, Component*>::iterator position);

  std::unique_ptr<Map<std::string, Component*>> _components;  // created on the first add
  Node* _owner;                                               // not retained
  // The room of the list of components an update walks (see visit), kept between frames so that
  // the walk does not allocate.
  std::vector<Component*> _visiting;
};

}  // namespace gx
