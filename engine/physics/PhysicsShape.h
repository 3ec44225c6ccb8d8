// The collision shapes of a physics body. A shape wraps one or more simulation shapes (a
// circle, a polygon, or a run of segments for the edge kinds), carries a material, its area,
// mass and moment, the masks and the group that the world's contact rule reads, a tag and the
// scale its simulation shapes currently have. Shapes are made on one process-wide static body
// and move to their body's simulation body when a body takes them; each simulation shape points
// back at its PhysicsShape through its user data, which is how the world's callbacks and queries
// find the shape they are told about.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "base/Ref.h"
#include "physics/ChipmunkPtr.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

struct cpShape;
struct cpBody;

namespace gx {

class PhysicsBody;

// Infinite mass, moment or density.
constexpr float PHYSICS_INFINITY = std::numeric_limits<float>::infinity();

struct PhysicsMaterial {
  float density = 0;
  float restitution = 0;
  float friction = 0;

  PhysicsMaterial() = default;
  PhysicsMaterial(float aDensity, float aRestitution, float aFriction)
      : density(aDensity), restitution(aRestitution), friction(aFriction) {}
};

extern const PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT;  // (0, 0, 0): the shape creators'
extern const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT;   // (0.1, 0.5, 0.5): the body creators'

class PhysicsShape : public Ref {
 public:
  enum class Type {
    UNKNOWN = 0,
    CIRCLE = 1,
    BOX = 2,
    POLYGON = 3,
    EDGESEGMENT = 4,
    EDGEBOX = 5,
    EDGEPOLYGON = 6,
    EDGECHAIN = 7,
  };

  PhysicsBody* getBody() const { return _body; }
  Type getType() const { return _type; }
  float getArea() const { return _area; }
  float getMoment() const { return _moment; }
  void setMoment(float moment);
  void setTag(int tag) { _tag = tag; }
  int getTag() const { return _tag; }

  float getMass() const { return _mass; }
  void setMass(float mass);
  float getDensity() const { return _material.density; }
  void setDensity(float density);
  float getRestitution() const { return _material.restitution; }
  void setRestitution(float restitution);
  float getFriction() const { return _material.friction; }
  void setFriction(float friction);
  const PhysicsMaterial& getMaterial() const { return _material; }
  void setMaterial(const PhysicsMaterial& material);

  virtual float calculateDefaultMoment() { return 0; }
  virtual Vec2 getOffset() { return Vec2::ZERO; }
  virtual Vec2 getCenter() { return getOffset(); }
  bool containsPoint(const Vec2& point) const;

  static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
  static Vec2 getPolyonCenter(const Vec2* points, int count);

  // The masks are the world's only (the simulation never sees them).
  void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
  int getCategoryBitmask() const { return _categoryBitmask; }
  void setContactTestBitmask(int bitmask) { _contactTestBitmask = bitmask; }
  int getContactTestBitmask() const { return _contactTestBitmask; }
  void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
  int getCollisionBitmask() const { return _collisionBitmask; }
  // A negative group also reaches the simulation, which never lets two shapes of one negative
  // group collide; any other group is judged by the world's rule alone.
  void setGroup(int group);
  int getGroup() const { return _group; }

  // The simulation shapes, and the shape a simulation shape belongs to (null for none of ours).
  const std::vector<ChipmunkPtr<cpShape>>& getShapes() const { return _cpShapes; }
  static PhysicsShape* fromChipmunk(const cpShape* shape);

  // Moves the simulation shapes onto `body`'s simulation body (the shared static body for
  // null), detaching the shape from a former body first. Used by PhysicsBody.
  void setBody(PhysicsBody* body);
  // Clears the owner without touching the simulation shapes (the body is letting go).
  void clearBody() { _body = nullptr; }

  // Rescales the simulation shapes to the given scale of the body's node.
  virtual void setScale(float scaleX, float scaleY);

  // The static body every shape is made on, and returns to when it leaves its body.
  static cpBody* sharedStaticBody();

 protected:
  PhysicsShape() = default;
  ~PhysicsShape() override;

