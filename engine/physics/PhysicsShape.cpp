/*
 * Wraps Chipmunk collision shapes for the engine, pairing one or more of them with the material,
 * mass, moment and scale that the engine keeps itself. Creation runs the kind's init, which makes
 * the simulation shapes on a shared static body, hands them to addShape, works out mass and
 * moment, and applies the material last. From then on the setters write through to the simulation
 * shapes, and pass mass and moment changes to the attached body as differences. setBody moves the
 * simulation shapes between a real body and the shared one. Scaling multiplies the present
 * geometry by new scale over old, so the stored scale must change after the geometry does.
 */
#include "physics/PhysicsShape.h"

#include <algorithm>

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_unsafe.h>

#include "base/ConsoleLog.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsHelper.h"

namespace gx {

const PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT(0.0f, 0.0f, 0.0f);
const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT(0.1f, 0.5f, 0.5f);

namespace {

// Builds a shape of kind T through its init, or answers null.
template <typename T, typename... Args>
T* createShape(Args&&... args) {
  return gx::create<T>([&](T* made) { return made->initShape(std::forward<Args>(args)...); });
}

// The simulation refuses negative elasticity and friction outright (it stops the program).
cpFloat nonNegative(float value) {
  // The comparison is also false for NaN, which therefore becomes 0.
  return value > 0 ? value : 0;
}

float massOf(float area, float density) {
  return density == PHYSICS_INFINITY ? PHYSICS_INFINITY : area * density;
}

}  // namespace

// ---------------------------------------------------------------------------
// PhysicsShape
// ---------------------------------------------------------------------------

PhysicsShape::~PhysicsShape() {
  // The simulation shapes go with the vector, pointing back at nothing.
  for (const auto& shape : _cpShapes) cpShapeSetUserData(shape.get(), nullptr);
}

cpBody* PhysicsShape::sharedStaticBody() {
  // Made once and never freed: every shape that has no body rests on it.
  static cpBody* body = cpBodyNewStatic();
  return body;
}

// Relies on addShape having stored the owner as user data. The answer is also null once the owner
// is destroyed, because the destructor clears that pointer.
PhysicsShape* PhysicsShape::fromChipmunk(const cpShape* shape) {
  return shape == nullptr ? nullptr : static_cast<PhysicsShape*>(cpShapeGetUserData(shape));
}

// Chipmunk shapes that share a nonzero group do not collide with each other. Two shapes in group
// -3 therefore pass through one another, while group 3 or 0 is written as no group and has no
// effect here.
void PhysicsShape::applyGroup(cpShape* shape) const {
  // Always written, so that a shape leaving a negative group collides with it again.
  const cpGroup group = _group < 0 ? static_cast<cpGroup>(static_cast<intptr_t>(_group)) : CP_NO_GROUP;
  cpShapeSetFilter(shape, cpShapeFilterNew(group, CP_ALL_CATEGORIES, CP_ALL_CATEGORIES));
}

// Takes ownership of a freshly made simulation shape. Null is ignored, so a caller that must
// report failure tests for it beforehand. The current group is applied at once, so shapes added
// later match the earlier ones.
void PhysicsShape::addShape(cpShape* shape) {
  if (shape == nullptr) return;
  applyGroup(shape);
  cpShapeSetUserData(shape, this);
  _cpShapes.emplace_back(shape);
}

void PhysicsShape::setGroup(int group) {
  _group = group;
  for (const auto& shape : _cpShapes) {
    applyGroup(shape.get());
    // Wakes the body, so that one asleep on a contact takes up the new filter.
    cpBodyActivate(cpShapeGetBody(shape.get()));
  }
}

// Goes through the setters so that the simulation shapes and the body's mass follow. A negative
// density is ignored there, while the restitution and friction beside it still take effect.
void PhysicsShape::setMaterial(const PhysicsMaterial& material) {
  setDensity(material.density);
  setRestitution(material.restitution);
  setFriction(material.friction);
}

// Turns density into mass through setMass, which also informs the body. Without a positive area a
// finite density is remembered but the mass stays as it was; this is how an edge shape, whose init
// computes no area, keeps its infinite mass.
void PhysicsShape::setDensity(float density) {
  if (density < 0) return;
  _material.density = density;
  if (density == PHYSICS_INFINITY) {
    setMass(PHYSICS_INFINITY);
  } else if (_area > 0) {
    setMass(density * _area);
  }
}

// The material keeps the value as given, while the simulation gets it clamped: -0.5 is stored as
// -0.5 but applied as 0.
void PhysicsShape::setRestitution(float restitution) {
  _material.restitution = restitution;
  for (const auto& shape : _cpShapes) cpShapeSetElasticity(shape.get(), nonNegative(restitution));
}

void PhysicsShape::setFriction(float friction) {
  _material.friction = friction;
  for (const auto& shape : _cpShapes) cpShapeSetFriction(shape.get(), nonNegative(friction));  // wakes the body
}

// Replaces this shape's share of the body's mass: going from 20 to 5 hands the body -20, then 5.
// The old value must still be in _mass when it is withdrawn, so the field is written last. With no
// body the value is just stored.
void PhysicsShape::setMass(float mass) {
  if (mass < 0) return;
  if (_body != nullptr) {
    _body->addMass(-_mass);
    _body->addMass(mass);
  }
  _mass = mass;
}

// Follows the same withdraw-then-add order as setMass, so _moment must hold the share given
// earlier until the body has let go of it.
void PhysicsShape::setMoment(float moment) {
  if (moment < 0) return;
  if (_body != nullptr) {
    _body->addMoment(-_moment);
    _body->addMoment(moment);
  }
  _moment = moment;
}

bool PhysicsShape::containsPoint(const Vec2& point) const {
  for (const auto& shape : _cpShapes) {
    cpPointQueryInfo info;
    // The query answers a signed distance that is negative inside the shape. A point exactly on
    // the outline does not count, and neither does a point on a segment whose border is 0.
    if (cpShapePointQuery(shape.get(), PhysicsHelper::point2cpv(point), &info) < 0) return true;
  }
  return false;
}

// Null detaches the shape and rests it on the shared static body; that path runs even when there
// is no body. The old body drops the shape first, while _body still names it. Nothing here gives
// the new body the shape's mass or puts the simulation shapes into a space.
void PhysicsShape::setBody(PhysicsBody* body) {
  if (body != nullptr && body == _body) return;
  if (_body != nullptr) _body->removeShape(this);
  cpBody* target = body != nullptr ? body->getCPBody() : sharedStaticBody();
  // A shape leaves its space before it changes body: the simulation refuses otherwise.
  for (const auto& shape : _cpShapes) {
    if (cpSpace* space = cpShapeGetSpace(shape.get())) cpSpaceRemoveShape(space, shape.get());
    cpShapeSetBody(shape.get(), target);
  }
  _body = body;
}

// Scales are absolute, not cumulative: the kind's updateScale works out the ratio to the present
// scale, so going from 2 to 3 multiplies the geometry by 1.5.
void PhysicsShape::setScale(float scaleX, float scaleY) {
  if (scaleX == _scaleX && scaleY == _scaleY) return;
  // A circle cannot become an ellipse, so an uneven scale is ignored and the old one stays.
  if (_type == Type::CIRCLE && scaleX != scaleY) return;
  _newScaleX = scaleX;
  _newScaleY = scaleY;
  updateScale();
}

// Commits the pending scale. The kinds' own versions call this last, because they need the old
// _scaleX and _scaleY for their ratios.
void PhysicsShape::updateScale() {
  _scaleX = _newScaleX;
  _scaleY = _newScaleY;
}

// Moves the points in place so that their centroid lands on center. With the centroid at (10, 5)
// and center (2, 0), the point (12, 5) becomes (4, 0). The centroid is taken before the loop,
// since the loop overwrites the points it depends on.
void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center) {
  if (points == nullptr || count <= 0) return;
  const Vec2 centroid = getPolyonCenter(points, count);
  for (int i = 0; i < count; ++i) {
    points[i] = points[i] - centroid;
    if (center != Vec2::ZERO) points[i] = points[i] + center;
  }
}

