// A pointer to a node that does not keep the node alive and reads null once the node is
// freed: from the moment its last reference goes (when the frame's autorelease pool lets go of
// it, or at once where releases are not deferred), before any of its destructors runs. For
// objects that a node owns, directly or through the actions it runs, and that point back at
// nodes of its tree (the key frames of a timeline): a retaining pointer would make a cycle, a
// raw one would reach freed memory once the frame that let a node go is over.
//
// Nodes live on the main thread, and so do these pointers. Reading one costs a load; setting
// one looks the node up in a table of the nodes that weak pointers watch.
#pragma once

namespace gx {

class Node;

class WeakNodePtr {
 public:
  WeakNodePtr() = default;
  explicit WeakNodePtr(Node* node) { reset(node); }
  WeakNodePtr(const WeakNodePtr& other) { reset(other.get()); }
  WeakNodePtr& operator=(const WeakNodePtr& other) {
    if (this != &other) reset(other.get());
    return *this;
  }
  ~WeakNodePtr() { reset(); }

  // Watches `node` instead (null: nothing).
  void reset(Node* node = nullptr);
  // The node, or null once it has been destroyed.
  Node* get() const { return _slot != nullptr ? _slot->node : nullptr; }

  // Called when the node's last reference goes (Node::willBeDestroyed) and again by its
  // destructor: every weak pointer to it reads null from now on.
  static void nodeDestroyed(const Node* node);

 private:
  // One per watched node, shared by the weak pointers to it.
  struct Slot {
    Node* node;        // null once destroyed
    unsigned holders;  // weak pointers sharing the slot; the last one frees it
  };
  Slot* _slot = nullptr;
};

}  // namespace gx