  virtual void updateScale();
  // Takes a new simulation shape: the shape's group and user data go in, and the shape owns it.
  void addShape(cpShape* shape);
  // Writes the group into a simulation shape's filter.
  void applyGroup(cpShape* shape) const;

  PhysicsBody* _body = nullptr;      // the owner, not retained
  std::vector<ChipmunkPtr<cpShape>> _cpShapes;
  Type _type = Type::UNKNOWN;
  float _area = 0;
  float _mass = 0;
  float _moment = 0;
  float _scaleX = 1, _scaleY = 1;        // the scale the simulation shapes have
  float _newScaleX = 1, _newScaleY = 1;  // the scale updateScale applies
  PhysicsMaterial _material;
  int _tag = 0;
  int _categoryBitmask = -1;
  int _collisionBitmask = -1;
  int _contactTestBitmask = 0;
  int _group = 0;
};

class PhysicsShapeCircle : public PhysicsShape {
 public:
  static PhysicsShapeCircle* create(float radius, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                    const Vec2& offset = Vec2::ZERO);
  static float calculateArea(float radius);
  static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);

  float calculateDefaultMoment() override;
  float getRadius() const;
  Vec2 getOffset() override;

  bool initShape(float radius, const PhysicsMaterial& material, const Vec2& offset);

 protected:
  void updateScale() override;
};

class PhysicsShapePolygon : public PhysicsShape {
 public:
  // Points clockwise and convex; anything else is refused.
  static PhysicsShapePolygon* create(const Vec2* points, int count,
                                     const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
  static float calculateArea(const Vec2* points, int count);
  static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2::ZERO);

  float calculateDefaultMoment() override;
  Vec2 getPoint(int i) const;
  void getPoints(Vec2* outPoints) const;
  int getPointsCount() const { return static_cast<int>(_points.size()); }
  Vec2 getCenter() override;

  // Whether the points make a convex polygon wound clockwise.
  static bool isConvexClockwise(const Vec2* points, int count);

  bool initShape(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset);

 protected:
  void updateScale() override;
  // Hands the clockwise points to the simulation, which wants them counter-clockwise.
  void writeVertices();

  std::vector<Vec2> _points;  // local vertices, offset included, clockwise
};

class PhysicsShapeBox : public PhysicsShapePolygon {
 public:
  static PhysicsShapeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                 const Vec2& offset = Vec2::ZERO);
  Size getSize() const;
  Vec2 getOffset() override { return getCenter(); }

  bool initShape(const Size& size, const PhysicsMaterial& material, const Vec2& offset);
};

class PhysicsShapeEdgeSegment : public PhysicsShape {
 public:
  static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b,
                                         const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                         float border = 1);
  // The end points in world space.
  Vec2 getPointA() const;
  Vec2 getPointB() const;
  Vec2 getCenter() override;

  bool initShape(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border);

 protected:
  void updateScale() override;
};

// The segment kinds' common part: a run of segments, their points kept local.
class PhysicsShapeEdgeRun : public PhysicsShape {
 protected:
  // Segments from each point to the next, closed back to the first when `closed`.
  bool initSegments(const Vec2* points, int count, bool closed, const PhysicsMaterial& material, float border);
  void updateScale() override;
  // The start point of every segment.
  std::vector<Vec2> segmentStarts() const;
};

class PhysicsShapeEdgePolygon : public PhysicsShapeEdgeRun {
 public:
  static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                         const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                         float border = 1);
  Vec2 getCenter() override;
  void getPoints(Vec2* outPoints) const;
  int getPointsCount() const { return static_cast<int>(_cpShapes.size()); }
};

class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon {
 public:
  static PhysicsShapeEdgeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                     float border = 0, const Vec2& offset = Vec2::ZERO);
  Vec2 getOffset() override { return getCenter(); }
};

class PhysicsShapeEdgeChain : public PhysicsShapeEdgeRun {
 public:
  static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       float border = 1);
  Vec2 getCenter() override;
  void getPoints(Vec2* outPoints) const;
  int getPointsCount() const { return _cpShapes.empty() ? 0 : static_cast<int>(_cpShapes.size()) + 1; }
};

}  // namespace gx
