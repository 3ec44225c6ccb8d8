// A plain node that packages a loaded tree with its timeline action, so that scripts can pass
// both around as one node: it adopts the tree's root as its child and remembers the action.
// It does not run the action; whoever holds it runs the action on the root for playback.
#pragma once

#include <vector>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "base/RefPtr.h"
#include "editor-support/studio/timeline/ActionTimeline.h"

namespace studio {
namespace timeline {

class ActionTimelineNode : public gx::Node {
 public:
  static ActionTimelineNode* create(gx::Node* root, ActionTimeline* action);

  ActionTimelineNode() = default;
  ~ActionTimelineNode() override = default;

  bool init() override { return gx::Node::init(); }
  // Stores both; a root is taken from its parent and becomes this node's child. A root that
  // is this node or one of its ancestors, or leads back to one, is refused: false, logged,
  // nothing changed.
  virtual bool init(gx::Node* root, ActionTimeline* action);

  // Stores the root without re-parenting it; one that is this node or one of its ancestors, or
  // leads back to one, is refused, logged, the root before kept.
  virtual void setRoot(gx::Node* root);
  virtual gx::Node* getRoot() const { return _root.get(); }
  virtual void setActionTimeline(ActionTimeline* action) { _action = action; }
  virtual ActionTimeline* getActionTimeline() const { return _action.get(); }
  // The root: a link (see NodeLink.h), so that this node cannot go under it.
  void appendLinkedNodes(std::vector<const gx::Node*>& nodes) const override;

 protected:
  gx::NodeLink<gx::Node> _root{this};    // the tree's root, retained
  gx::RefPtr<ActionTimeline> _action;    // the tree's action, retained
};

}  // namespace timeline
}  // namespace studio
