// A node that holds a projection (perspective or orthographic) and derives its view
// matrix from its own world transform. Each visible camera of a scene gives one pass over
// the scene's tree; nodes choose the cameras that see them by their camera mask, matched
// against the camera's flag. A camera joins its scene's camera list when it enters the
// scene and leaves it on exit. The scene's default camera (flag 1) is made with the scene
// and set up from the director's projection.
#pragma once

#include "2d/Node.h"
#include "math/Frustum.h"

namespace gx {

// The camera bits matched against node camera masks.
enum class CameraFlag {
  DEFAULT = 1,
  USER1 = 1 << 1,
  USER2 = 1 << 2,
  USER3 = 1 << 3,
  USER4 = 1 << 4,
  USER5 = 1 << 5,
  USER6 = 1 << 6,
  USER7 = 1 << 7,
  USER8 = 1 << 8,
};

class Camera : public Node {
  friend class Scene;

 public:
  enum class Type {
    PERSPECTIVE = 1,
    ORTHOGRAPHIC = 2,
  };

  // A camera set up by initDefault from the director's projection.
  static Camera* create();
  static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
  static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);
  // The running scene's default camera, or null when no scene runs.
  static Camera* getDefaultCamera();
  // The camera whose pass Scene::render is running; null outside it.
  static const Camera* getVisitingCamera() { return _visitingCamera; }

  // Sets the camera up from the director's projection and window size.
  bool initDefault();

  Type getType() const { return _type; }
  CameraFlag getCameraFlag() const { return static_cast<CameraFlag>(_cameraFlag); }
  void setCameraFlag(CameraFlag flag) { _cameraFlag = static_cast<unsigned short>(flag); }

  // Turns the camera so that it looks at the target with the given up direction.
  virtual void lookAt(const Vec3& target, const Vec3& up = Vec3::UNIT_Y);

  const Mat4& getProjectionMatrix() const { return _projection; }
  const Mat4& getViewMatrix() const;
  const Mat4& getViewProjectionMatrix() const;

  // Maps a screen point (y down, z in 0..1 for near..far) into the world.
  void unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;
  bool isVisibleInFrustum(const AABB* aabb) const;
  // The distance in front of the camera of the transform's translation.
  float getDepthInView(const Mat4& transform) const;

  void onEnter() override;
  void onExit() override;

 protected:
  Camera() = default;
  ~Camera() override = default;

  void setScene(Scene* scene);

  static Camera* _visitingCamera;

  Scene* _scene = nullptr;  // the scene whose camera list holds this camera; not retained
  Mat4 _projection;
  mutable Mat4 _view;            // inverse of _viewInv
  mutable Mat4 _viewInv;         // the node-to-world matrix _view was last computed from
  mutable Mat4 _viewProjection;  // _projection × _view
  Vec3 _up;
  Type _type = Type::PERSPECTIVE;
  float _fieldOfView = 0;   // degrees, perspective cameras
  float _zoom[2] = {0, 0};  // width and height, orthographic cameras
  float _aspectRatio = 0;
  float _nearPlane = 0;
  float _farPlane = 0;
  mutable bool _viewProjectionDirty = true;
  unsigned short _cameraFlag = 1;  // 1 marks a default camera
  mutable Frustum _frustum;
  mutable bool _frustumDirty = true;
};

}  // namespace gx
