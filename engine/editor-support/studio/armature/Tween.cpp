/*
 * Interpolates one bone's key frames and writes the result into the tween data it shares with that
 * bone. play chooses the track and sets up the blend into it; on later ticks updateHandler moves
 * from blending to playing, and updateFrameData turns the clock's percent into a position within a
 * segment. findSegment picks the two key frames, setBetween stores the first and the difference in
 * _from and _between, and tweenNodeTo evaluates them. Frame events are raised during that search,
 * so a listener can run in the middle of a tick and even free the bone.
 */
#include "editor-support/studio/armature/Tween.h"

#include <algorithm>
#include <cmath>

#include "base/ConsoleLog.h"
#include "base/RefPtr.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "math/NumberCasts.h"

namespace studio {

namespace {
constexpr float kTweenRestPoseVersion = 0.3f;  // from this data version the rest pose is kept apart
}

Tween* Tween::create(Bone* bone) {
  return gx::create<Tween>([](Tween* tween, Bone* owner) { return tween->init(owner); }, bone);
}

Tween::~Tween() = default;

Bone* Tween::ownerBone() const {
  return static_cast<Bone*>(_bone.get());
}

void Tween::setAnimation(ArmatureAnimation* animation) {
  _animation = animation;
}

bool Tween::init(Bone* bone) {
  // A bone's own tween writes that bone's pose and plays the movements of what it shows, as its
  // armature's player tells it: naming another bone, it would play that bone's child armature,
  // which may be the armature playing it.
  Bone* owner = ownerBone();
  if (owner != nullptr && owner != bone && owner->getTween() == this) {
    gx::log("Tween::init: the tween is another bone's");
    return false;
  }
  _from = gx::RefPtr<FrameData>::adopt(new FrameData());
  _between = gx::RefPtr<FrameData>::adopt(new FrameData());
  _bone.reset(bone);
  // A null bone is accepted and leaves the tween data and the player null; play then stops at once
  // and updateHandler returns early.
  _tweenData = bone != nullptr ? bone->getTweenData() : nullptr;
  if (_tweenData != nullptr) _tweenData->displayIndex = -1;
  _animation = bone != nullptr && bone->getArmature() != nullptr ? bone->getArmature()->getAnimation() : nullptr;
  return true;
}

// An empty segment at time 0 contains no time at all, so the next updateFrameData cannot reuse it
// and, unless the time lies outside the key frames, searches from key frame 0.
void Tween::resetSegment() {
  _betweenDuration = 0;
  _totalDuration = 0;
  _fromIndex = 0;
  _toIndex = 0;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing) {
  ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
  _loopType = loop != 0 ? ENTER_LOOP : ENTER_ONCE;
  resetSegment();
  // Has to be compared before the new track is stored on the next line.
  const bool different = movementBoneData != _movementBoneData;
  _movementBoneData = movementBoneData;
  Bone* bone = ownerBone();
  if (_movementBoneData == nullptr || _movementBoneData->frameDatas.empty() || _tweenData == nullptr ||
      bone == nullptr) {
    // Nothing to play: the animation never hands an empty track, a script might, or a tween
    // whose bone is gone.
    stop();
    return;
  }
  // A float holds a track's frame count only to 24 bits: a count near INT_MAX rounds beyond it.
  _rawDuration = gx::saturatingCast<int>(_movementBoneData->duration);
  FrameData* first = _movementBoneData->getFrameData(0);
  // The blend below passes the tween data itself to setBetween as the starting frame, and
  // arriveKeyFrame shows that frame's display. Setting the index here makes the new movement's
  // display appear when the blend starts, not when it ends.
  _tweenData->displayIndex = first->displayIndex;

  Armature* armature = bone->getArmature();
  if (armature != nullptr && armature->getArmatureData() != nullptr &&
      armature->getArmatureData()->dataVersion >= kTweenRestPoseVersion) {
    // The bone adds the rest pose back in its update: turn the pose into key-frame form.
    TransformHelp::nodeSub(*_tweenData, *bone->getBoneData());
    // Subtracting equal scales gives 0, while a key frame at rest has scale 1: a pose of 1.5 over
    // a rest scale of 1.5 becomes 0, then 1.
    _tweenData->scaleX += 1;
    _tweenData->scaleY += 1;
  }

  if (_rawDuration == 0) {
    _loopType = ONE_FRAME;
    if (durationTo == 0) {
      setBetween(first, first);
    } else {
      setBetween(_tweenData, first);
    }
    // A hold left over from an earlier track would make updateHandler skip writing the pose.
    _frameTweenEasing = 0;
  } else if (_movementBoneData->frameDatas.size() > 1) {
    // The track's scale stretches its playing time: 20 frames at scale 1.5 take 30.
    _durationTween = gx::saturatingCast<int>(static_cast<double>(durationTween) * _movementBoneData->scale);
    if (loop != 0 && _movementBoneData->delay != 0) {
      // Blend from the current pose to where the shifted track starts.
      setBetween(_tweenData, tweenNodeTo(updateFrameData(1 - _movementBoneData->delay), _between));
    } else if (!different || durationTo == 0) {
      setBetween(first, first);
    } else {
      setBetween(_tweenData, first);
    }
  }
  // Percent 0 yields the starting pose, so the tween data is valid before the first tick.
  tweenNodeTo(0);
}

void Tween::gotoAndPlay(int frameIndex) {
  ProcessBase::gotoFrame(frameIndex);
  resetSegment();
  _isPlaying = true;
  _isComplete = _isPause = false;
  // A movement one frame long has nowhere to go: percent 0 rather than 0/0.
  _currentPercent = _rawDuration > 1 ? static_cast<float>(_curFrameIndex) / static_cast<float>(_rawDuration - 1) : 0.0f;
  _currentFrame = _nextFrameIndex * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex) {
  // The order matters: gotoAndPlay clears the pause flag, so pausing first would have no effect.
  gotoAndPlay(frameIndex);
  pause();
}

void Tween::updateHandler() {
  if (_movementBoneData == nullptr || ownerBone() == nullptr) return;
  if (_currentPercent >= 1) {
    switch (_loopType) {
      case ONE_FRAME:
      case ONCE:
        finishPass();
        break;
      case ENTER_ONCE:
        _loopType = ONCE;
        // Carries the time that overshot the blend into the movement. At percent 1.2 of a 10-frame
        // blend, 2 frames are left over; in a 40-frame movement that is 0.05. This needs the
        // blend's _nextFrameIndex, which is replaced only afterwards.
        _currentPercent = _durationTween <= 0 ? 1.0f
                                              : (_currentPercent - 1) * _nextFrameIndex / static_cast<float>(_durationTween);
        // The leftover can cover the whole movement, and a movement without length counts as
        // finished at once.
        if (_currentPercent >= 1) {
          finishPass();
        } else {
          _nextFrameIndex = _durationTween;
          _currentFrame = _currentPercent * _nextFrameIndex;
          resetSegment();
        }
        break;
      case ENTER_LOOP:
        _loopType = LOOPING;
        // At least 1, since the frame count is used as a divisor below and in the wrap of later
        // laps.
        _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
        if (_movementBoneData->delay != 0) {
          // Starts at the point the blend in play aimed for: a delay of 0.25 over 40 frames gives
          // frame 30 and percent 0.75.
          _currentFrame = (1 - _movementBoneData->delay) * static_cast<float>(_nextFrameIndex);
          _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
        } else {
          _currentPercent = 0;
          _currentFrame = 0;
        }
        resetSegment();
        break;
      default:
        // Only the frame counter wraps, for example from 42 to 2 with 40 frames. The percent keeps
        // its value for this tick, so updateFrameData still sees the end being passed.
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
        break;
    }
  }
  float percent = _currentPercent;
  if (_currentPercent < 1 && _loopType < 0) {
    // Eases the entering blend so that it slows towards its end: halfway through, 0.5 becomes
    // about 0.71.
    _currentPercent = static_cast<float>(std::sin(_currentPercent * M_PI / 2));
    percent = _currentPercent;
  }
  // The switch above may just have changed the loop type, so the tick that ends a blend can
  // already sample the track.
  if (_loopType >= 0) percent = updateFrameData(_currentPercent);
  // A held segment writes nothing here, and the tween data keeps the pose it has.
  if (_frameTweenEasing != kHoldEasing) tweenNodeTo(percent);
}

void Tween::setBetween(FrameData* from, FrameData* to, bool limit) {
  if (from == nullptr || to == nullptr) return;
  // A negative index means that the key frame shows nothing. The pose of the visible side then
  // serves for both ends with a zero difference, so the bone does not slide to or from a hidden
  // frame's pose.
  if (from->displayIndex < 0 && to->displayIndex >= 0) {
    _from->copy(to);
    _between->subtract(to, to, limit);
  } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
    _from->copy(from);
    _between->subtract(to, to, limit);
  } else {
    _from->copy(from);
    _between->subtract(from, to, limit);
  }
  if (!from->isTween) {
    _tweenData->copy(from);
    // play passes the tween data back in as `from`; with the copied flag left false, that blend
    // would enter this branch and be treated as a held frame.
    _tweenData->isTween = true;
  }
  // Gets `from` itself rather than _from, which may hold the pose of `to`: a hidden key frame's
  // negative index still has to reach the display manager.
  arriveKeyFrame(from);
}

