#include "renderer/RenderCommand.h"

#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"

namespace gx {

RenderCommand::~RenderCommand() {
  leaveQueues();
}

void RenderCommand::leaveQueues() {
  // Only a command queued for a frame still to be drawn looks further. A frame in which no
  // queued command dies pays only the stamp that Renderer::addCommand writes.
  if (_queued.frame == 0) return;
  Renderer::takeOutDeadCommand(this, _queued.frame);
  _queued.frame = 0;
}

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
