/*
 * Changes a node's rotation, position, skew and scale over time as a start value plus a share of a
 * difference. The create functions only store settings; startWithTarget reads the node and
 * prepares the difference, and update writes the node from those captured values, doing nothing
 * while there is no target. Derived actions run their base class's start first, because they build
 * on what it captured or replace it. Position actions go through movedBy, which edits their start
 * and previous positions every frame; rotation, skew and scale are written outright from the start
 * value, so an outside change to them lasts only until the next update.
 */
#include "2d/ActionTransform.h"

#include <cmath>

#include "2d/Node.h"

namespace gx {

namespace {

// Reduces `start` to within one `period` of 0, keeping its sign, and sets `diff` to the way
// from there to `dst` that is at most half a turn (360°) long.
void reduceAndDiff(float& start, float& diff, float dst, float period) {
  // The result of fmod takes the sign of its first argument: with a period of 360, 370 becomes 10
  // and -370 becomes -10.
  start = start > 0 ? std::fmod(start, period) : std::fmod(start, -period);
  diff = dst - start;
  // One full turn is taken off or added at most. From 370 to 350 the start becomes 10 and the
  // difference 340, which turns into -20. A difference of exactly 180 or -180 stays as it is, so
  // its sign decides the direction.
  if (diff > 180) diff -= 360;
  if (diff < -180) diff += 360;
}

// The additive position rule: take over what moved the node since `previous` was written,
// then place it at start + offset and remember what was written.
template <class V>
V movedBy(V* start, V* previous, const V& current, const V& offset) {
  *start += current - *previous;
  *previous = *start + offset;
  // Callers must write this value to the node straight away, since the next call takes any gap
  // between the node and `previous` for an outside move. With start 100 and previous 110, a node
  // found at 115 was pushed by 5: start becomes 105, and an offset of 20 gives 125.
  return *previous;
}

// One coordinate of a cubic Bézier curve, with the weights of a, b, c and d adding up to 1. It
// gives a at t = 0 and d at t = 1; halfway it is (a + 3b + 3c + d) / 8, so b and c pull the curve
// without lying on it in general.
float bezierAt(float a, float b, float c, float d, float t) {
  const float m = 1 - t;
  return std::pow(m, 3.0f) * a + 3 * t * (m * m) * b + 3 * (t * t) * m * c + std::pow(t, 3.0f) * d;
}

}  // namespace

// ---------------------------------------------------------------------------
// RotateTo, RotateBy
// ---------------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float dstAngle) {
  // Equal x and y angles let applyRotation use the plain rotation, provided the node's two
  // skew-rotations are also equal at the start.
  return create(duration, dstAngle, dstAngle);
}

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY) {
  return createWithAngle(duration, Vec3(dstAngleX, dstAngleY, 0), false);
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D) {
  return createWithAngle(duration, dstAngle3D, true);
}

// Both the 2D and the 3D forms end here; `is3D` decides which of the node's rotations is read at
// the start and written in update.
RotateTo* RotateTo::createWithAngle(float duration, const Vec3& dstAngle, bool is3D) {
  return gx::create<RotateTo>([&](RotateTo* self) {
    self->_dstAngle = dstAngle;
    self->_is3D = is3D;
    return self->initWithDuration(duration);
  });
}

// Copies the settings only, not the captured start, so the clone works out its own way when it is
// started.
RotateTo* RotateTo::clone() const {
  return createWithAngle(_duration, _dstAngle, _is3D);
}

// An absolute destination does not say where to go back to, so there is no reverse; callers must
// expect a null pointer.
RotateTo* RotateTo::reverse() const {
  return nullptr;
}

void RotateTo::calculateAngles(float& startAngle, float& diffAngle, float dstAngle) {
  reduceAndDiff(startAngle, diffAngle, dstAngle, 360);
}

namespace {

// The rotation a rotate action starts from: the 3D rotation, or the two skew-rotations
// (z kept as it was); without a target, the one it had.
Vec3 startAngleOf(const Node* target, bool is3D, const Vec3& previous) {
  if (target == nullptr) return previous;
  if (is3D) return target->getRotation3D();
  return Vec3(target->getRotationSkewX(), target->getRotationSkewY(), previous.z);
}

// Sets a rotation part way from `start` by `by`: the 3D rotation, the plain rotation when
// both skew-rotations move alike, or each skew-rotation.
void applyRotation(Node* target, bool is3D, const Vec3& start, const Vec3& by, float time) {
  // Progress is measured from the fixed start and not from the last frame, so uneven frame times
  // add no error. From (30, 30) by (90, 90), a time of 0.5 sets the plain rotation to 75.
  if (is3D) {
    target->setRotation3D(start + by * time);
  } else if (start.x == start.y && by.x == by.y) {
    target->setRotation(start.x + by.x * time);
  } else {
    target->setRotationSkewX(start.x + by.x * time);
    target->setRotationSkewY(start.y + by.y * time);
  }
}

}  // namespace