// Gives the centroid of the enclosed area, not the average of the corners. Either winding gives
// the same answer, because the sign of the area cancels out.
Vec2 PhysicsShape::getPolyonCenter(const Vec2* points, int count) {
  if (points == nullptr || count <= 0) return Vec2::ZERO;
  const std::vector<cpVect> verts = PhysicsHelper::points2cpvs(points, count);
  return PhysicsHelper::cpv2point(cpCentroidForPoly(count, verts.data()));
}

// ---------------------------------------------------------------------------
// Circle
// ---------------------------------------------------------------------------

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsMaterial& material, const Vec2& offset) {
  return createShape<PhysicsShapeCircle>(radius, material, offset);
}

// The order matters: the default moment reads the radius and offset back from the added shape and
// uses _mass, which needs the area. Radius 10 at density 0.1 with no offset gives an area of about
// 314.16, a mass of 31.416 and a moment of about 1570.8.
bool PhysicsShapeCircle::initShape(float radius, const PhysicsMaterial& material, const Vec2& offset) {
  _type = Type::CIRCLE;
  cpShape* shape = cpCircleShapeNew(sharedStaticBody(), radius, PhysicsHelper::point2cpv(offset));
  if (shape == nullptr) return false;
  addShape(shape);
  _area = calculateArea(radius);
  _mass = massOf(_area, material.density);
  _moment = calculateDefaultMoment();
  setMaterial(material);
  return true;
}

