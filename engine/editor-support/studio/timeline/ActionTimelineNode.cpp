#include "editor-support/studio/timeline/ActionTimelineNode.h"

namespace studio {
namespace timeline {

ActionTimelineNode* ActionTimelineNode::create(gx::Node* root, ActionTimeline* action) {
  auto* node = new ActionTimelineNode();
  if (!node->init(root, action)) {
    delete node;
    return nullptr;
  }
  node->autorelease();
  return node;
}

bool ActionTimelineNode::init(gx::Node* root, ActionTimeline* action) {
  // A root that is this node or one of its ancestors (an init called again on a node in a
  // tree) would be taken from its place and then refused as a child, and hold this node in a
  // circle of references: refused first, with nothing changed.
  if (!canLink(root, "ActionTimelineNode::init: the root")) return false;
  if (!gx::Node::init()) return false;
  _root = root;
  _action = action;
  if (root != nullptr) {
    // Held through the move: the old parent may hold the only other reference.
    gx::RefPtr<gx::Node> keep(root);
    root->removeFromParent();
    addChild(root);
  }
  return true;
}

void ActionTimelineNode::setRoot(gx::Node* root) {
  if (root == _root || !canLink(root, "ActionTimelineNode::setRoot: the root")) return;
  _root = root;
}

void ActionTimelineNode::appendLinkedNodes(std::vector<const gx::Node*>& nodes) const {
  if (_root != nullptr) nodes.push_back(_root);
}

}  // namespace timeline
}  // namespace studio
