// A container node through which grid effects distort what it draws. While its grid is
// active, everything the node draws in a frame (an optional target node, then its children)
// is rendered into the grid's off-screen texture, and the grid then draws that texture as a
// deformed mesh. The node only brackets its drawing with two commands inside a render queue
// of its own and switches the director's projection during the visit; the capture and the
// mesh belong to the grid.
#pragma once

#include <cstdint>

#include "2d/Grid.h"
#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "base/RefPtr.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"

namespace gx {

class GridBase;
class Renderer;

class NodeGrid : public Node {
 public:
  static NodeGrid* create();

  ~NodeGrid() override;

  // A node drawn inside the grid before the children; not a child. Retained; null clears.
  // Refused, with a logged reason, when drawing it would come back to this grid or one of its
  // ancestors (the grid itself, an ancestor, or a node that draws one).
  void setTarget(Node* target);
  Node* getTarget() const { return _gridTarget; }
  // Retained; null clears.
  void setGrid(GridBase* grid);
  GridBase* getGrid() const { return _nodeGrid; }

  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  // The commands' work: grab before the target and children draw, blit after them. Both do
  // nothing unless the grid is set and active when they run.
  void onGridBeginDraw();
  void onGridEndDraw();

 protected:
  NodeGrid() = default;

  bool isGridActive() const;

  NodeLink<Node> _gridTarget{this};
  RefPtr<GridBase> _nodeGrid;
  GroupCommand _groupCommand;
  CustomCommand _gridBeginCommand;
  CustomCommand _gridEndCommand;
};

}  // namespace gx