void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _startAngle = startAngleOf(target, _is3D, _startAngle);
  // The start must be captured first, because each call reduces that component in place before
  // taking the difference. A node at 730 therefore continues from 10 at the first update, which
  // looks the same. In the 2D form z is computed too, but applyRotation does not use it.
  calculateAngles(_startAngle.x, _diffAngle.x, _dstAngle.x);
  calculateAngles(_startAngle.y, _diffAngle.y, _dstAngle.y);
  calculateAngles(_startAngle.z, _diffAngle.z, _dstAngle.z);
}

void RotateTo::update(float time) {
  if (_target != nullptr) applyRotation(_target, _is3D, _startAngle, _diffAngle, time);
}

RotateBy* RotateBy::create(float duration, float deltaAngle) {
  return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
  return createWithAngle(duration, Vec3(deltaAngleX, deltaAngleY, 0), false);
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
  return createWithAngle(duration, deltaAngle3D, true);
}

RotateBy* RotateBy::createWithAngle(float duration, const Vec3& deltaAngle, bool is3D) {
  return gx::create<RotateBy>([&](RotateBy* self) {
    self->_deltaAngle = deltaAngle;
    self->_is3D = is3D;
    return self->initWithDuration(duration);
  });
}

RotateBy* RotateBy::clone() const {
  return createWithAngle(_duration, _deltaAngle, _is3D);
}

RotateBy* RotateBy::reverse() const {
  return createWithAngle(_duration, -_deltaAngle, _is3D);
}

// Unlike RotateTo, neither the start nor the amount is reduced, so an amount of 720 makes two full
// turns.
void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _startAngle = startAngleOf(target, _is3D, _startAngle);
}

void RotateBy::update(float time) {
  if (_target != nullptr) applyRotation(_target, _is3D, _startAngle, _deltaAngle, time);
}

// ---------------------------------------------------------------------------
// MoveBy, MoveTo
// ---------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
  // A z amount of 0 leaves the node's depth alone.
  return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
  return gx::create<MoveBy>([&](MoveBy* self) {
    self->_positionDelta = deltaPosition;
    return self->initWithDuration(duration);
  });
}

MoveBy* MoveBy::clone() const {
  return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const {
  return create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Both positions begin equal to the node's, so the first movedBy call sees no outside move
  // unless one really happened after the start.
  if (target != nullptr) _previousPosition = _startPosition = target->getPosition3D();
}

void MoveBy::update(float time) {
  if (_target == nullptr) return;
  // The node's position is read afresh here so that movedBy can pick up outside moves. The offset
  // is the whole way covered so far, not a step: an amount of 100 gives 25 at time 0.25.
  _target->setPosition3D(
      movedBy(&_startPosition, &_previousPosition, _target->getPosition3D(), _positionDelta * time));
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
  // The two-coordinate form also aims at z = 0, so a node at z = 50 sinks to 0 during the move.
  return create(duration, Vec3(position.x, position.y, 0));
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
  return gx::create<MoveTo>([&](MoveTo* self) {
    self->_endPosition = position;
    return self->initWithDuration(duration);
  });
}

MoveTo* MoveTo::clone() const {
  return create(_duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target) {
  MoveBy::startWithTarget(target);
  // From here the inherited update does the work. The difference is fixed at the start, so a node
  // pushed by 5 from outside during the run ends 5 away from the end position.
  if (target != nullptr) _positionDelta = _endPosition - target->getPosition3D();
}

// ---------------------------------------------------------------------------
// SkewTo, SkewBy
// ---------------------------------------------------------------------------

SkewTo* SkewTo::create(float t, float sx, float sy) {
  return gx::create<SkewTo>([=](SkewTo* self) {
    self->_endSkewX = sx;
    self->_endSkewY = sy;
    return self->initWithDuration(t);
  });
}

SkewTo* SkewTo::clone() const {
  return create(_duration, _endSkewX, _endSkewY);
}

SkewTo* SkewTo::reverse() const {
  return nullptr;
}

void SkewTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target == nullptr) return;
  _startSkewX = target->getSkewX();
  // The x skew is reduced by 180 and the y skew by 360, so a start of 200 becomes 20 for x but
  // stays 200 for y. The difference is corrected by 360 for both.
  reduceAndDiff(_startSkewX, _deltaX, _endSkewX, 180);
  _startSkewY = target->getSkewY();
  reduceAndDiff(_startSkewY, _deltaY, _endSkewY, 360);
}