float PhysicsShapeCircle::calculateArea(float radius) {
  return static_cast<float>(cpAreaForCircle(0, radius));
}

// The moment is about the body's origin, so an offset raises it by mass times distance squared.
// Mass 2, radius 3 and offset (4, 0) give 2 * (4.5 + 16) = 41.
float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset) {
  if (mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
  return static_cast<float>(cpMomentForCircle(mass, 0, radius, PhysicsHelper::point2cpv(offset)));
}

float PhysicsShapeCircle::calculateDefaultMoment() {
  return calculateMoment(_mass, getRadius(), getOffset());
}

// Read from the simulation shape, so the scale is already included. It needs the shape that a
// successful initShape leaves in the vector.
float PhysicsShapeCircle::getRadius() const {
  return static_cast<float>(cpCircleShapeGetRadius(_cpShapes.front().get()));
}

Vec2 PhysicsShapeCircle::getOffset() {
  return PhysicsHelper::cpv2point(cpCircleShapeGetOffset(_cpShapes.front().get()));
}

void PhysicsShapeCircle::updateScale() {
  // The X ratio is enough, as setScale admits only equal factors for a circle. The absolute value
  // keeps the radius positive under a mirror: from 1 to -2 the factor is 2.
  const cpFloat factor = std::fabs(_newScaleX / _scaleX);
  cpShape* shape = _cpShapes.front().get();
  cpCircleShapeSetRadius(shape, cpCircleShapeGetRadius(shape) * factor);
  cpCircleShapeSetOffset(shape, cpvmult(cpCircleShapeGetOffset(shape), factor));
  PhysicsShape::updateScale();
}

// ---------------------------------------------------------------------------
// Polygon and box
// ---------------------------------------------------------------------------

bool PhysicsShapePolygon::isConvexClockwise(const Vec2* points, int count) {
  if (points == nullptr || count < 3) return false;
  // The indices wrap round, so the corners at the end and the start of the list are tested too.
  // For (0, 0), (0, 1), (1, 1) the cross product is -1, a right turn, which passes.
  for (int i = 0; i < count; ++i) {
    const Vec2& a = points[i];
    const Vec2& b = points[(i + 1) % count];
    const Vec2& c = points[(i + 2) % count];
    // Clockwise: every turn goes right (or straight on).
    const double cross = double(b.x - a.x) * double(c.y - a.y) - double(b.y - a.y) * double(c.x - a.x);
    if (cross > 0) return false;
  }
  return true;
}

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                 const Vec2& offset) {
  return createShape<PhysicsShapePolygon>(points, count, material, offset);
}

