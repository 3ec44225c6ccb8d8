#include "2d/ClippingRectangleNode.h"

#include <algorithm>
#include <new>

#include "base/Director.h"
#include "base/RefPtr.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

namespace gx {

ClippingRectangleNode* ClippingRectangleNode::create() {
  return createFrom(new (std::nothrow) ClippingRectangleNode(),
                    [&](ClippingRectangleNode* node) { return node->init(); });
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
  ClippingRectangleNode* node = create();
  if (node != nullptr) node->setClippingRegion(clippingRegion);
  return node;
}

Rect ClippingRectangleNode::getClippingRegionInWorld() const {
  const Mat4 toWorld = getNodeToWorldTransform();
  const Rect& r = _clippingRegion;
  const Vec3 corners[4] = {Vec3(r.getMinX(), r.getMinY(), 0.0f), Vec3(r.getMaxX(), r.getMinY(), 0.0f),
                           Vec3(r.getMinX(), r.getMaxY(), 0.0f), Vec3(r.getMaxX(), r.getMaxY(), 0.0f)};
  Vec3 world;
  toWorld.transformPoint(corners[0], &world);
  float minX = world.x, maxX = world.x, minY = world.y, maxY = world.y;
  for (int i = 1; i < 4; ++i) {
    toWorld.transformPoint(corners[i], &world);
    minX = std::min(minX, world.x);
    maxX = std::max(maxX, world.x);
    minY = std::min(minY, world.y);
    maxY = std::max(maxY, world.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  _beforeVisitCmdScissor.init(_globalZOrder);
  _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
  renderer->addCommand(&_beforeVisitCmdScissor);

  Node::visit(renderer, parentTransform, parentFlags);

  _afterVisitCmdScissor.init(_globalZOrder);
  _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
  renderer->addCommand(&_afterVisitCmdScissor);
}

void ClippingRectangleNode::onBeforeVisitScissor() {
  if (!_clippingEnabled) return;
  GLView* view = _director->getOpenGLView();
  if (view == nullptr) return;

  _savedScissorEnabled = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, _savedScissorBox);

  glEnable(GL_SCISSOR_TEST);
  const Rect region = getClippingRegionInWorld();
  view->setScissorInPoints(region.origin.x, region.origin.y, region.size.width, region.size.height);

  if (_savedScissorEnabled) {
    // Inside an enclosing scissor: clip to both rectangles (in pixels, as GL has them).
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    const GLint x0 = std::max(box[0], _savedScissorBox[0]);
    const GLint y0 = std::max(box[1], _savedScissorBox[1]);
    const GLint x1 = std::min(box[0] + box[2], _savedScissorBox[0] + _savedScissorBox[2]);
    const GLint y1 = std::min(box[1] + box[3], _savedScissorBox[1] + _savedScissorBox[3]);
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
  }
}

void ClippingRectangleNode::onAfterVisitScissor() {
  if (!_clippingEnabled || _director->getOpenGLView() == nullptr) return;
  if (_savedScissorEnabled) {
    glScissor(_savedScissorBox[0], _savedScissorBox[1], _savedScissorBox[2], _savedScissorBox[3]);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

}  // namespace gx
