/*
 * Clips a subtree with the GL scissor test by queuing one command before and one after the normal
 * node visit. The rectangle is worked out only when the first command runs, so it uses the
 * transform and region of that moment. That command saves the scissor state it finds in
 * _savedScissor and the second puts it back, which is what lets these nodes nest.
 */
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

// A turned node gets the upright box around its region: a 100 x 100 square turned by 45 degrees
// yields a box of about 141 x 141.
Rect ClippingRectangleNode::getClippingRegionInWorld() const {
  const Mat4 toWorld = getNodeToWorldTransform();
  const Rect& r = _clippingRegion;
  const Vec3 corners[4] = {Vec3(r.getMinX(), r.getMinY(), 0.0f), Vec3(r.getMaxX(), r.getMinY(), 0.0f),
                           Vec3(r.getMinX(), r.getMaxY(), 0.0f), Vec3(r.getMaxX(), r.getMaxY(), 0.0f)};
  Vec3 world;
  toWorld.transformPoint(corners[0], &world);
  // Starts from the first corner, not from zero, which would stretch the box to the world origin.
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

  // Carries the same global z order as the first command, so the pair encloses children drawn at
  // that order.
  _afterVisitCmdScissor.init(_globalZOrder);
  _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
  renderer->addCommand(&_afterVisitCmdScissor);
}

void ClippingRectangleNode::onBeforeVisitScissor() {
  if (!_clippingEnabled) return;
  GLView* view = _director->getOpenGLView();
  if (view == nullptr) return;

  _savedScissor = GL::scissorState();
  GL::ScissorState clip{true, view->scissorBoxOfRect(getClippingRegionInWorld())};
  if (_savedScissor.enabled) {
    // Inside an enclosing scissor: clip to both rectangles (in pixels, as GL has them).
    const auto& outer = _savedScissor.box;
    auto& box = clip.box;
    const GLint x0 = std::max(box[0], outer[0]);
    const GLint y0 = std::max(box[1], outer[1]);
    const GLint x1 = std::min(box[0] + box[2], outer[0] + outer[2]);
    const GLint y1 = std::min(box[1] + box[3], outer[1] + outer[3]);
    // Boxes hold x, y, width and height. An inner {50, 50, 100, 100} in an outer {0, 0, 120, 80}
    // gives {50, 50, 70, 30}. Boxes that do not meet get size 0, which hides everything; GL
    // rejects a negative size.
    box = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }
  GL::setScissorState(clip);
}

void ClippingRectangleNode::onAfterVisitScissor() {
  // Mirrors the tests in onBeforeVisitScissor: where that saved nothing, _savedScissor could hold
  // a state from an earlier frame.
  if (!_clippingEnabled || _director->getOpenGLView() == nullptr) return;
  GL::setScissorState(_savedScissor);
}

}  // namespace gx
