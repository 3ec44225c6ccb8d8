#include "2d/WeakNodePtr.h"

#include <unordered_map>

namespace gx {

namespace {

// The slots of the nodes that weak pointers watch, by node. Main thread only, as nodes are.
std::unordered_map<const Node*, void*>& watchedNodes() {
  static std::unordered_map<const Node*, void*> slots;
  return slots;
}

}  // namespace

void WeakNodePtr::reset(Node* node) {
  if (node != nullptr && get() == node) return;
  Slot* old = _slot;
  _slot = nullptr;
  if (node != nullptr) {
    void*& entry = watchedNodes()[node];
    if (entry == nullptr) entry = new Slot{node, 0};
    _slot = static_cast<Slot*>(entry);
    ++_slot->holders;
  }
  if (old != nullptr && --old->holders == 0) {
    if (old->node != nullptr) watchedNodes().erase(old->node);
    delete old;
  }
}

void WeakNodePtr::nodeDestroyed(const Node* node) {
  auto& slots = watchedNodes();
  if (slots.empty()) return;
  auto found = slots.find(node);
  if (found == slots.end()) return;
  static_cast<Slot*>(found->second)->node = nullptr;
  slots.erase(found);
}

}  // namespace gx
