/*
 * Turns elapsed seconds into a frame count and a fraction of the current pass: play sets the pass
 * length, update advances the count and calls updateHandler, and gotoFrame moves from the
 * transition into the movement itself.
 */
#include "editor-support/studio/armature/ProcessBase.h"

#include <cmath>

#include "math/NumberCasts.h"

namespace studio {

void ProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing) {
  _isComplete = false;
  _isPause = false;
  _isPlaying = true;
  _currentFrame = 0.0f;
  _nextFrameIndex = durationTo;
  _tweenEasing = tweenEasing;
}

void ProcessBase::pause() {
  _isPause = true;
  _isPlaying = false;
}

void ProcessBase::resume() {
  _isPause = false;
  _isPlaying = true;
}

void ProcessBase::stop() {
  _isComplete = true;
  _isPlaying = false;
}

void ProcessBase::update(float dt) {
  if (_isComplete || _isPause) return;
  if (_rawDuration <= 0 || dt > 1.0f) return;
  if (_nextFrameIndex <= 0) {
    _currentPercent = 1.0f;
    _currentFrame = 0.0f;
  } else {
    // Time is counted in frames of 1/60 s whatever the real frame rate.
    _currentFrame += _processScale * (dt / _animationInternal);
    _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
    // With a pass of 10 frames standing at 9.5, one more frame gives percent 1.05 while the count
    // wraps to 0.5.
    _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
  }
  updateHandler();
}

void ProcessBase::gotoFrame(int frameIndex) {
  if (_loopType == ENTER_ONCE) {
    _loopType = ONCE;
  } else if (_loopType == ENTER_LOOP) {
    _loopType = LOOPING;
  }
  _curFrameIndex = frameIndex;
  _nextFrameIndex = _durationTween;
}

int ProcessBase::getCurrentFrameIndex() {
  // Frames count from 0, so a duration of 11 at percent 0.5 gives frame 5.
  _curFrameIndex = gx::saturatingCast<int>((static_cast<double>(_rawDuration) - 1) * _currentPercent);
  return _curFrameIndex;
}

}  // namespace studio
