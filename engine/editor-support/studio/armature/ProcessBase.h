// The playback clock shared by the armature-wide movement player and every bone's key-frame
// interpolator: it counts frames at a fixed 60 per second scaled by a speed factor, knows the
// length of the current pass and hands each tick to `updateHandler`.
#pragma once

#include "base/Ref.h"

namespace studio {

// Which phase of a pass the clock is in: negative values are the transition into a movement.
enum AnimationType {
  SINGLE_FRAME = -4,
  ANIMATION_NO_LOOP = -3,
  ANIMATION_TO_LOOP_FRONT = -2,
  ANIMATION_LOOP_FRONT = 0,
  ANIMATION_LOOP_BACK = 1,
  ANIMATION_MAX = 2,
};
constexpr int ONE_FRAME = SINGLE_FRAME;
constexpr int ENTER_ONCE = ANIMATION_NO_LOOP;
constexpr int ENTER_LOOP = ANIMATION_TO_LOOP_FRONT;
constexpr int LOOPING = ANIMATION_LOOP_FRONT;
constexpr int LOOPING_INITIAL = ANIMATION_LOOP_BACK;
constexpr int ONCE = ANIMATION_MAX;

class ProcessBase : public gx::Ref {
 public:
  ProcessBase() = default;
  ~ProcessBase() override = default;

  virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
  virtual void pause();
  virtual void resume();
  virtual void stop();
  // One tick of `dt` seconds; ticks over a second (a stall) are ignored.
  virtual void update(float dt);
  virtual int getCurrentFrameIndex();
  virtual void setProcessScale(float processScale) { _processScale = processScale; }
  virtual float getProcessScale() const { return _processScale; }
  virtual void setIsPause(bool pause) { _isPause = pause; }
  virtual bool isPause() const { return _isPause; }
  virtual void setIsComplete(bool complete) { _isComplete = complete; }
  virtual bool isComplete() const { return _isComplete; }
  virtual void setIsPlaying(bool playing) { _isPlaying = playing; }
  virtual bool isPlaying() const { return _isPlaying; }
  virtual float getCurrentPercent() const { return _currentPercent; }
  virtual int getRawDuration() const { return _rawDuration; }

 protected:
  virtual void gotoFrame(int frameIndex);
  virtual void updateHandler() {}
  // The pass ended: percent 1, complete, not playing.
  void finishPass() {
    _currentPercent = 1;
    _isComplete = true;
    _isPlaying = false;
  }

  float _processScale = 1.0f;      // speed factor applied to elapsed time
  bool _isPause = true;
  bool _isComplete = true;
  bool _isPlaying = false;
  float _currentPercent = 0.0f;    // progress through the current pass (may exceed 1 for a tick)
  int _rawDuration = 0;            // length of the movement in frames
  int _loopType = LOOPING_INITIAL;  // see AnimationType
  int _tweenEasing = 0;            // the movement's easing code
  float _animationInternal = 1.0f / 60.0f;  // length of one frame
  int _durationTween = 0;          // frames of one pass after the transition
  float _currentFrame = 0.0f;      // frames elapsed in the current pass
  int _curFrameIndex = 0;
  int _nextFrameIndex = 0;         // frames of the current pass: the transition, then a pass
};

}  // namespace studio
