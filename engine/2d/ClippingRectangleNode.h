// A node that draws its children only inside an axis-aligned rectangle, with the GL scissor
// test. The region is given in the node's own coordinates and mapped to the window when the
// frame is drawn. Inside another clipping rectangle node the region is cut to the outer one,
// and the outer scissor rectangle is back in force for the outer node's remaining children.
#pragma once

#include <cstdint>

#include "2d/Node.h"
#include "math/Geometry.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"

namespace gx {

class Renderer;

class ClippingRectangleNode : public Node {
 public:
  static ClippingRectangleNode* create();
  static ClippingRectangleNode* create(const Rect& clippingRegion);

  const Rect& getClippingRegion() const { return _clippingRegion; }
  void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
  bool isClippingEnabled() const { return _clippingEnabled; }
  void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

  // The region mapped to window points: the bounding box of its corners in world space.
  Rect getClippingRegionInWorld() const;

 protected:
  ClippingRectangleNode() = default;
  ~ClippingRectangleNode() override = default;

  void onBeforeVisitScissor();
  void onAfterVisitScissor();

  Rect _clippingRegion;          // in the node's own coordinates
  bool _clippingEnabled = true;  // off: the two commands change nothing

  GL::ScissorState _savedScissor;  // found by the before command, put back by the after command

  CustomCommand _beforeVisitCmdScissor;
  CustomCommand _afterVisitCmdScissor;
};

}  // namespace gx