bool PhysicsShapePolygon::initShape(const Vec2* points, int count, const PhysicsMaterial& material,
                                    const Vec2& offset) {
  // A box sets its own type before it comes here, and that must not be overwritten.
  if (_type == Type::UNKNOWN) _type = Type::POLYGON;
  if (!isConvexClockwise(points, count)) {
    log("PhysicsShapePolygon: the points must make a convex polygon wound clockwise");
    return false;
  }
  // The offset is built into the kept points, which stay clockwise; area, moment and scaling all
  // work from them.
  _points.assign(points, points + count);
  for (Vec2& point : _points) point = point + offset;
  // The simulation wants counter-clockwise points.
  std::vector<cpVect> verts = PhysicsHelper::points2cpvs(_points.data(), count);
  std::reverse(verts.begin(), verts.end());
  // The raw call takes the vertices as they are, without building a convex hull, so convexity and
  // winding have to be settled before this point.
  cpShape* shape = cpPolyShapeNewRaw(sharedStaticBody(), count, verts.data(), 0);
  if (shape == nullptr) return false;
  addShape(shape);
  _area = calculateArea(_points.data(), count);
  _mass = massOf(_area, material.density);
  _moment = calculateDefaultMoment();
  setMaterial(material);
  return true;
}

float PhysicsShapePolygon::calculateArea(const Vec2* points, int count) {
  if (points == nullptr || count < 3) return 0;
  // Positive for clockwise points; the simulation's helper counts the other way round.
  double twiceArea = 0;
  // Sums the cross products of neighbouring corners, which is twice the signed area. For (0, 0),
  // (0, 2), (3, 2), (3, 0) the terms are 0, -6, -6 and 0, so the result is 6.
  for (int i = 0; i < count; ++i) {
    const Vec2& a = points[i];
    const Vec2& b = points[(i + 1) % count];
    twiceArea += double(a.x) * b.y - double(a.y) * b.x;
  }
  return static_cast<float>(-twiceArea / 2);
}

// The points may be passed in either winding, since the sign cancels in the formula; that is why
// they are not reversed here as they are for the simulation shape.
float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset) {
  if (mass == PHYSICS_INFINITY) return PHYSICS_INFINITY;
  if (points == nullptr || count <= 0) return 0;
  const std::vector<cpVect> verts = PhysicsHelper::points2cpvs(points, count);
  return static_cast<float>(cpMomentForPoly(mass, count, verts.data(), PhysicsHelper::point2cpv(offset), 0));
}

// No offset is passed, because _points already contains it and it would count twice.
float PhysicsShapePolygon::calculateDefaultMoment() {
  return calculateMoment(_mass, _points.data(), getPointsCount());
}

// An index out of range answers the zero vector, which a caller cannot tell from a corner at the
// origin.
Vec2 PhysicsShapePolygon::getPoint(int i) const {
  if (i < 0 || i >= getPointsCount()) return Vec2::ZERO;
  return _points[i];
}

// The caller's array must have room for getPointsCount() points.
void PhysicsShapePolygon::getPoints(Vec2* outPoints) const {
  std::copy(_points.begin(), _points.end(), outPoints);
}

Vec2 PhysicsShapePolygon::getCenter() {
  return getPolyonCenter(_points.data(), getPointsCount());
}

// Copies the kept points into the simulation shape, reversing the copy as initShape does, so that
// _points itself stays clockwise.
void PhysicsShapePolygon::writeVertices() {
  std::vector<cpVect> verts = PhysicsHelper::points2cpvs(_points.data(), getPointsCount());
  std::reverse(verts.begin(), verts.end());
  cpPolyShapeSetVertsRaw(_cpShapes.front().get(), getPointsCount(), verts.data());
}

void PhysicsShapePolygon::updateScale() {
  // From scale (1, 1) to (2, -1) the factors are 2 and -1; their product is negative, so the order
  // is reversed. Two negative factors amount to a half turn and leave the winding alone.
  const float factorX = _newScaleX / _scaleX;
  const float factorY = _newScaleY / _scaleY;
  for (Vec2& point : _points) point = Vec2(point.x * factorX, point.y * factorY);
  // A mirror turns the winding round: reversing the order keeps it clockwise.
  if (factorX * factorY < 0) std::reverse(_points.begin(), _points.end());
  writeVertices();
  PhysicsShape::updateScale();
}

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
  return createShape<PhysicsShapeBox>(size, material, offset);
}

