// Conversions between the editor's poses (a position, a skew pair in radians where a plain
// rotation by θ counter-clockwise is skew x = −θ, skew y = θ, and a scale pair) and affine
// transforms or 4×4 matrices; field-wise sums and differences of poses; re-expressing a pose
// relative to its parent's. Stateless: every intermediate is local to the call, so the XML
// reader may convert frames on the loader thread while bones convert poses on the main thread.
#pragma once

#include "math/Geometry.h"
#include "math/Mat4.h"
#include "math/Vec2.h"

namespace gx {
class Sprite;
}

namespace studio {

class BaseData;

class TransformHelp {
 public:
  static void nodeToMatrix(const BaseData& node, gx::AffineTransform& matrix);
  static void nodeToMatrix(const BaseData& node, gx::Mat4& matrix);
  // Writes position, skews and scales; the other fields are left.
  static void matrixToNode(const gx::AffineTransform& matrix, BaseData& node);
  static void matrixToNode(const gx::Mat4& matrix, BaseData& node);
  // Rewrites `node` relative to `parentNode`. A parent pose that cannot be inverted (a zero
  // scale) leaves the node as it was.
  static void transformFromParent(BaseData& node, const BaseData& parentNode);
  static void nodeConcat(BaseData& target, BaseData& source);
  static void nodeSub(BaseData& target, BaseData& source);
};

// The hit test of sprite displays: `outPoint` gets the point in the sprite's space; true when it
// lies inside the sprite's content rectangle.
bool isSpriteContainPoint(gx::Sprite* sprite, gx::Vec2 point, gx::Vec2& outPoint);

}  // namespace studio
