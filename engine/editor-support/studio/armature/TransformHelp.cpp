/*
 * Converts poses to matrices and back, and does the field-wise arithmetic that tweening needs.
 * linearPart and poseFromAxes hold the shared mathematics, and the public overloads differ only in
 * how the matrix is stored. transformFromParent chains both directions: pose to matrix,
 * multiplication by the parent's inverse, then matrix to pose. Nothing is kept between calls.
 */
#include "editor-support/studio/armature/TransformHelp.h"

#include <cmath>

#include "2d/Sprite.h"
#include "editor-support/studio/armature/ArmatureData.h"

namespace studio {

namespace {

constexpr float kHalfPi = 1.5707964f;

// The pose's linear part; both branches give the same matrix, the first with two trigonometric
// calls fewer.
void linearPart(const BaseData& node, float& a, float& b, float& c, float& d) {
  // An exact comparison is enough here: a pair that misses it by rounding merely takes the general
  // branch.
  if (node.skewX == -node.skewY) {
    const double sine = std::sin(static_cast<double>(node.skewX));
    const double cosine = std::cos(static_cast<double>(node.skewX));
    a = static_cast<float>(node.scaleX * cosine);
    b = static_cast<float>(-node.scaleX * sine);
    c = static_cast<float>(node.scaleY * sine);
    d = static_cast<float>(node.scaleY * cosine);
  } else {
    a = node.scaleX * std::cos(node.skewY);
    b = node.scaleX * std::sin(node.skewY);
    c = node.scaleY * std::sin(node.skewX);
    d = node.scaleY * std::cos(node.skewX);
  }
}

// p1 is the image of (0, 1) less the translation, p2 that of (1, 0).
void poseFromAxes(const gx::Vec2& p1, const gx::Vec2& p2, float tx, float ty, BaseData& node) {
  // The image of (0, 1) points at a quarter turn when nothing is rotated, hence the subtraction.
  // Rotated 90 degrees counter-clockwise, p1 is (-1, 0) and p2 is (0, 1), which gives skewX = -π/2
  // and skewY = π/2.
  node.skewX = -(std::atan2(p1.y, p1.x) - kHalfPi);
  node.skewY = std::atan2(p2.y, p2.x);
  // Lengths are never negative, so a mirrored axis comes back as a positive scale with its angle
  // half a turn away. The pose may differ from the one that built the matrix although it describes
  // the same transform.
  node.scaleX = std::sqrt(p2.x * p2.x + p2.y * p2.y);
  node.scaleY = std::sqrt(p1.x * p1.x + p1.y * p1.y);
  node.x = tx;
  node.y = ty;
}

}  // namespace

void TransformHelp::nodeToMatrix(const BaseData& node, gx::AffineTransform& matrix) {
  linearPart(node, matrix.a, matrix.b, matrix.c, matrix.d);
  matrix.tx = node.x;
  matrix.ty = node.y;
}

void TransformHelp::nodeToMatrix(const BaseData& node, gx::Mat4& matrix) {
  // Clears the whole matrix first, because only six elements are written below and the others
  // would keep the caller's old values.
  matrix = gx::Mat4();
  linearPart(node, matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5]);
  matrix.m[12] = node.x;
  matrix.m[13] = node.y;
}

void TransformHelp::matrixToNode(const gx::AffineTransform& matrix, BaseData& node) {
  const gx::Vec2 origin(matrix.tx, matrix.ty);
  // Applying the matrix to a point adds the translation as well; subtracting the origin leaves the
  // bare axis.
  const gx::Vec2 p1 = gx::PointApplyAffineTransform(gx::Vec2(0, 1), matrix) - origin;
  const gx::Vec2 p2 = gx::PointApplyAffineTransform(gx::Vec2(1, 0), matrix) - origin;
  poseFromAxes(p1, p2, matrix.tx, matrix.ty, node);
}

void TransformHelp::matrixToNode(const gx::Mat4& matrix, BaseData& node) {
  const gx::Vec2 origin(matrix.m[12], matrix.m[13]);
  const gx::Vec2 p1 = gx::PointApplyTransform(gx::Vec2(0, 1), matrix) - origin;
  const gx::Vec2 p2 = gx::PointApplyTransform(gx::Vec2(1, 0), matrix) - origin;
  poseFromAxes(p1, p2, matrix.m[12], matrix.m[13], node);
}

void TransformHelp::transformFromParent(BaseData& node, const BaseData& parentNode) {
  gx::AffineTransform m;
  gx::AffineTransform p;
  nodeToMatrix(node, m);
  nodeToMatrix(parentNode, p);

  // A parent without an inverse (a zero scale) gives no parent space: the pose stays as it is.
  const float determinant = p.a * p.d - p.b * p.c;
  if (determinant == 0.0f) return;
  const float det = 1.0f / determinant;
  // A tiny non-zero determinant can still overflow: 1e-39 has a reciprocal beyond the range of
  // float.
  if (!std::isfinite(det)) return;
  gx::AffineTransform inverse;
  inverse.a = p.d * det;
  inverse.b = -p.b * det;
  inverse.c = -p.c * det;
  inverse.d = p.a * det;
  inverse.tx = det * (p.c * p.ty - p.d * p.tx);
  inverse.ty = det * (p.b * p.tx - p.a * p.ty);

  // The node's matrix is applied first, then the parent's inverse. For a parent at x = 10 with
  // scale 2 and a node at x = 30, inverse.tx is -5 and result.tx is 30 * 0.5 - 5 = 10, and indeed
  // 10 * 2 + 10 = 30.
  gx::AffineTransform result;
  result.a = m.a * inverse.a + m.b * inverse.c;
  result.b = m.a * inverse.b + m.b * inverse.d;
  result.c = m.c * inverse.a + m.d * inverse.c;
  result.d = m.c * inverse.b + m.d * inverse.d;
  result.tx = m.tx * inverse.a + m.ty * inverse.c + inverse.tx;
  result.ty = m.tx * inverse.b + m.ty * inverse.d + inverse.ty;
  matrixToNode(result, node);
}

// Scales are added, not multiplied, so this undoes nodeSub up to rounding. A caller that wants 1
// to mean an unchanged scale has to correct for it, as Tween::play does.
void TransformHelp::nodeConcat(BaseData& target, BaseData& source) {
  target.x += source.x;
  target.y += source.y;
  target.skewX += source.skewX;
  target.skewY += source.skewY;
  target.scaleX += source.scaleX;
  target.scaleY += source.scaleY;
}

void TransformHelp::nodeSub(BaseData& target, BaseData& source) {
  target.x -= source.x;
  target.y -= source.y;
  target.skewX -= source.skewX;
  target.skewY -= source.skewY;
  target.scaleX -= source.scaleX;
  target.scaleY -= source.scaleY;
}

bool isSpriteContainPoint(gx::Sprite* sprite, gx::Vec2 point, gx::Vec2& outPoint) {
  // Written before the test, so the caller gets the converted point on a miss too. The sprite must
  // not be null.
  outPoint = sprite->convertToNodeSpace(point);
  const gx::Size& size = sprite->getContentSize();
  return gx::Rect(0, 0, size.width, size.height).containsPoint(outPoint);
}

}  // namespace studio
