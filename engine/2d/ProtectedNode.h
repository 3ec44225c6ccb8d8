// A node with a second child list, the protected children, that the ordinary child
// operations never see. Widgets keep their internal renderers there (backgrounds, labels,
// scroll bars), so user code that adds, removes or enumerates children cannot disturb
// them. Protected children enter, leave and are cleaned up with the node, and always
// follow its colour and opacity.
#pragma once

#include "2d/Node.h"
#include "base/ListWalk.h"

namespace gx {

class ProtectedNode : public Node {
 public:
  static ProtectedNode* create();

  virtual void addProtectedChild(Node* child);
  virtual void addProtectedChild(Node* child, int localZOrder);
  virtual void addProtectedChild(Node* child, int localZOrder, int tag);
  virtual Node* getProtectedChildByTag(int tag);
  virtual void removeProtectedChild(Node* child, bool cleanup = true);
  virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
  virtual void removeAllProtectedChildren();
  virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
  virtual void reorderProtectedChild(Node* child, int localZOrder);
  virtual void sortAllProtectedChildren();

  const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  // The protected children.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;
  using Node::visit;
  void cleanup() override;
  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void onExit() override;
  void onExitTransitionDidStart() override;
  void updateDisplayedOpacity(uint8_t parentOpacity) override;
  void updateDisplayedColor(const Color3B& parentColor) override;
  // Public here: scripts switch the cascade off for the protected children too.
  void disableCascadeColor() override;
  void disableCascadeOpacity() override;

 protected:
  ProtectedNode() = default;
  ~ProtectedNode() override;

  // The middle of a visit, under the model-view transform the visit loaded: sorts both child
  // lists, visits the children, then the protected children, of negative local z-order,
  // draws this node, then visits the remaining protected children and children.
  void visitProtectedChildrenAndSelf(Renderer* renderer, uint32_t flags);
  // Visits the nodes `walk` reaches in `list`; with `behindOnly`, only up to the first whose
  // local z-order is not negative, which the walk leaves for its next turn.
  void visitChildren(ListWalk& walk, const Vector<Node*>& list, bool behindOnly, Renderer* renderer,
                     uint32_t flags);

  Vector<Node*> _protectedChildren;  // retained
  bool _reorderProtectedChildDirty = false;
};

}  // namespace gx
