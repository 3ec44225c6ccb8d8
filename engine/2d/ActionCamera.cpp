/*
 * Turns an eye, a centre and an up vector into a look-at matrix and hands it to the target node as
 * its additional transform. Control converges on updateTransform: the setters store their vector
 * and call it, and an orbit reaches it on each update through setEye. An orbit needs
 * startWithTarget before update, because that step replaces start values given as NaN and converts
 * the start angles to the radians that update reads.
 */
#include "2d/ActionCamera.h"

#include <cfloat>
#include <cmath>

#include "2d/Node.h"
#include "math/Mat4.h"

namespace gx {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kPi = 3.1415927f;

}  // namespace

// ---------------------------------------------------------------------------
// ActionCamera
// ---------------------------------------------------------------------------

ActionCamera::ActionCamera() : _center(0, 0, 0), _eye(0, 0, FLT_EPSILON), _up(0, 1, 0) {}

void ActionCamera::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
}

ActionCamera* ActionCamera::clone() const {
  return gx::create<ActionCamera>([](ActionCamera*) { return true; });
}

// clone() is virtual, so an OrbitCamera, which inherits this method, wraps a copy carrying its own
// orbit numbers.
ActionInterval* ActionCamera::reverse() const {
  return ReverseTime::create(clone());
}

void ActionCamera::setEye(const Vec3& eye) {
  _eye = eye;
  updateTransform();
}

void ActionCamera::setEye(float x, float y, float z) {
  setEye(Vec3(x, y, z));
}

void ActionCamera::setCenter(const Vec3& center) {
  _center = center;
  updateTransform();
}

void ActionCamera::setUp(const Vec3& up) {
  _up = up;
  updateTransform();
}

void ActionCamera::updateTransform() {
  if (_target == nullptr) return;
  Mat4 lookAt;
  Mat4::createLookAt(_eye, _center, _up, &lookAt);

  // The view turns about the anchor point: move it to the origin, look, move it back.
  const Vec2 anchor = _target->getAnchorPointInPoints();
  const bool anchored = !anchor.equals(Vec2::ZERO);
  Mat4 m;
  if (anchored) m.translate(anchor.x, anchor.y, 0);
  m = m * lookAt;
  if (anchored) m.translate(-anchor.x, -anchor.y, 0);
  _target->setAdditionalTransform(&m);
}

// ---------------------------------------------------------------------------
// OrbitCamera
// ---------------------------------------------------------------------------

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
  return gx::create<OrbitCamera>([&](OrbitCamera* self) {
    return self->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
  });
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX) {
  if (!ActionInterval::initWithDuration(t)) return false;
  _radius = radius;
  _deltaRadius = deltaRadius;
  _angleZ = angleZ;
  _deltaAngleZ = deltaAngleZ;
  _angleX = angleX;
  _deltaAngleX = deltaAngleX;
  // The angle changes can be converted once here; the start angles wait for startWithTarget, since
  // either may still be NaN.
  _radDeltaZ = deltaAngleZ * kDegreesToRadians;
  _radDeltaX = deltaAngleX * kDegreesToRadians;
  return true;
}

OrbitCamera* OrbitCamera::clone() const {
  return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  float r, zenith, azimuth;
  sphericalRadius(&r, &zenith, &azimuth);
  // The measured values overwrite the NaN fields, so a later start, or a clone made after this
  // one, uses these numbers. The default eye and centre give radius 1, zenith 0 and azimuth 0.
  if (std::isnan(_radius)) _radius = r;
  if (std::isnan(_angleZ)) _angleZ = zenith * kRadiansToDegrees;
  if (std::isnan(_angleX)) _angleX = azimuth * kRadiansToDegrees;
  _radZ = _angleZ * kDegreesToRadians;
  _radX = _angleX * kDegreesToRadians;
}

void OrbitCamera::update(float time) {
  // With radius 1, angleZ 0, deltaAngleZ 90 and the rest 0, the eye starts FLT_EPSILON from the
  // centre along z; at time 1 za is π/2 and the eye lies the same distance away along x.
  const float r = (_radius + _deltaRadius * time) * FLT_EPSILON;
  const float za = _radZ + _radDeltaZ * time;
  const float xa = _radX + _radDeltaX * time;
  const Vec3 eye(_center.x + r * (std::sin(za) * std::cos(xa)), _center.y + r * (std::sin(za) * std::sin(xa)),
                 _center.z + r * std::cos(za));
  setEye(eye);
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
  const float ex = _eye.x - _center.x;
  const float ey = _eye.y - _center.y;
  const float ez = _eye.z - _center.z;
  float s = std::sqrt(ex * ex + ey * ey);
  float r = std::sqrt((ex * ex + ey * ey) + ez * ez);
  // An eye straight above or on the centre: keep the divisions below finite.
  if (s == 0.0f) s = FLT_EPSILON;
  if (r == 0.0f) r = FLT_EPSILON;

  // An eye exactly on the centre gives ez / r = 0, hence a zenith of π/2.
  float z = std::acos(ez / r);
  float a = std::asin(ey / s);
  // asin covers only −π/2 to π/2, the half where ex is not negative, so the other half is
  // mirrored: an offset of (−1, 0, 0) gives 0 first, then π.
  if (ex < 0) a = kPi - a;
  if (newRadius != nullptr) *newRadius = r / FLT_EPSILON;
  if (zenith != nullptr) *zenith = z;
  if (azimuth != nullptr) *azimuth = a;
}

}  // namespace gx