bool PhysicsShapeBox::initShape(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
  _type = Type::BOX;
  const float w = size.width / 2, h = size.height / 2;
  // The corners run clockwise from the lower left, as the polygon's check demands. getSize depends
  // on this order.
  const Vec2 corners[4] = {Vec2(-w, -h), Vec2(-w, h), Vec2(w, h), Vec2(w, -h)};
  return PhysicsShapePolygon::initShape(corners, 4, material, offset);
}

Size PhysicsShapeBox::getSize() const {
  // Corners 1 and 2 span the width, and 0 and 1 the height. This still holds after a mirror
  // reverses the list, as those pairs then name the opposite sides.
  return Size(_points[1].distance(_points[2]), _points[0].distance(_points[1]));
}

// ---------------------------------------------------------------------------
// Edge segment
// ---------------------------------------------------------------------------

namespace {

// The border is the segment's radius, so the line is twice that thick.
cpShape* newSegment(const Vec2& a, const Vec2& b, float border) {
  return cpSegmentShapeNew(PhysicsShape::sharedStaticBody(), PhysicsHelper::point2cpv(a),
                           PhysicsHelper::point2cpv(b), border);
}

// Scales the endpoints about the body's origin and leaves the border's thickness unchanged.
void scaleSegment(cpShape* shape, float factorX, float factorY) {
  const cpVect a = cpSegmentShapeGetA(shape);
  const cpVect b = cpSegmentShapeGetB(shape);
  cpSegmentShapeSetEndpoints(shape, cpv(a.x * factorX, a.y * factorY), cpv(b.x * factorX, b.y * factorY));
}

}  // namespace

PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b,
                                                         const PhysicsMaterial& material, float border) {
  return createShape<PhysicsShapeEdgeSegment>(a, b, material, border);
}

bool PhysicsShapeEdgeSegment::initShape(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                        float border) {
  _type = Type::EDGESEGMENT;
  cpShape* shape = newSegment(a, b, border);
  if (shape == nullptr) return false;
  addShape(shape);
  // Set directly rather than worked out from the density, and in place before setMaterial, which
  // leaves the mass alone for a shape without area.
  _mass = PHYSICS_INFINITY;
  _moment = PHYSICS_INFINITY;
  setMaterial(material);
  return true;
}

// Answers in world coordinates, through the body's present position and rotation, whereas
// getCenter stays in the body's own space.
Vec2 PhysicsShapeEdgeSegment::getPointA() const {
  cpShape* shape = _cpShapes.front().get();
  return PhysicsHelper::cpv2point(cpBodyLocalToWorld(cpShapeGetBody(shape), cpSegmentShapeGetA(shape)));
}

Vec2 PhysicsShapeEdgeSegment::getPointB() const {
  cpShape* shape = _cpShapes.front().get();
  return PhysicsHelper::cpv2point(cpBodyLocalToWorld(cpShapeGetBody(shape), cpSegmentShapeGetB(shape)));
}

Vec2 PhysicsShapeEdgeSegment::getCenter() {
  cpShape* shape = _cpShapes.front().get();
  return PhysicsHelper::cpv2point(cpvlerp(cpSegmentShapeGetA(shape), cpSegmentShapeGetB(shape), 0.5));
}

void PhysicsShapeEdgeSegment::updateScale() {
  scaleSegment(_cpShapes.front().get(), _newScaleX / _scaleX, _newScaleY / _scaleY);
  PhysicsShape::updateScale();
}

// ---------------------------------------------------------------------------
// Edge runs: polygon, box and chain
// ---------------------------------------------------------------------------

