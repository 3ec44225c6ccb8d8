/*
 * Runs a second child list beside the ordinary one through a node's whole life. An addition adopts
 * the child into that list, and enter, exit, cleanup, colour and opacity calls go to Node first
 * and then on to the list. Additions and reorders only raise a dirty flag; the next visit sorts,
 * unless the list is being walked at that moment. A visit loads this node's model-view matrix,
 * then draws both lists around the node itself, negative z-orders before it and the others after
 * it.
 */
#include "2d/ProtectedNode.h"

#include <algorithm>
#include <new>

#include "base/Console.h"
#include "base/Director.h"
#include "base/ListWalk.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"

namespace gx {

ProtectedNode* ProtectedNode::create() {
  return createFrom(new (std::nothrow) ProtectedNode(), [&](ProtectedNode* node) { return node->init(); });
}

ProtectedNode::~ProtectedNode() {
  // Done while the list still holds its nodes: a child retained elsewhere outlives the clear()
  // that follows.
  forgetChildren(_protectedChildren);
  _protectedChildren.clear();
}

void ProtectedNode::addProtectedChild(Node* child) {
  addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
  addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int zOrder, int tag) {
  // Tested before anything changes, so a refused child leaves the list, the flag and the arrival
  // counter as they were.
  if (!canAddChild(child, "ProtectedNode::addProtectedChild")) return;
  if (_protectedChildren.empty()) _protectedChildren.reserve(4);
  _reorderProtectedChildDirty = true;
  _protectedChildren.pushBack(child);
  child->setLocalZOrder(zOrder);  // no parent yet: only the dispatcher hears of it
  child->setTag(tag);
  adopt(child, this);
  // The counter only grows, so this child counts as the latest arrival; reorderProtectedChild
  // draws a number from it too.
  child->setOrderOfArrival(s_globalOrderOfArrival++);
  // Comes last, when the child already has its parent, its place in the list and its order.
  enterAddedChild(child);
}

void ProtectedNode::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  nodes.insert(nodes.end(), _protectedChildren.begin(), _protectedChildren.end());
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
  // With duplicate tags the first in list order wins, and a sort can change which one that is.
  for (Node* child : _protectedChildren) {
    if (child != nullptr && child->getTag() == tag) return child;
  }
  return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
  if (_protectedChildren.empty()) return;
  const ssize_t index = _protectedChildren.getIndex(child);
  // A node that is not in this list, an ordinary child for instance, is left alone.
  if (index == -1) return;
  takeOutOf(_protectedChildren, index, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
  // Removes one match at most; further children with the same tag stay.
  if (Node* child = getProtectedChildByTag(tag)) removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren() {
  removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
  releaseAllChildren(_protectedChildren, cleanup);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
  if (child == nullptr) return;
  // Nothing moves yet: several reorders before a visit cost one sort.
  _reorderProtectedChildDirty = true;
  child->setOrderOfArrival(s_globalOrderOfArrival++);
  child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
  // A walk of the list keeps its place by index: the sort waits until no walk is left.
  if (!_reorderProtectedChildDirty || ListWalk::isWalked(&_protectedChildren)) return;
  std::sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
  // Cleared only after a real sort, so one put off by a walk is made up for at a later call.
  _reorderProtectedChildDirty = false;
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  // Unlike a plain node, a node the camera does not see hides its whole subtree.
  if (!_visible || !isVisitableByVisitingCamera()) return;

  const uint32_t flags = processParentFlags(parentTransform, parentFlags);
  // The push keeps the parent's matrix for the siblings visited later; the pop at the end brings
  // it back.
  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);

  visitProtectedChildrenAndSelf(renderer, flags);

  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

void ProtectedNode::onEnter() {
  if (_scriptType == kScriptTypeJavascript &&
      ScriptEngineManager::sendNodeEventToJSExtended(this, NODE_ACTION_ENTER)) {
    // When the script takes the event, neither Node::onEnter nor the protected children are
    // entered from here.
    return;
  }
  Node::onEnter();
  enterEach(_protectedChildren);
}

void ProtectedNode::onEnterTransitionDidFinish() {
  Node::onEnterTransitionDidFinish();
  callEach(_protectedChildren, &Node::onEnterTransitionDidFinish);
}

void ProtectedNode::onExitTransitionDidStart() {
  Node::onExitTransitionDidStart();
  callEach(_protectedChildren, &Node::onExitTransitionDidStart, true);
}

void ProtectedNode::onExit() {
  Node::onExit();
  callEach(_protectedChildren, &Node::onExit, true);
}

void ProtectedNode::cleanup() {
  Node::cleanup();
  cleanEach(_protectedChildren);
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
  // Goes first because the loop hands on the _displayedOpacity this call works out.
  Node::updateDisplayedOpacity(parentOpacity);
  // Protected children always follow, whether or not the opacity cascades.
  for (Node* child : _protectedChildren) child->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
  Node::updateDisplayedColor(parentColor);
  // Protected children always follow, whether or not the colour cascades.
  for (Node* child : _protectedChildren) child->updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeColor() {
  Node::disableCascadeColor();
  // White as the parent colour leaves each child with its own colour, untinted.
  for (Node* child : _protectedChildren) child->updateDisplayedColor(Color3B::WHITE);
}

void ProtectedNode::disableCascadeOpacity() {
  Node::disableCascadeOpacity();
  for (Node* child : _protectedChildren) child->updateDisplayedOpacity(255);
}

void ProtectedNode::visitProtectedChildrenAndSelf(Renderer* renderer, uint32_t flags) {
  // Both sorts come before the walks open, since a list being walked is not sorted.
  sortAllChildren();
  sortAllProtectedChildren();

  // A drawing callback may change either list: both walks keep their places.
  ListWalk childWalk(&_children, _children.size());
  ListWalk protectedWalk(&_protectedChildren, _protectedChildren.size());
  // The same walk objects serve before and after the draw, so the later calls resume where these
  // stop. With children at -1 and 2 and protected children at -3 and 0, the order is child -1,
  // protected -3, this node, protected 0, child 2.
  visitChildren(childWalk, _children, true, renderer, flags);
  visitChildren(protectedWalk, _protectedChildren, true, renderer, flags);

  draw(renderer, _modelViewTransform, flags);

  visitChildren(protectedWalk, _protectedChildren, false, renderer, flags);
  visitChildren(childWalk, _children, false, renderer, flags);
}

void ProtectedNode::visitChildren(ListWalk& walk, const Vector<Node*>& list, bool behindOnly, Renderer* renderer,
                                  uint32_t flags) {
  for (Node* child; (child = walk.next(list)) != nullptr;) {
    // Relies on the sort: the first z-order of 0 or more means no negative one follows.
    if (behindOnly && child->getLocalZOrder() >= 0) {
      walk.stepBack();  // left for the visits after this node's draw
      return;
    }
    child->visit(renderer, _modelViewTransform, flags);
  }
}

}  // namespace gx
