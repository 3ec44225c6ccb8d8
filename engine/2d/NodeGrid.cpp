/*
 * Splits grid drawing into two phases: visit() records commands into the node's own render queue,
 * and the begin and end callbacks do the grid work later, when the renderer runs them. With no
 * active grid the same commands are still queued, but the callbacks do nothing and the target and
 * children draw plainly.
 */
#include "2d/NodeGrid.h"

#include <new>

#include "2d/Grid.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "renderer/Renderer.h"

namespace gx {

NodeGrid* NodeGrid::create() {
  return createFrom(new (std::nothrow) NodeGrid(), [&](NodeGrid* node) { return node->init(); });
}

// The grid goes before the target (the fields' reverse order).
NodeGrid::~NodeGrid() = default;

// A refused target leaves the previous one in place.
void NodeGrid::setTarget(Node* target) {
  // The target is drawn inside this grid's visit: one that leads back here never ends it.
  if (!canLink(target, "NodeGrid::setTarget: the target")) return;
  _gridTarget = target;
}

// The target is not a child, so a walk over children alone would miss it.
void NodeGrid::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  if (_gridTarget != nullptr) nodes.push_back(_gridTarget);
}

void NodeGrid::setGrid(GridBase* grid) {
  _nodeGrid = grid;
}

bool NodeGrid::isGridActive() const {
  return _nodeGrid != nullptr && _nodeGrid->isActive();
}

void NodeGrid::onGridBeginDraw() {
  if (isGridActive()) _nodeGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw() {
  if (isGridActive()) _nodeGrid->afterDraw(this);
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (!_visible) return;

  // Only the transform flag goes down; a content-size change does not reach the children.
  const bool dirty = (parentFlags & DIRTY_TRANSFORM) || _transformUpdated;
  // When nothing changed, the matrix kept from an earlier visit is reused and loaded below.
  if (dirty) Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
  _transformUpdated = false;
  const uint32_t flags = dirty ? DIRTY_TRANSFORM : 0;

  _groupCommand.init(_globalZOrder);
  renderer->addCommand(&_groupCommand);
  renderer->pushGroup(_groupCommand.getRenderQueueID());

  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);

  Director::Projection beforeProjectionType = Director::PROJECTION_3D;
  // Read once, so the restore after the children always matches the switch, even if the grid's
  // active state changes while they are visited.
  const bool switchedProjection = isGridActive();
  if (switchedProjection) {
    beforeProjectionType = _director->getProjection();
    _nodeGrid->set2DProjection();
  }

  _gridBeginCommand.init(_globalZOrder);
  // The lambda holds a bare this, so the node must outlive the queued command.
  _gridBeginCommand.func = [this] { onGridBeginDraw(); };
  renderer->addCommand(&_gridBeginCommand);

  // The target takes this node's matrix as its parent transform, whatever its own parent is.
  if (_gridTarget != nullptr) _gridTarget->visit(renderer, _modelViewTransform, flags);

  visitChildrenAndSelf(renderer, flags);

  if (switchedProjection) _director->setProjection(beforeProjectionType);

  _gridEndCommand.init(_globalZOrder);
  _gridEndCommand.func = [this] { onGridEndDraw(); };
  renderer->addCommand(&_gridEndCommand);

  renderer->popGroup();
  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

}  // namespace gx