bool PhysicsShapeEdgeRun::initSegments(const Vec2* points, int count, bool closed, const PhysicsMaterial& material,
                                       float border) {
  if (points == nullptr || count < 2) return false;
  // Four points make four segments when closed, the last one running back to the first point, and
  // three when open.
  const int segments = closed ? count : count - 1;
  for (int i = 0; i < segments; ++i) {
    cpShape* shape = newSegment(points[i], points[(i + 1) % count], border);
    if (shape == nullptr) return false;  // the destructor frees the ones made
    // These values hold until setMaterial below writes the material's own to all the segments.
    cpShapeSetElasticity(shape, 1);
    cpShapeSetFriction(shape, 1);
    addShape(shape);
  }
  _mass = PHYSICS_INFINITY;
  _moment = PHYSICS_INFINITY;
  setMaterial(material);
  return true;
}

void PhysicsShapeEdgeRun::updateScale() {
  // Neighbouring segments store their common point separately; the same factors applied to both
  // copies keep the run joined.
  for (const auto& shape : _cpShapes) scaleSegment(shape.get(), _newScaleX / _scaleX, _newScaleY / _scaleY);
  PhysicsShape::updateScale();
}

// In a closed run the starts are all the corners, as each segment ends where the next begins. The
// extra room reserved is for the end point that a chain appends.
std::vector<Vec2> PhysicsShapeEdgeRun::segmentStarts() const {
  std::vector<Vec2> starts;
  starts.reserve(_cpShapes.size() + 1);
  for (const auto& shape : _cpShapes) starts.push_back(PhysicsHelper::cpv2point(cpSegmentShapeGetA(shape.get())));
  return starts;
}

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count,
                                                         const PhysicsMaterial& material, float border) {
  return gx::create<PhysicsShapeEdgePolygon>([&](PhysicsShapeEdgePolygon* shape) {
    shape->_type = Type::EDGEPOLYGON;
    return shape->initSegments(points, count, true, material, border);
  });
}

Vec2 PhysicsShapeEdgePolygon::getCenter() {
  const std::vector<Vec2> starts = segmentStarts();
  return getPolyonCenter(starts.data(), static_cast<int>(starts.size()));
}

// The caller's array must hold one point per segment.
void PhysicsShapeEdgePolygon::getPoints(Vec2* outPoints) const {
  const std::vector<Vec2> starts = segmentStarts();
  std::copy(starts.begin(), starts.end(), outPoints);
}

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const PhysicsMaterial& material, float border,
                                                 const Vec2& offset) {
  return gx::create<PhysicsShapeEdgeBox>([&](PhysicsShapeEdgeBox* shape) {
    shape->_type = Type::EDGEBOX;
    const float w = size.width / 2, h = size.height / 2;
    // These corners run counter-clockwise, unlike those of PhysicsShapeBox; segments are not
    // subject to the polygon's winding check.
    const Vec2 corners[4] = {Vec2(-w, -h) + offset, Vec2(w, -h) + offset, Vec2(w, h) + offset, Vec2(-w, h) + offset};
    return shape->initSegments(corners, 4, true, material, border);
  });
}

PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                     float border) {
  return gx::create<PhysicsShapeEdgeChain>([&](PhysicsShapeEdgeChain* shape) {
    shape->_type = Type::EDGECHAIN;
    return shape->initSegments(points, count, false, material, border);
  });
}

Vec2 PhysicsShapeEdgeChain::getCenter() {
  // getPoints writes one point more than there are segments, so the count has to include the
  // chain's final end.
  std::vector<Vec2> points(getPointsCount());
  getPoints(points.data());
  // The open run is treated as if a line joined its last point to its first, and the centroid is
  // that of the area so enclosed.
  return getPolyonCenter(points.data(), static_cast<int>(points.size()));
}

void PhysicsShapeEdgeChain::getPoints(Vec2* outPoints) const {
  std::vector<Vec2> points = segmentStarts();
  // The last point starts no segment, so it is read as the end of the final one: three segments
  // give three starts and this fourth point.
  if (!_cpShapes.empty()) points.push_back(PhysicsHelper::cpv2point(cpSegmentShapeGetB(_cpShapes.back().get())));
  std::copy(points.begin(), points.end(), outPoints);
}

}  // namespace gx