void Tween::arriveKeyFrame(FrameData* keyFrame) {
  Bone* bone = ownerBone();
  if (keyFrame == nullptr || bone == nullptr) return;
  DisplayManager* displayManager = bone->getDisplayManager();
  if (!displayManager->isForceChangeDisplay()) {
    displayManager->changeDisplayWithIndex(keyFrame->displayIndex, false);
  }
  _tweenData->zOrder = keyFrame->zOrder;
  bone->updateZOrder();
  bone->setBlendFunc(keyFrame->blendFunc);
  Armature* childArmature = bone->getChildArmature();
  // An armature made by a script's "new" has no player until its init.
  ArmatureAnimation* player = childArmature != nullptr ? childArmature->getAnimation() : nullptr;
  // A key frame without a movement name leaves the child armature's current movement running.
  if (player != nullptr && !keyFrame->movementName.empty()) player->play(keyFrame->movementName);
}

FrameData* Tween::tweenNodeTo(float percent, FrameData* node) {
  if (node == nullptr) node = _tweenData;
  // A key frame that does not tween holds its pose until the next one, whatever the percent.
  if (!_from->isTween) percent = 0;
  // From x = 10 with a difference of 20, percent 0.25 gives 15. Eased percents outside 0..1
  // overshoot the end poses and are not clamped.
  node->x = _from->x + percent * _between->x;
  node->y = _from->y + percent * _between->y;
  node->scaleX = _from->scaleX + percent * _between->scaleX;
  node->scaleY = _from->scaleY + percent * _between->scaleY;
  node->skewX = _from->skewX + percent * _between->skewX;
  node->skewY = _from->skewY + percent * _between->skewY;
  // A frame event's listener may have freed the bone on the way here.
  if (Bone* bone = ownerBone()) bone->setTransformDirty(true);
  if (_between->hasColor) tweenColorTo(percent, node);
  return node;
}