void SkewTo::update(float time) {
  if (_target == nullptr) return;
  _target->setSkewX(_startSkewX + _deltaX * time);
  _target->setSkewY(_startSkewY + _deltaY * time);
}

SkewBy* SkewBy::create(float t, float deltaSkewX, float deltaSkewY) {
  return gx::create<SkewBy>([=](SkewBy* self) {
    // The amounts are kept apart in _skewX and _skewY because each start overwrites the end and
    // difference fields; clone and reverse rely on these untouched copies.
    self->_skewX = self->_endSkewX = deltaSkewX;
    self->_skewY = self->_endSkewY = deltaSkewY;
    return self->initWithDuration(t);
  });
}

SkewBy* SkewBy::clone() const {
  return create(_duration, _skewX, _skewY);
}

SkewBy* SkewBy::reverse() const {
  return create(_duration, -_skewX, -_skewY);
}

void SkewBy::startWithTarget(Node* target) {
  SkewTo::startWithTarget(target);
  // The base start has picked a shortened way towards the end values. Putting the plain amounts
  // back makes a skew by 270 go the full 270. The end values are then brought in line, although
  // update reads only start and difference.
  _deltaX = _skewX;
  _deltaY = _skewY;
  _endSkewX = _startSkewX + _deltaX;
  _endSkewY = _startSkewY + _deltaY;
}

// ---------------------------------------------------------------------------
// JumpBy, JumpTo
// ---------------------------------------------------------------------------

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps) {
  return gx::create<JumpBy>([&](JumpBy* self) {
    self->_delta = position;
    self->_height = height;
    self->_jumps = jumps < 0 ? 0 : jumps;
    return self->initWithDuration(duration);
  });
}

JumpBy* JumpBy::clone() const {
  return create(_duration, _delta, _height, _jumps);
}

JumpBy* JumpBy::reverse() const {
  // The height keeps its sign, so the way back hops upwards as well.
  return create(_duration, -_delta, _height, _jumps);
}

void JumpBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target != nullptr) _previousPosition = _startPosition = target->getPosition();
}

void JumpBy::update(float time) {
  if (_target == nullptr) return;
  // The fraction tells how far the current hop has got. The term 4 · frac · (1 − frac) is 0 at
  // both ends of a hop and 1 in its middle: with 2 jumps of height 50, a time of 0.25 gives frac
  // 0.5 and a lift of 50. At time 1 a whole number of jumps gives frac 0, so the node lands
  // exactly on the line's end. With 0 jumps the lift stays 0.
  const float frac = std::fmod(time * static_cast<float>(_jumps), 1.0f);
  const float y = _height * 4 * frac * (1 - frac) + _delta.y * time;
  const float x = _delta.x * time;
  _target->setPosition(movedBy(&_startPosition, &_previousPosition, _target->getPosition(), Vec2(x, y)));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
  return gx::create<JumpTo>([&](JumpTo* self) {
    // Only the end position is known yet; the inherited _delta is filled in by startWithTarget.
    self->_endPosition = position;
    self->_height = height;
    self->_jumps = jumps < 0 ? 0 : jumps;
    return self->initWithDuration(duration);
  });
}

JumpTo* JumpTo::clone() const {
  return create(_duration, _endPosition, _height, _jumps);
}

JumpTo* JumpTo::reverse() const {
  return nullptr;
}

void JumpTo::startWithTarget(Node* target) {
  JumpBy::startWithTarget(target);
  // Uses the start position JumpBy has just captured, so the order of these two lines matters.
  // Each start computes the way anew from where the node then stands.
  _delta = _endPosition - _startPosition;
}

// ---------------------------------------------------------------------------
// BezierBy, BezierTo
// ---------------------------------------------------------------------------

BezierBy* BezierBy::create(float t, const ccBezierConfig& c) {
  return gx::create<BezierBy>([&](BezierBy* self) {
    self->_config = c;
    return self->initWithDuration(t);
  });
}

BezierBy* BezierBy::clone() const {
  return create(_duration, _config);
}

