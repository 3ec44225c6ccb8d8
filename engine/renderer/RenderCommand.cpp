/*
 * Sets a reused command's order and placement; both branches write the 3D flag and depth, so no
 * earlier value survives.
 */
#include "renderer/RenderCommand.h"

#include "renderer/RenderContext.h"

namespace gx {

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
  _globalOrder = globalZOrder;
  if (flags & FLAGS_RENDER_AS_3D) {
    _is3D = true;
    _depth = RenderContext::get().getDepthInView(modelViewTransform);
  } else {
    _is3D = false;
    _depth = 0.0f;
  }
}

}  // namespace gx
