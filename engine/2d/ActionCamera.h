// Camera actions give a node a view of its own: a look-at transform from an eye, a centre
// and an up vector, installed as the node's additional transform and turned about its
// anchor point, so the node and its children are drawn as seen from that eye.
// `ActionCamera` holds the three vectors and applies them whenever one is set; `OrbitCamera`
// moves the eye over a sphere around the centre during its run (how a scene is turned over).
//
// Distances from the centre count in units of FLT_EPSILON (2^−23): the default eye stands
// one such unit in front of the centre, and an orbit of radius 1 keeps that distance, so the
// view turns the node without moving it nearer or farther. Stopping leaves the last
// transform on the node.
#pragma once

#include "2d/ActionInterval.h"
#include "math/Vec3.h"

namespace gx {

class ActionCamera : public ActionInterval {
 public:
  // Centre (0, 0, 0), eye (0, 0, FLT_EPSILON), up (0, 1, 0) and a duration of 0; scripts
  // create cameras this way.
  ActionCamera();

  // Each setter stores its vector and at once applies the view to the target; before the
  // action has a target only the vector is stored.
  void setEye(const Vec3& eye);
  void setEye(float x, float y, float z);
  void setCenter(const Vec3& center);
  void setUp(const Vec3& up);
  const Vec3& getEye() const { return _eye; }
  const Vec3& getCenter() const { return _center; }
  const Vec3& getUp() const { return _up; }

  // Starts the clock only: the view reaches the node through a setter or an orbit update.
  void startWithTarget(Node* target) override;
  // A default camera: nothing of this one is copied.
  ActionCamera* clone() const override;
  // A ReverseTime around this camera.
  ActionInterval* reverse() const override;

 protected:
  ~ActionCamera() override = default;

  // Installs the look-at view, turned about the target's anchor point, on the target.
  void updateTransform();

  Vec3 _center;
  Vec3 _eye;
  Vec3 _up;
};

class OrbitCamera : public ActionCamera {
 public:
  // Angles in degrees. A radius or start angle that is not a number means: from where the
  // camera stands when the orbit starts.
  static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                             float angleX, float deltaAngleX);
  bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                        float angleX, float deltaAngleX);

  // The current eye around the current centre: the radius (in FLT_EPSILON units), the
  // zenith and the azimuth (radians). Null pointers are skipped.
  void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

  OrbitCamera* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  float _radius = 0;
  float _deltaRadius = 0;
  float _angleZ = 0;  // degrees
  float _deltaAngleZ = 0;
  float _angleX = 0;
  float _deltaAngleX = 0;
  float _radZ = 0;  // the same angles in radians
  float _radDeltaZ = 0;
  float _radX = 0;
  float _radDeltaX = 0;
};

}  // namespace gx