BezierBy* BezierBy::reverse() const {
  ccBezierConfig r;
  r.endPosition = -_config.endPosition;
  // The reversed path starts at the old end, so its points are taken relative to that end and the
  // control points swap roles. With end (100, 0) and controls (20, 50) and (80, 50), the reverse
  // has end (-100, 0) and controls (-20, 50) and (-80, 50), tracing the same curve backwards.
  r.controlPoint_1 = _config.controlPoint_2 + (-_config.endPosition);
  r.controlPoint_2 = _config.controlPoint_1 + (-_config.endPosition);
  return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target != nullptr) _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float time) {
  if (_target == nullptr) return;
  // The first point is 0 because the path is relative to the start; movedBy adds the start
  // position.
  const Vec2 offset(
      bezierAt(0, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, time),
      bezierAt(0, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, time));
  _target->setPosition(movedBy(&_startPosition, &_previousPosition, _target->getPosition(), offset));
}

BezierTo* BezierTo::create(float t, const ccBezierConfig& c) {
  return gx::create<BezierTo>([&](BezierTo* self) {
    self->_toConfig = c;
    return self->initWithDuration(t);
  });
}

BezierTo* BezierTo::clone() const {
  return create(_duration, _toConfig);
}

BezierTo* BezierTo::reverse() const {
  return nullptr;
}

void BezierTo::startWithTarget(Node* target) {
  BezierBy::startWithTarget(target);
  // _toConfig stays absolute and _config gets the version relative to this start, which
  // BezierBy::update follows. Keeping both lets the action be started again from another place and
  // lets clone pass on the absolute points.
  _config.controlPoint_1 = _toConfig.controlPoint_1 - _startPosition;
  _config.controlPoint_2 = _toConfig.controlPoint_2 - _startPosition;
  _config.endPosition = _toConfig.endPosition - _startPosition;
}

// ---------------------------------------------------------------------------
// ScaleTo, ScaleBy
// ---------------------------------------------------------------------------

template <class T>
T* ScaleTo::createWithScales(float duration, float sx, float sy, float sz) {
  // Shared by both scale classes, which store their numbers in the same fields: ScaleTo reads them
  // as final scales, ScaleBy as factors.
  return gx::create<T>([=](T* self) {
    self->_endScaleX = sx;
    self->_endScaleY = sy;
    self->_endScaleZ = sz;
    return self->initWithDuration(duration);
  });
}

ScaleTo* ScaleTo::create(float duration, float s) {
  return create(duration, s, s, s);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
  return create(duration, sx, sy, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz) {
  return createWithScales<ScaleTo>(duration, sx, sy, sz);
}

ScaleTo* ScaleTo::clone() const {
  return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleTo* ScaleTo::reverse() const {
  return nullptr;
}

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target == nullptr) return;
  _startScaleX = target->getScaleX();
  _startScaleY = target->getScaleY();
  _startScaleZ = target->getScaleZ();
  // Plain differences, with no shortening as for angles. A start of 2 and an end of 0.5 give -1.5,
  // so the scale is 1.25 halfway.
  _deltaX = _endScaleX - _startScaleX;
  _deltaY = _endScaleY - _startScaleY;
  _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float time) {
  if (_target == nullptr) return;
  _target->setScaleX(_startScaleX + _deltaX * time);
  _target->setScaleY(_startScaleY + _deltaY * time);
  _target->setScaleZ(_startScaleZ + _deltaZ * time);
}

ScaleBy* ScaleBy::create(float duration, float s) {
  return create(duration, s, s, s);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy) {
  // A z factor of 1 leaves the z scale as it is, whereas the same 1 in ScaleTo is a value to
  // reach.
  return create(duration, sx, sy, 1.0f);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz) {
  return createWithScales<ScaleBy>(duration, sx, sy, sz);
}

ScaleBy* ScaleBy::clone() const {
  return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::reverse() const {
  // Reciprocal factors undo the multiplication: a scale of 3 doubled to 6 returns to 3 with a
  // factor of 0.5.
  return create(_duration, 1 / _endScaleX, 1 / _endScaleY, 1 / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target) {
  ScaleTo::startWithTarget(target);
  // The base start has treated the factors as final scales, so its differences are replaced here.
  // With a start of 2 and a factor of 3, the base difference of 1 becomes 2 · 3 − 2 = 4 and the
  // scale ends at 6. The amount grows with the scale found at the start.
  _deltaX = _startScaleX * _endScaleX - _startScaleX;
  _deltaY = _startScaleY * _endScaleY - _startScaleY;
  _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

}  // namespace gx
