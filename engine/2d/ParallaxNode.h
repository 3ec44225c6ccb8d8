// A parallax node scrolls its children at different speeds. Each child is added with a
// ratio by which it follows the movement of the node (and of the node's ancestors) and an
// offset; before every visit in which that summed movement changed, the node places each
// child so that a child of ratio 1 moves with the node, one of ratio 0 stays fixed on the
// screen and ratios in between lag behind. Children can only be added with a ratio.
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/Array.h"
#include "base/Ref.h"
#include "math/Vec2.h"

namespace gx {

// The ratio and offset of one parallax child.
class PointObject : public Ref {
 public:
  static PointObject* create(const Vec2& ratio, const Vec2& offset);

  const Vec2& getRatio() const { return _ratio; }
  void setRatio(const Vec2& ratio) { _ratio = ratio; }
  const Vec2& getOffset() const { return _offset; }
  void setOffset(const Vec2& offset) { _offset = offset; }
  Node* getChild() const { return _child; }
  void setChild(Node* child) { _child = child; }

 private:
  PointObject(const Vec2& ratio, const Vec2& offset) : _ratio(ratio), _offset(offset) {}

  Vec2 _ratio;             // share of the summed movement the child follows
  Vec2 _offset;            // position of the child when the node sits at the origin
  Node* _child = nullptr;  // not retained: the node tree owns the child
};

class ParallaxNode : public Node {
 public:
  static ParallaxNode* create();

  // Adds the child with its ratio and offset and places it at once.
  void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);
  // Ordinary adds are refused (logged): a parallax child needs a ratio and an offset.
  using Node::addChild;
  void addChild(Node* child, int zOrder, int tag) override;
  void addChild(Node* child, int zOrder, const std::string& name) override;
  void removeChild(Node* child, bool cleanup) override;
  void removeAllChildrenWithCleanup(bool cleanup) override;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

  ccArray* getParallaxArray() { return _parallaxArray; }
  const ccArray* getParallaxArray() const { return _parallaxArray; }

 protected:
  ParallaxNode();
  ~ParallaxNode() override;

  // The node's position plus every ancestor's, without scale, rotation or anchor.
  Vec2 absolutePosition() const;
  // Where a child with this ratio and offset goes for the summed position.
  static Vec2 childPosition(const Vec2& summedPosition, const PointObject* point);

  Vec2 _lastPosition;                 // summed position at the last placement
  ccArray* _parallaxArray = nullptr;  // owned; one retained PointObject per child, in adding order

 private:
  ParallaxNode(const ParallaxNode&) = delete;
  ParallaxNode& operator=(const ParallaxNode&) = delete;
};

}  // namespace gx