// A curve's percent may be far outside 0..1 (or NaN) with a file's easing parameters: the
// channel is converted with saturation, and the bone holds it to its range.
void Tween::tweenColorTo(float percent, FrameData* node) {
  node->a = gx::saturatingCast<int>(_from->a + static_cast<double>(percent) * _between->a);
  node->r = gx::saturatingCast<int>(_from->r + static_cast<double>(percent) * _between->r);
  node->g = gx::saturatingCast<int>(_from->g + static_cast<double>(percent) * _between->g);
  node->b = gx::saturatingCast<int>(_from->b + static_cast<double>(percent) * _between->b);
  if (Bone* bone = ownerBone()) bone->updateColor();
}

void Tween::takeEasingParams(const FrameData* keyFrame) {
  _hasEasingParams = keyFrame->easingParams != nullptr && keyFrame->easingParamCount > 0;
  // Cleared first so that a short list leaves no values of the previous segment behind: 3
  // parameters are followed by 5 zeros, and of 10 only the first 8 are kept.
  _easingParams.fill(0.0f);
  if (!_hasEasingParams) return;
  const int count = std::min(keyFrame->easingParamCount, kEasingParamCapacity);
  std::copy_n(keyFrame->easingParams.get(), count, _easingParams.begin());
}

// With key frames at 0, 10 and 20 and a played time of 12 after a reset, the first step visits 0
// and raises its event, and the second stops at 10 to 20. That sets _totalDuration to 10 and
// _betweenDuration to 10.
void Tween::findSegment(float playedTime) {
  gx::Vector<FrameData*>& frames = _movementBoneData->frameDatas;
  const int length = static_cast<int>(frames.size());
  const int savedFrom = _fromIndex;
  const int savedTo = _toIndex;
  FrameData* from = nullptr;
  FrameData* to = nullptr;
  bool found = false;
  // One lap over the key frames: sorted frames always stop within it.
  for (int step = 0; step < length && !found; ++step) {
    _fromIndex = _toIndex < length ? _toIndex : 0;
    from = frames.at(_fromIndex);
    _totalDuration = from->frameIndex;
    _toIndex = _fromIndex + 1 >= length ? 0 : _fromIndex + 1;
    to = frames.at(_toIndex);
    // Fetched anew on each step, because a listener called in the previous one may have freed the
    // bone.
    Bone* bone = ownerBone();
    if (!from->eventName.empty() && _animation != nullptr && bone != nullptr && !_animation->isIgnoreFrameEvent()) {
      _animation->frameEvent(bone, from->eventName, from->frameIndex, static_cast<int>(playedTime));
    }
    // The last key frame needs its own test: its successor is key frame 0, whose smaller index
    // makes the range test fail.
    found = playedTime == from->frameIndex || (_passLastFrame && _fromIndex == length - 1) ||
            (playedTime >= from->frameIndex && playedTime < to->frameIndex);
  }
  if (!found) {
    // Key frames out of order: no segment holds the time, so the current one stays.
    _fromIndex = savedFrom;
    _toIndex = savedTo;
    // The saved indices are clamped because setMovementBoneData can swap in a shorter track
    // without resetting them.
    from = frames.at(std::min(_fromIndex, length - 1));
    _totalDuration = from->frameIndex;
    to = frames.at(std::min(_toIndex, length - 1));
  }
  // Negative when the segment wraps from the last key frame to the first: from 20 to 0 it is -20.
  _betweenDuration = to->frameIndex - from->frameIndex;
  _frameTweenEasing = from->tweenEasing;
  takeEasingParams(from);
  setBetween(from, to, false);
}

