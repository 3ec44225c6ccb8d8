/*
 * Swaps the usual visit for one draw call, made while this node's model-view is on the director's
 * stack; a hidden node returns before the push, so pushes and pops stay paired.
 */
#include "editor-support/studio/armature/ChildDrawingNode.h"

#include "base/Director.h"

namespace studio {

void ChildDrawingNode::visit(gx::Renderer* renderer, const gx::Mat4& parentTransform, uint32_t parentFlags) {
  if (!_visible || !isVisitableByVisitingCamera()) return;
  const uint32_t flags = processParentFlags(parentTransform, parentFlags);
  _director->pushMatrix(gx::MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(gx::MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);
  sortAllChildren();
  draw(renderer, _modelViewTransform, flags);
  _director->popMatrix(gx::MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

}  // namespace studio
