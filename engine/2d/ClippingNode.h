// A node that draws its children only inside (or, inverted, outside) the shape that a
// separate stencil node draws, using the stencil buffer. Each nesting level owns one stencil
// bit, so clipping nodes nest: children of an inner node draw only where every enclosing
// stencil drew. An alpha threshold below 1 makes only stencil pixels whose texture alpha is
// above it count. The stencil node is not a child: it is visited, entered and left by the
// clipping node itself.
#pragma once

#include <cstdint>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "2d/StencilLayer.h"
#include "base/RefPtr.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"

namespace gx {

class Renderer;

class ClippingNode : public Node {
 public:
  static ClippingNode* create();
  static ClippingNode* create(Node* stencil);

  ~ClippingNode() override;

  Node* getStencil() const { return _stencil; }
  // Refused, with a logged reason and the stencil before kept, when drawing the stencil would
  // come back to this node or one of its ancestors (this node, an ancestor, or a node that
  // draws one). A sibling, or any node outside the ancestors, may be the stencil. A node has
  // one render command for all its draws of a frame, so a stencil that is drawn elsewhere too
  // (as a node of the tree, such as that sibling, or as the stencil of another clipping node)
  // is drawn each time where its last visit of the frame put it: this node then clips to that
  // place, not to the stencil's place under this node.
  void setStencil(Node* stencil);

  // 1 (after init) means every drawn stencil pixel counts; below 1 the stencil is drawn with
  // an alpha test that discards pixels whose texture alpha is at most the threshold.
  float getAlphaThreshold() const { return _alphaThreshold; }
  void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }

  bool isInverted() const { return _inverted; }
  void setInverted(bool inverted) { _inverted = inverted; }

  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void onExit() override;
  void onExitTransitionDidStart() override;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  bool init() override;
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  // True when there is something to clip: at least one child.
  virtual bool hasContent() const;
  virtual bool init(Node* stencil);

  // The nesting level whose commands are running: -1 outside every clipping node.
  static int getCurrentStencilLayer();

 protected:
  ClippingNode();

  void onBeforeVisit();
  void onAfterDrawStencil();
  void onAfterVisit();
  void applyAlphaTestProgram();

  NodeLink<Node> _stencil{this};  // never a child
  float _alphaThreshold = 0.0f;
  bool _inverted = false;

  StencilLayer _stencilLayer{"ClippingNode"};  // this node's level, while its commands run

  GroupCommand _groupCommand;
  CustomCommand _beforeVisitCmd;
  CustomCommand _afterDrawStencilCmd;
  CustomCommand _afterVisitCmd;
};

}  // namespace gx
