// A node that another node keeps besides its child lists: one it draws, updates or tells of
// entering and leaving the scene without holding it as its child (a clipping node's stencil, a
// grid's target, a transition's scenes, a render texture's sprite, a nine-slice sprite's image, a
// bone's displays, child armature and child bones, a toggle's sub-items, a multiplexer's layers),
// and a part it holds by reference though the part is its child too (a widget's renderers, a
// menu item's label and images, a scroll view's container, a control's sprites and titles, an
// armature's bones, a scene's default camera, a render component's node): a script can take such
// a part out of the tree and the holder keeps it. Such a link can lead back to the node that
// follows it, which the tree alone cannot, so the setter asks Node::canLink first and adding a
// child (or naming a parent) searches what the node keeps for the new parent or one of its
// ancestors. Every reference a node keeps to another node is one of these, listed by
// appendLinkedNodes (a component's by Component::appendLinkedNodes, for its owner), or its
// header says why it cannot lead back. The one other is a user object (Node::setUserObject),
// the script's own reference, which it sets and clears itself. What holds:
// - Every link is counted on the node that holds it and on each of that node's ancestors
//   (Node::getLinksBelow): a node's count is the links held by it and by the nodes under it
//   (its children, protected children and the nodes that named it their parent by hand).
//   NodeLink and NodeLinkList keep the count as they change; the tree moves it with the node.
//   A node whose list of kept nodes has a type that scripts or callers see (a bone's displays,
//   whose entries may change what they hold without the bone hearing of it, an armature's bones,
//   a list view's items, a page view's pages, a table view's cells, a control button's per-state
//   titles and backgrounds) counts one standing link for that list, from its constructor on.
// - The search starts from the node to place and descends only into nodes whose count is not
//   zero. Each node it reaches other than as the listed child of the node before (a linked
//   node, a bone's child bone) is compared with the new parent and its ancestors; a node
//   reached as a child need not be, since the node it came from is then among its ancestors.
// So a subtree with no link in it is placed at the cost of the walk up the new parent's
// ancestors, whatever links live elsewhere, and one with links costs the branches that lead to
// them and what they draw.
//
// NodeLinks::liveCount is a count for tests; the engine reads only the counts on the nodes. It
// is the number of links (NodeLink entries, alone or in a NodeLinkList) that hold a node now,
// in the whole process, so a test reads it as a difference from before what it checks. It is
// exact by construction: its only writer is NodeLinks::count, which NodeLink::reset alone calls,
// with exactly the change in whether its own entry holds a node; every change of what an entry
// holds goes through reset (assignment, a list's erase, release and clear, the destructor), and
// a moved entry keeps its node and the count. A display entry's link, which counts on no node,
// is in it; a standing count for a list (see above) is not a link and is not.
//
// Held like a RefPtr (retained before the old node is released). Main thread only, as nodes
// are.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace gx {

class Node;

class NodeLinks {
 public:
  // The links holding a node now, in the whole process: for tests (see above).
  static int liveCount() { return s_liveCount; }
  // `delta` links more (fewer, when negative) held by `holder`, counted on it and its
  // ancestors; a null holder (a bone's display entry, which knows no bone) counts only here.
  static void count(Node* holder, int delta);

 private:
  static int s_liveCount;
};

template <class T>
class NodeLink {
 public:
  // `holder` is the node that draws what the link holds: the node whose field this is.
  explicit NodeLink(Node* holder) : _holder(holder) {}
  NodeLink(const NodeLink&) = delete;
  NodeLink& operator=(const NodeLink&) = delete;
  // Within one holder's list only: the link moves, the count stays.
  NodeLink(NodeLink&& other) noexcept : _holder(other._holder), _node(std::exchange(other._node, nullptr)) {}
  NodeLink& operator=(NodeLink&& other) noexcept {
    if (this != &other) {
      reset();
      _node = std::exchange(other._node, nullptr);
    }
    return *this;
  }
  ~NodeLink() { reset(); }

