// The key-frame interpolator of one bone: a second playback clock that runs in step with the
// movement's. On each tick it finds the pair of key frames around the current time, eases
// between them and writes the result into the bone's tween data; while a movement is being
// entered it blends from the bone's current pose to the movement's first pose along a sine.
#pragma once

#include <array>

#include "2d/WeakNodePtr.h"
#include "base/RefPtr.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/ProcessBase.h"

namespace studio {

class ArmatureAnimation;
class Bone;

class Tween : public ProcessBase {
 public:
  // The most easing parameters a curve reads (the custom curve's four control points).
  static constexpr int kEasingParamCapacity = 8;
  // Easing code of a segment that holds its first pose.
  static constexpr int kHoldEasing = gx::tweenfunc::NO_TWEEN;

  static Tween* create(Bone* bone);

  Tween() = default;
  ~Tween() override;

  // Names the bone whose pose the tween writes. Refused (logged, false, nothing changed) for
  // the tween of a bone, given any other bone.
  virtual bool init(Bone* bone);
  virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing);
  using ProcessBase::play;
  virtual void gotoAndPlay(int frameIndex);
  virtual void gotoAndPause(int frameIndex);
  virtual void setMovementBoneData(MovementBoneData* data) { _movementBoneData = data; }
  virtual MovementBoneData* getMovementBoneData() const { return _movementBoneData; }
  // The player the tween raises its frame events on: the bone's armature's, which the bone
  // hands it (setArmature), and the armature again when it takes another player
  // (Armature::setAnimation). Retained: a script may hand any player, which would otherwise go
  // while the tween still raises events there. The player holds the tweens it plays in turn:
  // when an armature drops its player (another taken, or the armature freed), the player lets
  // the tweens go (detachArmature) and the bones let go of the player, which ends the circle. A
  // player that no armature holds (a script's) keeps the tweens it last played until it stops
  // or plays again, so a tween a script hands such a player is held with it until then.
  virtual void setAnimation(ArmatureAnimation* animation);
  virtual ArmatureAnimation* getAnimation() const { return _animation.get(); }

 protected:
  void updateHandler() override;
  virtual float updateFrameData(float currentPercent);
  virtual void setBetween(FrameData* from, FrameData* to, bool limit = true);
  virtual FrameData* tweenNodeTo(float percent, FrameData* node = nullptr);
  virtual void tweenColorTo(float percent, FrameData* node);
  virtual void arriveKeyFrame(FrameData* keyFrame);

 private:
  // Walks forward from the current segment to the one holding `playedTime`, raising the events
  // of the key frames passed; at most one lap, so unsorted key frames keep the current segment.
  void findSegment(float playedTime);
  // The easing parameters of the segment's first key frame, padded with zeros to what a curve
  // reads; null when the key frame has none.
  void takeEasingParams(const FrameData* keyFrame);
  void resetSegment();

  // The bone whose pose the tween writes; null once freed (scripts may make a tween for any).
  Bone* ownerBone() const;

  gx::RefPtr<MovementBoneData> _movementBoneData;  // the track played (a script's may be its only holder)
  gx::RefPtr<FrameData> _tweenData;               // the bone's; written here
  gx::RefPtr<FrameData> _from;                    // a copy of the segment's first key frame
  gx::RefPtr<FrameData> _between;                 // to − from of the segment
  gx::WeakNodePtr _bone;                          // weak
  int _frameTweenEasing = 0;
  int _betweenDuration = 0;
  int _totalDuration = 0;
  int _fromIndex = 0;
  int _toIndex = 0;
  gx::RefPtr<ArmatureAnimation> _animation;        // the player whose frame events the tween sends
  bool _passLastFrame = false;
  std::array<float, kEasingParamCapacity> _easingParams{};
  bool _hasEasingParams = false;
};

}  // namespace studio
