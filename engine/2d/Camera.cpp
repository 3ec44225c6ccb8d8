/*
 * Builds a projection for each kind of camera and derives the view from the node's world
 * transform. The view is computed on demand: getViewMatrix notices a moved node, refreshes the
 * cached matrices and marks what depends on them as stale, and getViewProjectionMatrix and
 * unproject build on that. Code that replaces _projection has to set both dirty flags, as the
 * factories and initDefault do. Entering and leaving a scene goes through setScene, which keeps
 * _scene and the scene's camera list in step.
 */
#include "2d/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "2d/Scene.h"
#include "base/Director.h"

namespace gx {

namespace {

constexpr float kCameraRadiansToDegrees = 57.29578f;
// The ratio of the window height to the eye distance that gives a 60 degree view.
constexpr float kZEyeRatio = 1.1566f;

}  // namespace

Camera* Camera::_visitingCamera = nullptr;

Camera* Camera::create() {
  auto* camera = new (std::nothrow) Camera();
  if (camera == nullptr) return nullptr;
  camera->initDefault();
  camera->autorelease();
  return camera;
}

// Sets only the projection; unlike create, it leaves placing and turning the camera to the caller.
Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
  auto* camera = new (std::nothrow) Camera();
  if (camera == nullptr) return nullptr;
  camera->_fieldOfView = fieldOfView;
  camera->_aspectRatio = aspectRatio;
  camera->_nearPlane = nearPlane;
  camera->_farPlane = farPlane;
  camera->_type = Type::PERSPECTIVE;
  Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &camera->_projection);
  camera->_viewProjectionDirty = true;
  camera->_frustumDirty = true;
  camera->autorelease();
  return camera;
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
  auto* camera = new (std::nothrow) Camera();
  if (camera == nullptr) return nullptr;
  camera->_zoom[0] = zoomX;
  camera->_zoom[1] = zoomY;
  camera->_nearPlane = nearPlane;
  camera->_farPlane = farPlane;
  camera->_type = Type::ORTHOGRAPHIC;
  // The visible area starts at the camera's origin and is not centred on it: with zoomX 960, x = 0
  // falls on the left edge, 480 in the middle and 960 on the right edge.
  Mat4::createOrthographicOffCenter(0, zoomX, 0, zoomY, nearPlane, farPlane, &camera->_projection);
  camera->_viewProjectionDirty = true;
  camera->_frustumDirty = true;
  camera->autorelease();
  return camera;
}

Camera* Camera::getDefaultCamera() {
  Scene* scene = Director::getInstance()->getRunningScene();
  return scene != nullptr ? scene->getDefaultCamera() : nullptr;
}

bool Camera::initDefault() {
  Director* director = Director::getInstance();
  const Size size = director->getWinSize();
  switch (director->getProjection()) {
    case Director::PROJECTION_2D:
      _zoom[0] = size.width;
      _zoom[1] = size.height;
      _nearPlane = -1024;
      _farPlane = 1024;
      _type = Type::ORTHOGRAPHIC;
      Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, _nearPlane, _farPlane, &_projection);
      _viewProjectionDirty = true;
      _frustumDirty = true;
      setPosition3D(Vec3(0, 0, 0));
      setRotation3D(Vec3(0, 0, 0));
      break;
    case Director::PROJECTION_3D: {
      // At this distance a 60 degree view spans exactly the window height at z = 0, so points
      // there match window points. A height of 640 gives an eye distance of about 553.
      const float zeye = size.height / kZEyeRatio;
      _fieldOfView = 60;
      _aspectRatio = size.width / size.height;
      _nearPlane = 10;
      // Reaches half a window height behind the z = 0 plane: for a height of 640, about 553 + 320
      // = 873 from the eye.
      _farPlane = zeye + size.height / 2.0f;
      _type = Type::PERSPECTIVE;
      Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
      _viewProjectionDirty = true;
      _frustumDirty = true;
      // The position has to be set before lookAt, which measures the viewing direction from it.
      setPosition3D(Vec3(size.width / 2.0f, size.height / 2.0f, zeye));
      lookAt(Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
      break;
    }
    default:
      break;  // a custom projection is set up by whoever chose it
  }
  return true;
}

