// A node whose own draw handles its children (the armature, which draws its bones' displays,
// and the armature batch node, which groups its armatures): its visit loads the node's
// model-view, sorts the children and draws, and never visits the children itself.
#pragma once

#include "2d/Node.h"

namespace studio {

class ChildDrawingNode : public gx::Node {
 public:
  void visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags) override;
  using gx::Node::visit;
};

}  // namespace studio
