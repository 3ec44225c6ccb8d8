#include "2d/ActionCatmullRom.h"

#include <algorithm>
#include <new>

#include "base/Console.h"

namespace gx {

// ---------------------------------------------------------------------------
// PointArray
// ---------------------------------------------------------------------------

PointArray* PointArray::create(ssize_t capacity) {
  auto* points = new (std::nothrow) PointArray();
  if (points == nullptr || !points->initWithCapacity(capacity)) {
    delete points;
    return nullptr;
  }
  points->autorelease();
  return points;
}

bool PointArray::initWithCapacity(ssize_t) {
  _controlPoints.clear();
  return true;
}

bool PointArray::isIndexInRange(ssize_t index, ssize_t last, const char* operation) const {
  if (index >= 0 && index <= last) return true;
  log("PointArray: %s: index %zd is outside 0..%zd", operation, index, last);
  return false;
}

void PointArray::addControlPoint(Vec2 controlPoint) {
  _controlPoints.push_back(controlPoint);
}

void PointArray::insertControlPoint(const Vec2& controlPoint, ssize_t index) {
  // `count` itself is a valid place to insert: it appends.
  if (!isIndexInRange(index, count(), "insertControlPoint")) return;
  _controlPoints.insert(_controlPoints.begin() + index, controlPoint);
}

void PointArray::replaceControlPoint(const Vec2& controlPoint, ssize_t index) {
  if (!isIndexInRange(index, count() - 1, "replaceControlPoint")) return;
  _controlPoints[static_cast<size_t>(index)] = controlPoint;
}

void PointArray::removeControlPointAtIndex(ssize_t index) {
  if (!isIndexInRange(index, count() - 1, "removeControlPointAtIndex")) return;
  _controlPoints.erase(_controlPoints.begin() + index);
}

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const {
  if (_controlPoints.empty()) {
    log("PointArray: getControlPointAtIndex: the array has no points");
    return Vec2::ZERO;
  }
  index = std::min(std::max(index, ssize_t{0}), count() - 1);
  return _controlPoints[static_cast<size_t>(index)];
}

PointArray* PointArray::reverse() const {
  PointArray* reversed = PointArray::create(0);
  if (reversed != nullptr) reversed->setControlPoints({_controlPoints.rbegin(), _controlPoints.rend()});
  return reversed;
}

void PointArray::reverseInline() {
  std::reverse(_controlPoints.begin(), _controlPoints.end());
}

PointArray* PointArray::clone() const {
  PointArray* copy = PointArray::create(0);
  if (copy != nullptr) copy->setControlPoints(_controlPoints);
  return copy;
}

// ---------------------------------------------------------------------------
// Cardinal spline
// ---------------------------------------------------------------------------

Vec2 ccCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension,
                        float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;

  // The Hermite basis with tangents s · (p2 − p0) and s · (p3 − p1).
  const float s = (1.0f - tension) * 0.5f;
  const float b1 = s * ((2.0f * t2 - t3) - t);
  const float b2 = s * (t2 - t3) + ((2.0f * t3 - 3.0f * t2) + 1.0f);
  const float b3 = (3.0f * t2 - 2.0f * t3) + s * ((t3 - 2.0f * t2) + t);
  const float b4 = s * (t3 - t2);

  const float x = ((p0.x * b1 + p1.x * b2) + p2.x * b3) + p3.x * b4;
  const float y = ((p0.y * b1 + p1.y * b2) + p2.y * b3) + p3.y * b4;
  return Vec2(x, y);
}

void sampleCardinalSpline(const PointArray& points, float tension, unsigned int segments, Vec2* out) {
  const ssize_t count = points.count();
  if (count == 1) {
    std::fill(out, out + segments + 1, points.getControlPointAtIndex(0));
    return;
  }
  // The drawing walk gives every control point a stretch of 1 / count of the parameter, the
  // last one included: its samples run from the last point along the last chord and back to
  // it. Drawings made with the engine have always had that short hook at the end, so the walk
  // keeps it (the spline actions, which move nodes, step by 1 / (count - 1) instead).
  const float deltaT = 1.0f / static_cast<float>(count);
  for (unsigned int i = 0; i <= segments; ++i) {
    const float dt = static_cast<float>(i) / static_cast<float>(segments);
    ssize_t p;
    float lt;
    if (dt == 1.0f) {
      p = count - 1;
      lt = 1.0f;
    } else {
      p = static_cast<ssize_t>(dt / deltaT);
      lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
    }
    out[i] = ccCardinalSplineAt(points.getControlPointAtIndex(p - 1), points.getControlPointAtIndex(p),
                                points.getControlPointAtIndex(p + 1), points.getControlPointAtIndex(p + 2),
                                tension, lt);
  }
}

}  // namespace gx
