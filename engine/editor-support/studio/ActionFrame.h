// The key frames of a 1.x UI action: each states one property of a widget (position, scale,
// rotation, colour or opacity) at one frame number, and builds the engine action that takes
// the widget there over a given duration, wrapped in the easing the frame names. The frames
// hold data only; their track chains the actions.
#pragma once

#include <vector>

#include "base/Ref.h"
#include "base/Types.h"
#include "math/Vec2.h"

namespace gx {
class ActionInterval;
}

namespace studio {

// Frame types, also the index of a frame's list in its track.
enum FrameType {
  kKeyframeMove = 0,
  kKeyframeScale,
  kKeyframeRotate,
  kKeyframeTint,
  kKeyframeFade,
  kKeyframeMax
};

class ActionFrame : public gx::Ref {
 public:
  ActionFrame() = default;
  ~ActionFrame() override = default;

  void setFrameIndex(int index) { _frameIndex = index; }
  int getFrameIndex() const { return _frameIndex; }
  void setFrameTime(float time) { _frameTime = time; }
  float getFrameTime() const { return _frameTime; }
  void setFrameType(int type) { _frameType = type; }
  int getFrameType() const { return _frameType; }
  void setEasingType(int type) { _easingType = type; }
  int getEasingType() const { return _easingType; }

  // The eased action reaching this frame's value in `duration` seconds; null for a plain frame.
  virtual gx::ActionInterval* getAction(float duration);
  // The eased action from `srcFrame` (the previous frame of the same track) to this one.
  virtual gx::ActionInterval* getAction(float duration, ActionFrame* srcFrame);
  // Replaces the custom easing's parameters with a copy of `parameter`.
  virtual void setEasingParameter(const std::vector<float>& parameter);
  // `action` wrapped in the frame's easing (code -1 custom, 0 linear, 1 to 30 the named
  // curves, any other none); null for a null action.
  virtual gx::ActionInterval* getEasingAction(gx::ActionInterval* action);

 protected:
  int _frameType = 0;
  int _frameIndex = 0;
  float _frameTime = 0.0f;
  int _easingType = 0;
  std::vector<float> _Parameter;  // the custom easing's parameters
};

class ActionMoveFrame : public ActionFrame {
 public:
  ActionMoveFrame();
  void setPosition(gx::Vec2 position) { _position = position; }
  gx::Vec2 getPosition() const { return _position; }
  gx::ActionInterval* getAction(float duration) override;
  using ActionFrame::getAction;

 private:
  gx::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
 public:
  ActionScaleFrame();
  void setScaleX(float scaleX) { _scaleX = scaleX; }
  float getScaleX() const { return _scaleX; }
  void setScaleY(float scaleY) { _scaleY = scaleY; }
  float getScaleY() const { return _scaleY; }
  gx::ActionInterval* getAction(float duration) override;
  using ActionFrame::getAction;

 private:
  float _scaleX = 1.0f;
  float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame {
 public:
  ActionRotationFrame();
  void setRotation(float rotation) { _rotation = rotation; }
  float getRotation() const { return _rotation; }
  gx::ActionInterval* getAction(float duration) override;
  // Turns by the difference to the previous rotation frame.
  gx::ActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

 private:
  float _rotation = 0.0f;
};

class ActionTintFrame : public ActionFrame {
 public:
  ActionTintFrame();
  void setColor(gx::Color3B color) { _color = color; }
  gx::Color3B getColor() const { return _color; }
  gx::ActionInterval* getAction(float duration) override;
  using ActionFrame::getAction;

 private:
  gx::Color3B _color = gx::Color3B::WHITE;
};

class ActionFadeFrame : public ActionFrame {
 public:
  ActionFadeFrame();
  void setOpacity(int opacity) { _opacity = static_cast<float>(opacity); }
  int getOpacity() const { return static_cast<int>(_opacity); }
  gx::ActionInterval* getAction(float duration) override;
  using ActionFrame::getAction;

 private:
  float _opacity = 255.0f;
};

}  // namespace studio
