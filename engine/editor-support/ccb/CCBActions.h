// The actions that the animation manager builds from keyframes: setting a sprite frame at a
// point of a timeline, playing a sound effect, three rotations that turn a node (or one of its
// skew rotations) by the plain difference of the angles, without the wrap into one half turn
// that the general rotate action does, and an easing that jumps straight to the end.
#pragma once

#include <string>

#include "2d/ActionEase.h"
#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/SpriteFrame.h"
#include "base/RefPtr.h"

namespace ccb {

// Gives a sprite target the held frame; a null frame, or a target that is no sprite, is left
// alone.
class CCBSetSpriteFrame : public gx::ActionInstant {
 public:
  static CCBSetSpriteFrame* create(gx::SpriteFrame* spriteFrame);

  CCBSetSpriteFrame* clone() const override;
  CCBSetSpriteFrame* reverse() const override;
  void update(float time) override;

 private:
  gx::RefPtr<gx::SpriteFrame> _spriteFrame;  // may be null
};

// Plays the sound once through the simple audio engine. The pitch, pan and gain of the
// keyframe are kept but every timeline sound plays at the engine's defaults, and the effect's
// id is not kept: stopping the timeline does not stop the sound.
class CCBSoundEffect : public gx::ActionInstant {
 public:
  static CCBSoundEffect* actionWithSoundFile(const std::string& file, float pitch, float pan, float gain);

  CCBSoundEffect* clone() const override;
  CCBSoundEffect* reverse() const override;
  void update(float time) override;

 private:
  std::string _soundFile;
  float _pitch = 1;
  float _pan = 0;
  float _gain = 1;
};

// The rotations share one shape; which of the node's angles they drive is the axis.
class CCBRotateBase : public gx::ActionInterval {
 public:
  void startWithTarget(gx::Node* target) override;
  void update(float time) override;

 protected:
  enum class Axis { ROTATION, SKEW_X, SKEW_Y };
  explicit CCBRotateBase(Axis axis) : _axis(axis) {}
  bool initWithDuration(float duration, float angle);
  float angleOf(gx::Node* node) const;

  Axis _axis;
  float _startAngle = 0;
  float _dstAngle = 0;
  float _diffAngle = 0;  // used as it is: 350 to 10 turns back through 340 degrees
};

class CCBRotateTo : public CCBRotateBase {
 public:
  static CCBRotateTo* create(float duration, float angle);
  CCBRotateTo() : CCBRotateBase(Axis::ROTATION) {}
  CCBRotateTo* clone() const override;
  CCBRotateTo* reverse() const override { return nullptr; }
};

class CCBRotateXTo : public CCBRotateBase {
 public:
  static CCBRotateXTo* create(float duration, float angle);
  CCBRotateXTo() : CCBRotateBase(Axis::SKEW_X) {}
  CCBRotateXTo* clone() const override;
  CCBRotateXTo* reverse() const override { return nullptr; }
};

class CCBRotateYTo : public CCBRotateBase {
 public:
  static CCBRotateYTo* create(float duration, float angle);
  CCBRotateYTo() : CCBRotateBase(Axis::SKEW_Y) {}
  CCBRotateYTo* clone() const override;
  CCBRotateYTo* reverse() const override { return nullptr; }
};

// Shows the inner action's end state from the first step of the segment on.
class CCBEaseInstant : public gx::ActionEase {
 public:
  static CCBEaseInstant* create(gx::ActionInterval* action);

  CCBEaseInstant* clone() const override;
  CCBEaseInstant* reverse() const override;
  void update(float time) override;
};

}  // namespace ccb