// Builds three perpendicular axes and turns them into Euler angles for setRotation3D. The target
// must differ from the camera's position and up must not be parallel to the line of sight;
// otherwise an axis has zero length and no direction.
void Camera::lookAt(const Vec3& lookAtPos, const Vec3& up) {
  Vec3 upv = up;
  upv.normalize();
  Vec3 zaxis;
  // The z axis points from the target back to the camera, because a camera looks along its
  // negative z.
  Vec3::subtract(getPosition3D(), lookAtPos, &zaxis);
  zaxis.normalize();
  Vec3 xaxis;
  Vec3::cross(upv, zaxis, &xaxis);
  xaxis.normalize();
  Vec3 yaxis;
  Vec3::cross(zaxis, xaxis, &yaxis);
  yaxis.normalize();

  Mat4 rotation;
  // The matrix is stored by columns, so each axis fills one group of four.
  rotation.m[0] = xaxis.x;
  rotation.m[1] = xaxis.y;
  rotation.m[2] = xaxis.z;
  rotation.m[3] = 0;
  rotation.m[4] = yaxis.x;
  rotation.m[5] = yaxis.y;
  rotation.m[6] = yaxis.z;
  rotation.m[7] = 0;
  rotation.m[8] = zaxis.x;
  rotation.m[9] = zaxis.y;
  rotation.m[10] = zaxis.z;
  rotation.m[11] = 0;
  Quaternion q;
  Quaternion::createFromRotationMatrix(rotation, &q);

  const float rotx = std::atan2(2 * (q.w * q.x + q.y * q.z), 1 - 2 * (q.x * q.x + q.y * q.y));
  // Rounding can push the sine slightly past 1 or -1, where asin would return NaN; the clamp
  // prevents that.
  const float roty = std::asin(std::clamp(2 * (q.w * q.y - q.z * q.x), -1.0f, 1.0f));
  const float rotz = -std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
  setRotation3D(Vec3(rotx * kCameraRadiansToDegrees, roty * kCameraRadiansToDegrees, rotz * kCameraRadiansToDegrees));
}

const Mat4& Camera::getViewMatrix() const {
  Mat4 viewInv(getNodeToWorldTransform());
  // Comparing with the matrix of the last computation shows whether the camera or an ancestor
  // moved, and saves the inversion when none did. _viewInv and _view must be replaced together, or
  // the comparison would vouch for an outdated view.
  if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0) {
    _viewProjectionDirty = true;
    _frustumDirty = true;
    _viewInv = viewInv;
    _view = viewInv.getInversed();
  }
  return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
  // Called for its side effect: it may set _viewProjectionDirty, so it has to come before the
  // test.
  getViewMatrix();
  if (_viewProjectionDirty) {
    _viewProjectionDirty = false;
    Mat4::multiply(_projection, _view, &_viewProjection);
  }
  return _viewProjection;
}

void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const {
  // The source is read completely here, so src and dst may be the same vector. In a 960 x 640
  // viewport the point (480, 160) becomes (0.5, 0.75), then (0, 0.5) in the -1..1 range that the
  // inverse matrix expects.
  Vec4 screen(src->x / viewport.width, (viewport.height - src->y) / viewport.height, src->z, 1.0f);
  screen.x = screen.x * 2.0f - 1.0f;
  screen.y = screen.y * 2.0f - 1.0f;
  screen.z = screen.z * 2.0f - 1.0f;
  getViewProjectionMatrix().getInversed().transformVector(screen, &screen);
  // Dividing by w undoes the perspective; a w of zero leaves the point undivided.
  if (screen.w != 0.0f) {
    screen.x /= screen.w;
    screen.y /= screen.w;
    screen.z /= screen.w;
  }
  dst->set(screen.x, screen.y, screen.z);
}

bool Camera::isVisibleInFrustum(const AABB* aabb) const {
  if (_frustumDirty) {
    _frustum.initFrustum(getViewProjectionMatrix());
    _frustumDirty = false;
  }
  return !_frustum.isOutOfFrustum(*aabb);
}

float Camera::getDepthInView(const Mat4& transform) const {
  const Mat4 view = getNodeToWorldTransform().getInversed();
  const float* v = view.m;
  const float* t = transform.m;
  // This is the z of the translation in view space, negated because the view looks along negative
  // z. For an unturned camera at z = 500 and a node at z = 100 it is -(100 - 500) = 400; something
  // behind the camera gives a negative value.
  return -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
}

// Leaves the old scene's list before joining the new one, and the second search prevents a
// duplicate entry. Null only leaves.
void Camera::setScene(Scene* scene) {
  if (_scene == scene) return;
  if (_scene != nullptr) {
    auto& cameras = _scene->_cameras;
    auto found = std::find(cameras.begin(), cameras.end(), this);
    if (found != cameras.end()) cameras.erase(found);
    _scene = nullptr;
  }
  if (scene != nullptr) {
    _scene = scene;
    auto& cameras = _scene->_cameras;
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) cameras.push_back(this);
  }
}

void Camera::onEnter() {
  if (_scene == nullptr) {
    if (Scene* scene = getScene()) setScene(scene);
  }
  Node::onEnter();
}

void Camera::onExit() {
  // Clearing _scene also lets the next onEnter look the scene up again, so the camera can move to
  // another scene.
  setScene(nullptr);
  Node::onExit();
}

}  // namespace gx
