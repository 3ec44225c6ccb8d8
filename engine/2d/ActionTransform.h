// Interval actions that change a node's rotation, position, skew and scale. Each captures
// the node's current value when it starts and sets the interpolated value in `update` (t),
// t running from 0 to 1. The To actions aim at an absolute value, the By actions add an
// amount; only the By actions (and MoveTo, which remembers the move it computed) reverse.
//
// The position actions are additive: every frame they first take over whatever moved the
// node since their own last write, so several of them on one node, or a script moving the
// node meanwhile, combine instead of overwriting each other.
#pragma once

#include "2d/ActionInterval.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

namespace gx {

// A cubic Bézier path relative to its start: it leaves towards the first control point and
// arrives from the second.
typedef struct _ccBezierConfig {
  Vec2 endPosition;
  Vec2 controlPoint_1;
  Vec2 controlPoint_2;
} ccBezierConfig;

// Turns towards an angle by the shorter way round. The one- and two-angle forms act on the
// 2D rotation (the x and y skew-rotations); the vector form on the 3D rotation.
class RotateTo : public ActionInterval {
 public:
  static RotateTo* create(float duration, float dstAngle);
  static RotateTo* create(float duration, float dstAngleX, float dstAngleY);
  static RotateTo* create(float duration, const Vec3& dstAngle3D);

  RotateTo* clone() const override;
  RotateTo* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  static RotateTo* createWithAngle(float duration, const Vec3& dstAngle, bool is3D);
  // Reduces the start to one turn (keeping its sign) and picks the shorter difference.
  static void calculateAngles(float& startAngle, float& diffAngle, float dstAngle);

  bool _is3D = false;
  Vec3 _dstAngle;
  Vec3 _startAngle;
  Vec3 _diffAngle;
};

class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(float duration, float deltaAngle);
  static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
  static RotateBy* create(float duration, const Vec3& deltaAngle3D);

  RotateBy* clone() const override;
  RotateBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  static RotateBy* createWithAngle(float duration, const Vec3& deltaAngle, bool is3D);

  bool _is3D = false;
  Vec3 _deltaAngle;
  Vec3 _startAngle;
};

class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(float duration, const Vec2& deltaPosition);
  static MoveBy* create(float duration, const Vec3& deltaPosition);

  MoveBy* clone() const override;
  MoveBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  Vec3 _positionDelta;
  Vec3 _startPosition;     // moved along with outside changes of the node's position
  Vec3 _previousPosition;  // what this action last wrote
};

// A move by the difference between the end position and where the node is when it starts;
// its reverse moves back by the difference the last start computed.
class MoveTo : public MoveBy {
 public:
  static MoveTo* create(float duration, const Vec2& position);
  static MoveTo* create(float duration, const Vec3& position);

  MoveTo* clone() const override;
  void startWithTarget(Node* target) override;

 protected:
  Vec3 _endPosition;
};

// Skews towards an angle pair. The x skew is reduced to half a turn, the y skew to a turn.
class SkewTo : public ActionInterval {
 public:
  static SkewTo* create(float t, float sx, float sy);

  SkewTo* clone() const override;
  SkewTo* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  float _skewX = 0;  // the amounts of a SkewBy; 0 for a SkewTo
  float _skewY = 0;
  float _startSkewX = 0;
  float _startSkewY = 0;
  float _endSkewX = 0;
  float _endSkewY = 0;
  float _deltaX = 0;
  float _deltaY = 0;
};

class SkewBy : public SkewTo {
 public:
  static SkewBy* create(float t, float deltaSkewX, float deltaSkewY);

  SkewBy* clone() const override;
  SkewBy* reverse() const override;
  void startWithTarget(Node* target) override;
};

// Jumps along a line: `jumps` parabolic hops of the given height (a negative count is taken
// as 0: a straight move).
class JumpBy : public ActionInterval {
 public:
  static JumpBy* create(float duration, const Vec2& position, float height, int jumps);

  JumpBy* clone() const override;
  JumpBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  Vec2 _startPosition;
  Vec2 _delta;
  float _height = 0;
  int _jumps = 0;
  Vec2 _previousPosition;
};

class JumpTo : public JumpBy {
 public:
  static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

  JumpTo* clone() const override;
  JumpTo* reverse() const override;
  void startWithTarget(Node* target) override;

 protected:
  Vec2 _endPosition;
};

// Follows a cubic Bézier path given relative to the start.
class BezierBy : public ActionInterval {
 public:
  static BezierBy* create(float t, const ccBezierConfig& c);

  BezierBy* clone() const override;
  BezierBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  ccBezierConfig _config;
  Vec2 _startPosition;
  Vec2 _previousPosition;
};

// Follows a cubic Bézier path given in absolute points.
class BezierTo : public BezierBy {
 public:
  static BezierTo* create(float t, const ccBezierConfig& c);

  BezierTo* clone() const override;
  BezierTo* reverse() const override;
  void startWithTarget(Node* target) override;

 protected:
  ccBezierConfig _toConfig;
};

// Scales towards end factors; the two-factor form scales z towards 1.
class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float duration, float s);
  static ScaleTo* create(float duration, float sx, float sy);
  static ScaleTo* create(float duration, float sx, float sy, float sz);

  ScaleTo* clone() const override;
  ScaleTo* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  // A new T (ScaleTo or ScaleBy) with the three end factors.
  template <class T>
  static T* createWithScales(float duration, float sx, float sy, float sz);

  float _startScaleX = 0;
  float _startScaleY = 0;
  float _startScaleZ = 0;
  float _endScaleX = 0;  // end factors (ScaleBy: the factors)
  float _endScaleY = 0;
  float _endScaleZ = 0;
  float _deltaX = 0;
  float _deltaY = 0;
  float _deltaZ = 0;
};

// Multiplies the scale by factors.
class ScaleBy : public ScaleTo {
 public:
  static ScaleBy* create(float duration, float s);
  static ScaleBy* create(float duration, float sx, float sy);
  static ScaleBy* create(float duration, float sx, float sy, float sz);

  ScaleBy* clone() const override;
  ScaleBy* reverse() const override;
  void startWithTarget(Node* target) override;
};

}  // namespace gx
