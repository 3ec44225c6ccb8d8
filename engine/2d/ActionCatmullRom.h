// Splines through control points. `PointArray` is the ordered list of control points that
// the spline actions move a node along and that the draw node and the immediate drawing
// functions draw; `ccCardinalSplineAt` evaluates one segment of a cardinal spline, whose
// tension sets how tightly the curve bends at each point (0.5 gives the Catmull-Rom curve).
//
// The spline actions move a node through every control point over their duration, each
// stretch between two neighbouring points taking an equal share of it: the To forms through
// the points themselves, the By forms through the points added to where the node stood at
// the start. A move that something else makes while a spline runs is kept: it is added to
// every later position.
//
// The array owns its points by value: every operation copies points in and out, so a point
// read from the array, or added to it, never aliases anything else.
#pragma once

#include <sys/types.h>

#include <vector>

#include "2d/ActionInterval.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "math/Vec2.h"

namespace gx {

class PointArray : public Ref, public Clonable {
 public:
  // An empty array, autoreleased; null when it cannot be allocated. The capacity is only a
  // hint and reserves nothing, so a count from a script cannot make it allocate.
  static PointArray* create(ssize_t capacity);

  PointArray() = default;
  ~PointArray() override = default;

  bool initWithCapacity(ssize_t capacity);

  // Appends a copy of the point.
  void addControlPoint(Vec2 controlPoint);
  // Inserts a copy before the point at `index`, 0 … count (count appends); any other index
  // is logged and ignored.
  void insertControlPoint(const Vec2& controlPoint, ssize_t index);
  // Overwrites the point at `index`, 0 … count − 1; any other index is logged and ignored.
  void replaceControlPoint(const Vec2& controlPoint, ssize_t index);
  // Removes the point at `index`, 0 … count − 1; any other index is logged and ignored.
  void removeControlPointAtIndex(ssize_t index);

  // A copy of the point at `index` clamped to 0 … count − 1, so indices before the first
  // point give the first and indices past the last give the last (the splines read their
  // neighbours this way). An empty array has no point to give: logged, (0, 0).
  Vec2 getControlPointAtIndex(ssize_t index) const;

  ssize_t count() const { return static_cast<ssize_t>(_controlPoints.size()); }

  // A new autoreleased array with the points in the opposite order; this one is unchanged.
  PointArray* reverse() const;
  // Reverses the order of this array's points.
  void reverseInline();

  // A new autoreleased array with the same points in the same order.
  PointArray* clone() const override;

  const std::vector<Vec2>& getControlPoints() const { return _controlPoints; }
  // Replaces every point with the given ones.
  void setControlPoints(std::vector<Vec2> controlPoints) { _controlPoints = std::move(controlPoints); }

 private:
  PointArray(const PointArray&) = delete;
  PointArray& operator=(const PointArray&) = delete;

  // Whether `index` lies in 0 … last; logs `operation` when it does not.
  bool isIndexInRange(ssize_t index, ssize_t last, const char* operation) const;

  std::vector<Vec2> _controlPoints;  // the control points in curve order, owned
};

// The point of the cardinal spline segment from p1 to p2 at t (0 gives p1, 1 gives p2);
// p0 and p3, the neighbours, shape the tangents at both ends. Single precision throughout.
Vec2 ccCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension,
                        float t);

// The spline through all the control points of `points`, sampled at segments + 1 evenly
// spaced parameters into `out` (segments + 1 entries): the line strip that the drawing
// functions draw, from the first control point to the last. Each stretch between two
// neighbouring points gets an equal share of the parameter. Needs at least one point and
// one segment.
void sampleCardinalSpline(const PointArray& points, float tension, unsigned int segments, Vec2* out);

// Moves a node along the cardinal spline through the points (positions in the parent).
// A spline needs two points at least: fewer are refused at creation (logged, null), and a
// run whose array has since lost them leaves the node where it is.
class CardinalSplineTo : public ActionInterval {
 public:
  static CardinalSplineTo* create(float duration, PointArray* points, float tension);

  CardinalSplineTo() = default;

  // False (logged) for a null array or one of fewer than two points.
  bool initWithDuration(float duration, PointArray* points, float tension);

  // Not a new reference.
  PointArray* getPoints() const { return _points; }

  CardinalSplineTo* clone() const override;
  // Through the points in the opposite order.
  CardinalSplineTo* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;
  // Places the target at a point of the curve.
  virtual void updatePosition(const Vec2& newPos);

 protected:
  ~CardinalSplineTo() override;

  RefPtr<PointArray> _points;
  float _deltaT = 0;  // one stretch between points, in progress
  float _tension = 0;
  Vec2 _previousPosition;  // where this action put the target last
  Vec2 _accumulatedDiff;   // the moves others made to the target during the run
};

// Moves a node along the spline through its start position plus each point; the first
// point is normally (0, 0).
class CardinalSplineBy : public CardinalSplineTo {
 public:
  static CardinalSplineBy* create(float duration, PointArray* points, float tension);

  CardinalSplineBy() = default;

  CardinalSplineBy* clone() const override;
  // The way back: run from where this one ends, it retraces the path to where it started.
  CardinalSplineBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void updatePosition(const Vec2& newPos) override;

 protected:
  Vec2 _startPosition;  // the target's position at the start
};

// The cardinal spline of tension 0.5.
class CatmullRomTo : public CardinalSplineTo {
 public:
  static CatmullRomTo* create(float duration, PointArray* points);
  bool initWithDuration(float duration, PointArray* points);

  CatmullRomTo* clone() const override;
  CatmullRomTo* reverse() const override;
};

class CatmullRomBy : public CardinalSplineBy {
 public:
  static CatmullRomBy* create(float duration, PointArray* points);
  bool initWithDuration(float duration, PointArray* points);

  CatmullRomBy* clone() const override;
  CatmullRomBy* reverse() const override;
};

}  // namespace gx