float Tween::updateFrameData(float currentPercent) {
  // A shifted track runs on through its end, so percent 1.3 continues at 0.3.
  if (currentPercent > 1 && _movementBoneData->delay != 0) currentPercent = std::fmod(currentPercent, 1.0f);
  const float playedTime = static_cast<float>(_rawDuration - 1) * currentPercent;
  // While the time stays inside the current segment the search is skipped, so its event is not
  // raised again and its display is not set again.
  if (playedTime < _totalDuration || playedTime >= _totalDuration + _betweenDuration) {
    gx::Vector<FrameData*>& frames = _movementBoneData->frameDatas;
    const int length = static_cast<int>(frames.size());
    if (playedTime < frames.at(0)->frameIndex) {
      setBetween(frames.at(0), frames.at(0));
      return _currentPercent;
    }
    if (playedTime >= frames.at(length - 1)->frameIndex) {
      // The first tick past the last key frame goes through findSegment, which raises that frame's
      // event; later ones end here and hold its pose. The returned percent has no effect on the
      // pose, as both ends are the same frame.
      if (_passLastFrame) {
        setBetween(frames.at(length - 1), frames.at(length - 1));
        return _currentPercent;
      }
      _passLastFrame = true;
    } else {
      _passLastFrame = false;
    }
    findSegment(playedTime);
  }
  // Played time 12 in a segment from 10 to 20 gives 0.2; two key frames on the same index would
  // divide by zero.
  float p = _betweenDuration == 0 ? 0.0f : (playedTime - _totalDuration) / static_cast<float>(_betweenDuration);
  // The key frame's own easing wins; the movement's applies only where the key frame is linear.
  const int type = _frameTweenEasing != gx::tweenfunc::LINEAR ? _frameTweenEasing : _tweenEasing;
  if (type != gx::tweenfunc::LINEAR && type != kHoldEasing && !_passLastFrame) {
    p = gx::tweenfunc::tweenTo(p, static_cast<gx::tweenfunc::TweenType>(type),
                               _hasEasingParams ? _easingParams.data() : nullptr);
  }
  return p;
}

}  // namespace studio
