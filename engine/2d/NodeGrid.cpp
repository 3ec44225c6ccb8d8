#include "2d/NodeGrid.h"

#include <new>

#include "2d/Grid.h"
#include "base/ConsoleLog.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "renderer/Renderer.h"

namespace gx {

NodeGrid* NodeGrid::create() {
  return createFrom(new (std::nothrow) NodeGrid(), [&](NodeGrid* node) { return node->init(); });
}

int NodeGrid::s_targetCount = 0;

// The grid goes before the target (the fields' reverse order).
NodeGrid::~NodeGrid() {
  if (_gridTarget != nullptr) --s_targetCount;
}

void NodeGrid::setTarget(Node* target) {
  // The target is drawn inside this grid's visit: one that leads back here never ends it.
  if (target != nullptr && target->wouldVisitAncestorOf(this)) {
    log("NodeGrid::setTarget: the target is this node, one of its ancestors or draws one");
    return;
  }
  if ((target != nullptr) != (_gridTarget != nullptr)) s_targetCount += target != nullptr ? 1 : -1;
  _gridTarget = target;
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
  if (dirty) Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
  _transformUpdated = false;
  const uint32_t flags = dirty ? DIRTY_TRANSFORM : 0;

  _groupCommand.init(_globalZOrder);
  renderer->addCommand(&_groupCommand);
  renderer->pushGroup(_groupCommand.getRenderQueueID());

  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);

  Director::Projection beforeProjectionType = Director::PROJECTION_3D;
  const bool switchedProjection = isGridActive();
  if (switchedProjection) {
    beforeProjectionType = _director->getProjection();
    _nodeGrid->set2DProjection();
  }

  _gridBeginCommand.init(_globalZOrder);
  _gridBeginCommand.func = [this] { onGridBeginDraw(); };
  renderer->addCommand(&_gridBeginCommand);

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
