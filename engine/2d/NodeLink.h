// A node that another node draws, or tells of entering and leaving the scene, without holding
// it as a child: a clipping node's stencil, a grid's target, a transition's scenes, a render
// texture's sprite, a nine-slice sprite's image, a bone's displays. Such a link can lead back
// to the node that follows it, which the tree alone cannot: the setter asks Node::canLink
// first, and adding a child searches the child's subtree for links, but only while some link
// lives anywhere (NodeLinks::liveCount), so a game without any pays nothing for the search.
//
// Held like a RefPtr (retained before the old node is released). Main thread only, as nodes
// are.
#pragma once

#include "base/RefPtr.h"

namespace gx {

// The process-wide count of live links.
class NodeLinks {
 public:
  static int liveCount() { return s_liveCount; }
  // For a list of linked nodes kept in another form (a bone's child bones): `delta` links
  // more (or fewer, when negative).
  static void count(int delta) { s_liveCount += delta; }

 private:
  static int s_liveCount;
};

template <class T>
class NodeLink {
 public:
  NodeLink() = default;
  NodeLink(const NodeLink&) = delete;
  NodeLink& operator=(const NodeLink&) = delete;
  ~NodeLink() { reset(); }

  NodeLink& operator=(T* node) {
    reset(node);
    return *this;
  }
  // Holds `node` (retained) instead; null holds nothing.
  void reset(T* node = nullptr) {
    NodeLinks::count((node != nullptr ? 1 : 0) - (_node != nullptr ? 1 : 0));
    _node.reset(node);
  }

  T* get() const { return _node.get(); }
  T* operator->() const { return _node.get(); }
  operator T*() const { return _node.get(); }  // NOLINT: read as the pointer it replaces

 private:
  RefPtr<T> _node;
};

}  // namespace gx
