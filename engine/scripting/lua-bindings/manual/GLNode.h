// A node whose drawing is a Lua function. Every visit queues one custom command; when the
// renderer reaches it, the node's draw function (kept by the script handler manager under
// GL_NODE_DRAW_CALLBACK) runs with the node's model-view transform as a table of 16 numbers
// and the visit flags, so a script can issue its own GL calls ("gl", "cc.DrawPrimitives")
// at the node's place in the frame. The node itself changes no GL state around the call.
#pragma once

#include <cstdint>

#include "2d/Node.h"
#include "math/Mat4.h"
#include "renderer/CustomCommand.h"

namespace gx {

class Renderer;

class GLNode : public Node {
 public:
  GLNode();
  ~GLNode() override = default;

  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  // The command's body: calls the draw function, when the node has one.
  void onDraw(const Mat4& transform, uint32_t flags);

 protected:
  CustomCommand _renderCmd;  // queued by every visit, owned for the node's life
  // The transform and flags of the last visit, copied when the command is queued so that a
  // later change of the node does not reach this frame's call.
  Mat4 _drawTransform;
  uint32_t _drawFlags = 0;
};

}  // namespace gx
