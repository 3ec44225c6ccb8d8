/*
 * Works out where each child goes from the sum of the node's and its ancestors' positions, and
 * moves the children when that sum changes. Each child has a PointObject in _parallaxArray as well
 * as its place in the node tree, and the two must change together: adding appends the point before
 * the tree takes the child, and removing drops the point first. visit compares the sum with
 * _lastPosition and rewrites the positions before the ordinary visit draws them.
 */
#include "2d/ParallaxNode.h"

#include <new>

#include "base/Console.h"

namespace gx {

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset) {
  auto* point = new (std::nothrow) PointObject(ratio, offset);
  if (point != nullptr) point->autorelease();
  return point;
}

ParallaxNode* ParallaxNode::create() {
  auto* node = new (std::nothrow) ParallaxNode();
  if (node == nullptr) return nullptr;
  if (node->_parallaxArray == nullptr) {
    delete node;
    return nullptr;
  }
  node->autorelease();
  return node;
}

// The last position starts away from any likely one, so the first visit places the children.
ParallaxNode::ParallaxNode() : _lastPosition(-100.0f, -100.0f), _parallaxArray(ccArrayNew(5)) {}

ParallaxNode::~ParallaxNode() {
  ccArrayFree(_parallaxArray);
}

// Cancels the summed movement, then gives back the ratio's share. With a sum of 100, a ratio of
// 0.5 and an offset of 20, x is -100 + 50 + 20 = -30, which shows at 100 - 30 = 70.
Vec2 ParallaxNode::childPosition(const Vec2& summedPosition, const PointObject* point) {
  const Vec2& ratio = point->getRatio();
  const Vec2& offset = point->getOffset();
  return Vec2(-summedPosition.x + summedPosition.x * ratio.x + offset.x,
              -summedPosition.y + summedPosition.y * ratio.y + offset.y);
}

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset) {
  // A refused child must not stay in the array: the array does not keep it alive.
  if (!canAddChild(child, "ParallaxNode::addChild")) return;
  PointObject* point = PointObject::create(ratio, offset);
  if (point == nullptr) return;
  point->setChild(child);
  ccArrayAppendObjectWithResize(_parallaxArray, point);

  const Vec2 position = childPosition(absolutePosition(), point);
  child->setPosition(position.x, position.y);
  Node::addChild(child, z, child->getName());
}

void ParallaxNode::addChild(Node*, int, int) {
  log("ParallaxNode::addChild: use the form with a ratio and an offset");
}

void ParallaxNode::addChild(Node*, int, const std::string&) {
  log("ParallaxNode::addChild: use the form with a ratio and an offset");
}

// The point goes first because it holds the child without retaining it, and Node::removeChild may
// free the child.
void ParallaxNode::removeChild(Node* child, bool cleanup) {
  for (ssize_t i = 0; i < _parallaxArray->count; ++i) {
    auto* point = static_cast<PointObject*>(_parallaxArray->items[i]);
    if (point->getChild() == child) {
      ccArrayRemoveObjectAtIndex(_parallaxArray, i, true);
      break;
    }
  }
  Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
  ccArrayRemoveAllObjects(_parallaxArray);
  Node::removeAllChildrenWithCleanup(cleanup);
}

Vec2 ParallaxNode::absolutePosition() const {
  Vec2 position = _position;
  for (const Node* node = _parent; node != nullptr; node = node->getParent()) position += node->getPosition();
  return position;
}

// A ratio or offset changed on a PointObject shows only at the next visit whose sum differs from
// the last one.
void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  const Vec2 position = absolutePosition();
  if (!position.equals(_lastPosition)) {
    for (ssize_t i = 0; i < _parallaxArray->count; ++i) {
      auto* point = static_cast<PointObject*>(_parallaxArray->items[i]);
      const Vec2 childAt = childPosition(position, point);
      point->getChild()->setPosition(childAt.x, childAt.y);
    }
    _lastPosition = position;
  }
  Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace gx
