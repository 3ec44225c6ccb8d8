// Splines through control points. `PointArray` is the ordered list of control points that
// the spline actions move a node along and that the draw node and the immediate drawing
// functions draw; `ccCardinalSplineAt` evaluates one segment of a cardinal spline, whose
// tension sets how tightly the curve bends at each point (0.5 gives the Catmull-Rom curve).
//
// The array owns its points by value: every operation copies points in and out, so a point
// read from the array, or added to it, never aliases anything else.
#pragma once

#include <sys/types.h>

#include <vector>

#include "base/Ref.h"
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

}  // namespace gx
