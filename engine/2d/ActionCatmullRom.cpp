#include "2d/ActionCatmullRom.h"

#include <algorithm>
#include <new>

#include "2d/Node.h"
#include "base/Console.h"
#include "base/Macros.h"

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

// ---------------------------------------------------------------------------
// Spline actions
// ---------------------------------------------------------------------------

namespace {

// Whether `points` can shape a spline; logs (naming `who`) when it cannot.
bool hasSplinePoints(const PointArray* points, const char* who) {
  if (points != nullptr && points->count() >= 2) return true;
  log("%s: a spline needs at least two points", who);
  return false;
}

// A copy of `points`, or null for none.
PointArray* cloneOf(const PointArray* points) {
  return points != nullptr ? points->clone() : nullptr;
}

// The offsets of the way back along a By spline: from its end to its start, as offsets from
// its end. Null for fewer than two points.
PointArray* offsetsOfTheWayBack(const PointArray* points) {
  if (points == nullptr || points->count() < 2) return nullptr;
  std::vector<Vec2> copy = points->getControlPoints();
  // From offsets to steps between neighbours; the first point stays.
  Vec2 previous = copy[0];
  for (size_t i = 1; i < copy.size(); ++i) {
    const Vec2 current = copy[i];
    copy[i] = current - previous;
    previous = current;
  }
  std::reverse(copy.begin(), copy.end());
  // The reversed steps, negated, walk back; they start from the negated last point.
  Vec2 p = -copy.back();
  copy.pop_back();
  copy.insert(copy.begin(), p);
  for (size_t i = 1; i < copy.size(); ++i) {
    p = -copy[i] + p;
    copy[i] = p;
  }
  PointArray* result = PointArray::create(0);
  if (result != nullptr) result->setControlPoints(std::move(copy));
  return result;
}

}  // namespace

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension) {
  return gx::create<CardinalSplineTo>(
      [&](CardinalSplineTo* self) { return self->initWithDuration(duration, points, tension); });
}

CardinalSplineTo::~CardinalSplineTo() = default;

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension) {
  if (!hasSplinePoints(points, "CardinalSplineTo")) return false;
  if (!ActionInterval::initWithDuration(duration)) return false;
  _points = points;
  _tension = tension;
  return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const {
  return create(_duration, cloneOf(_points), _tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const {
  return create(_duration, _points != nullptr ? _points->reverse() : nullptr, _tension);
}

void CardinalSplineTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The array may have changed since creation: a spline of fewer than two points stays put.
  if (hasSplinePoints(_points, "CardinalSplineTo::startWithTarget")) {
    _deltaT = 1.0f / static_cast<float>(_points->count() - 1);
  }
  _previousPosition = target != nullptr ? target->getPosition() : Vec2::ZERO;
  _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float time) {
  if (_points == nullptr || _points->count() < 2 || _target == nullptr) return;
  ssize_t p;
  float lt;
  if (time == 1.0f) {
    p = _points->count() - 1;
    lt = 1.0f;
  } else {
    p = static_cast<ssize_t>(time / _deltaT);
    lt = (time - _deltaT * static_cast<float>(p)) / _deltaT;
  }

  // Neighbours before the first point or past the last read the end points.
  Vec2 newPosition = ccCardinalSplineAt(
      _points->getControlPointAtIndex(p - 1), _points->getControlPointAtIndex(p),
      _points->getControlPointAtIndex(p + 1), _points->getControlPointAtIndex(p + 2), _tension, lt);

  // Keep what moved the node since the last frame.
  const Vec2 diff = _target->getPosition() - _previousPosition;
  if (diff != Vec2::ZERO) _accumulatedDiff += diff;
  newPosition += _accumulatedDiff;
  updatePosition(newPosition);
}

void CardinalSplineTo::updatePosition(const Vec2& newPos) {
  _target->setPosition(newPos);
  _previousPosition = newPos;
}

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension) {
  return gx::create<CardinalSplineBy>(
      [&](CardinalSplineBy* self) { return self->initWithDuration(duration, points, tension); });
}

CardinalSplineBy* CardinalSplineBy::clone() const {
  return create(_duration, cloneOf(_points), _tension);
}

CardinalSplineBy* CardinalSplineBy::reverse() const {
  return create(_duration, offsetsOfTheWayBack(_points), _tension);
}

void CardinalSplineBy::startWithTarget(Node* target) {
  CardinalSplineTo::startWithTarget(target);
  _startPosition = _previousPosition;
}

void CardinalSplineBy::updatePosition(const Vec2& newPos) {
  const Vec2 p = newPos + _startPosition;
  _target->setPosition(p);
  _previousPosition = p;
}

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points) {
  return gx::create<CatmullRomTo>(
      [&](CatmullRomTo* self) { return self->initWithDuration(duration, points); });
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points) {
  return CardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CatmullRomTo* CatmullRomTo::clone() const {
  return create(_duration, cloneOf(_points));
}

CatmullRomTo* CatmullRomTo::reverse() const {
  return create(_duration, _points != nullptr ? _points->reverse() : nullptr);
}

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points) {
  return gx::create<CatmullRomBy>(
      [&](CatmullRomBy* self) { return self->initWithDuration(duration, points); });
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points) {
  return CardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CatmullRomBy* CatmullRomBy::clone() const {
  return create(_duration, cloneOf(_points));
}

CatmullRomBy* CatmullRomBy::reverse() const {
  return create(_duration, offsetsOfTheWayBack(_points));
}

}  // namespace gx
