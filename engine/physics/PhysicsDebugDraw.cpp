/*
 * Draws a world's shapes and joints with one draw node that is added to the world's scene. A
 * redraw starts with begin, which clears the last picture, and then passes in shapes and joints
 * one at a time. These are taken apart into their simulation objects, whose local points are
 * turned into world points through the body that owns them. The draw methods use the node without
 * testing it, so they may be called only after begin has answered true.
 */
#include "physics/PhysicsDebugDraw.h"

#include <chipmunk/chipmunk.h>

#include "2d/DrawNode.h"
#include "2d/Scene.h"
#include "physics/PhysicsHelper.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"

namespace gx {

namespace {

// The fill is mostly transparent so that the sprites below stay visible.
const Color4F kFillColor(1.0f, 0.0f, 0.0f, 0.3f);
const Color4F kOutlineColor(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F kLineColor(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F kPointColor(0.0f, 1.0f, 0.0f, 1.0f);
// Twelve corners stand in for a circle, one every 30 degrees.
constexpr int kCircleSegments = 12;

Vec2 toWorld(cpBody* body, cpVect local) {
  return PhysicsHelper::cpv2point(cpBodyLocalToWorld(body, local));
}

void drawCircle(DrawNode* node, cpShape* shape) {
  // Around the body's position plus the offset, which does not turn with the body.
  const cpVect centre = cpvadd(cpBodyGetPosition(cpShapeGetBody(shape)), cpCircleShapeGetOffset(shape));
  const cpFloat radius = cpCircleShapeGetRadius(shape);
  Vec2 points[kCircleSegments];
  for (int i = 0; i < kCircleSegments; ++i) {
    const cpFloat angle = i * 2 * M_PI / kCircleSegments;
    // With i = 3 the angle is 3 * 2 * pi / 12, a quarter turn, so the corner lies one radius above
    // the centre.
    points[i] = PhysicsHelper::cpv2point(cpvadd(centre, cpv(radius * cos(angle), radius * sin(angle))));
  }
  node->drawPolygon(points, kCircleSegments, kFillColor, 1, kOutlineColor);
}

void drawSegment(DrawNode* node, cpShape* shape) {
  cpBody* body = cpShapeGetBody(shape);
  const cpFloat radius = cpSegmentShapeGetRadius(shape);
  // A segment may have no thickness at all; it is drawn with width 1 then, or nothing would show.
  node->drawSegment(toWorld(body, cpSegmentShapeGetA(shape)), toWorld(body, cpSegmentShapeGetB(shape)),
                    radius == 0 ? 1.0f : static_cast<float>(radius), kOutlineColor);
}

void drawPoly(DrawNode* node, cpShape* shape) {
  cpBody* body = cpShapeGetBody(shape);
  const int count = cpPolyShapeGetCount(shape);
  std::vector<Vec2> points(count);
  for (int i = 0; i < count; ++i) points[i] = toWorld(body, cpPolyShapeGetVert(shape, i));
  node->drawPolygon(points.data(), count, kFillColor, 1, kOutlineColor);
}

// A line between two body points with a dot at each end.
void drawLink(DrawNode* node, const Vec2& a, const Vec2& b) {
  node->drawSegment(a, b, 1, kLineColor);
  node->drawDot(a, 2, kPointColor);
  node->drawDot(b, 2, kPointColor);
}

}  // namespace

PhysicsDebugDraw::PhysicsDebugDraw(PhysicsWorld& world) : _world(world) {
  _drawNode = DrawNode::create();
  // The scene now holds the node as a child; this class keeps only a plain pointer to it.
  if (_drawNode != nullptr) world.getScene().addChild(_drawNode);
}

PhysicsDebugDraw::~PhysicsDebugDraw() {
  if (_drawNode != nullptr) _drawNode->removeFromParent();
  _drawNode = nullptr;
}

bool PhysicsDebugDraw::begin() {
  if (_drawNode == nullptr) return false;
  _drawNode->clear();
  return true;
}

void PhysicsDebugDraw::drawShape(PhysicsShape& shape) {
  // One engine shape can be made of several simulation shapes, and all of them are drawn.
  for (const auto& cpshape : shape.getShapes()) {
    if (shape.getType() == PhysicsShape::Type::CIRCLE) {
      drawCircle(_drawNode, cpshape.get());
    } else if (shape.getType() == PhysicsShape::Type::BOX || shape.getType() == PhysicsShape::Type::POLYGON) {
      drawPoly(_drawNode, cpshape.get());
    } else {
      // Whatever is not a circle, box or polygon is taken to be made of segments. A new type built
      // from something else needs its own branch, since the segment getters stop the program on
      // another kind of shape.
      drawSegment(_drawNode, cpshape.get());
    }
  }
}

void PhysicsDebugDraw::drawJoint(PhysicsJoint& joint) {
  for (const auto& constraint : joint.getConstraints()) {
    cpBody* a = cpConstraintGetBodyA(constraint.get());
    cpBody* b = cpConstraintGetBodyB(constraint.get());
    // The kind is asked of each constraint and not of the joint, because one joint can hold
    // several: a fixed joint has a pivot and a gear. Constraints without anchors, such as gears
    // and motors, match no branch and draw nothing.
    if (cpConstraintIsPinJoint(constraint.get())) {
      drawLink(_drawNode, toWorld(a, cpPinJointGetAnchorA(constraint.get())), toWorld(b, cpPinJointGetAnchorB(constraint.get())));
    } else if (cpConstraintIsSlideJoint(constraint.get())) {
      drawLink(_drawNode, toWorld(a, cpSlideJointGetAnchorA(constraint.get())), toWorld(b, cpSlideJointGetAnchorB(constraint.get())));
    } else if (cpConstraintIsDampedSpring(constraint.get())) {
      drawLink(_drawNode, toWorld(a, cpDampedSpringGetAnchorA(constraint.get())),
               toWorld(b, cpDampedSpringGetAnchorB(constraint.get())));
    } else if (cpConstraintIsPivotJoint(constraint.get())) {
      // The two dots coincide while the pivot holds; a gap between them shows how far it is being
      // pulled apart.
      _drawNode->drawDot(toWorld(a, cpPivotJointGetAnchorA(constraint.get())), 2, kPointColor);
      _drawNode->drawDot(toWorld(b, cpPivotJointGetAnchorB(constraint.get())), 2, kPointColor);
    } else if (cpConstraintIsGrooveJoint(constraint.get())) {
      // Both ends of the groove are fixed to the first body, while the dot that slides along it
      // belongs to the second.
      _drawNode->drawSegment(toWorld(a, cpGrooveJointGetGrooveA(constraint.get())), toWorld(a, cpGrooveJointGetGrooveB(constraint.get())),
                             1, kLineColor);
      _drawNode->drawDot(toWorld(b, cpGrooveJointGetAnchorB(constraint.get())), 2, kPointColor);
    }
  }
}

}  // namespace gx