  NodeLink& operator=(T* node) {
    reset(node);
    return *this;
  }
  // Holds `node` (retained) instead, releasing the old one after; null holds nothing.
  void reset(T* node = nullptr) {
    NodeLinks::count(_holder, (node != nullptr ? 1 : 0) - (_node != nullptr ? 1 : 0));
    if (node != nullptr) node->retain();
    T* old = std::exchange(_node, node);
    if (old != nullptr) old->release();
  }

  T* get() const { return _node; }
  T* operator->() const { return _node; }
  operator T*() const { return _node; }  // NOLINT: read as the pointer it replaces

 private:
  Node* _holder;       // not retained: the link is its field
  T* _node = nullptr;  // retained; by hand rather than by a RefPtr, so that a header can hold
                       // a link to a class it only declares
};

// The list form of NodeLink, for a node that holds many: each entry is one link, so the count
// is the list's and cannot drift from it. An entry may be emptied in place (a released slot).
template <class T>
class NodeLinkList {
 public:
  explicit NodeLinkList(Node* holder) : _holder(holder) {}
  NodeLinkList(const NodeLinkList&) = delete;
  NodeLinkList& operator=(const NodeLinkList&) = delete;

  // Appends `node` (retained); null is ignored.
  void pushBack(T* node) {
    if (node == nullptr) return;
    _links.emplace_back(_holder);
    _links.back() = node;
  }
  // Holds `nodes` instead of the list before.
  template <class List>
  void assign(const List& nodes) {
    std::vector<NodeLink<T>> links;
    links.reserve(nodes.size());
    for (T* node : nodes) {
      links.emplace_back(_holder);
      links.back() = node;
    }
    _links.swap(links);  // the old entries go with `links`, after the new ones are held
  }
  // Takes the first entry holding `node` out of the list; false when none does.
  bool erase(const T* node) {
    for (auto entry = _links.begin(); entry != _links.end(); ++entry) {
      if (entry->get() == node) {
        _links.erase(entry);
        return true;
      }
    }
    return false;
  }
  // Empties entry `index`, which stays in the list, null.
  void release(size_t index) { _links.at(index).reset(); }
  void clear() { _links.clear(); }
  void reserve(size_t size) { _links.reserve(size); }

  size_t size() const { return _links.size(); }
  bool empty() const { return _links.empty(); }
  // The node of entry `index` (null for a released slot).
  T* at(size_t index) const { return _links.at(index).get(); }
  bool contains(const T* node) const {
    for (const NodeLink<T>& link : _links) {
      if (link.get() == node) return true;
    }
    return false;
  }
  // The nodes, in order, a released slot as null.
  std::vector<T*> nodes() const {
    std::vector<T*> list;
    list.reserve(_links.size());
    for (const NodeLink<T>& link : _links) list.push_back(link.get());
    return list;
  }
  // Appends the nodes held (released slots skipped) to a search's list.
  void appendTo(std::vector<const Node*>& list) const {
    for (const NodeLink<T>& link : _links) {
      if (link.get() != nullptr) list.push_back(link.get());
    }
  }

 private:
  Node* _holder;  // not retained: the list is its field
  std::vector<NodeLink<T>> _links;
};

// Appends the nodes of `links` that are set, for an appendLinkedNodes that lists its fields.
inline void appendLinks(std::vector<const Node*>& nodes, std::initializer_list<const Node*> links) {
  for (const Node* node : links) {
    if (node != nullptr) nodes.push_back(node);
  }
}

// Holds `node` in `holder`'s `link` unless `holder` may not keep it (Node::canLink: it is the
// holder or one of its ancestors, or leads back to one; logged as `what`); true when held.
template <class Holder, class T>
bool linkIfAllowed(const Holder& holder, NodeLink<T>& link, T* node, const char* what) {
  if (node == link.get()) return true;
  if (!holder.canLink(node, what)) return false;
  link = node;
  return true;
}

}  // namespace gx
