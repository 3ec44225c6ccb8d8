// The armature-wide movement player: starts a movement on every bone that has a track in it,
// keeps the movement's own clock to report when it starts, completes or loops, plays lists of
// movements one after another, and delivers the frame and movement events of a frame to the
// listeners once the frame's interpolation is done.
//
// Listeners may re-enter the player (play, init of the armature): the player keeps itself alive
// until its update returns, and dispatch nested deeper than kMaxDispatchDepth leaves its events
// queued for the next frame. A dispatch delivers only what was queued before it began, so a
// listener that raises an event for every one it gets cannot keep a frame from ending.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2d/WeakNodePtr.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/ProcessBase.h"
#include "editor-support/studio/armature/Tween.h"

namespace studio {

class Armature;
class Bone;

enum MovementEventType {
  START = 0,
  COMPLETE = 1,
  LOOP_COMPLETE = 2,
};
constexpr MovementEventType MOVEMENT_START = START;
constexpr MovementEventType MOVEMENT_COMPLETE = COMPLETE;
constexpr MovementEventType MOVEMENT_LOOP_COMPLETE = LOOP_COMPLETE;

struct FrameEvent {
  unsigned long sequence = 0;  // the order it was queued in, for dispatch to stop at its start
  Bone* bone = nullptr;
  std::string frameEventName;
  int originFrameIndex = 0;
  int currentFrameIndex = 0;
};

struct MovementEvent {
  unsigned long sequence = 0;
  Armature* armature = nullptr;
  MovementEventType movementType = START;
  std::string movementID;
};

class ArmatureAnimation : public ProcessBase {
 public:
  // How deep listeners may nest dispatch (a listener's play dispatching again, and so on).
  static constexpr int kMaxDispatchDepth = 8;

  using MovementListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
  using FrameListener = std::function<void(Bone*, const std::string&, int, int)>;

  static ArmatureAnimation* create(Armature* armature);

  ArmatureAnimation() = default;
  ~ArmatureAnimation() override;

  // Names the armature played. Refused (logged, false, nothing changed) for the player of an
  // armature, given any other armature.
  virtual bool init(Armature* armature);
  virtual void setAnimationScale(float animationScale) { setSpeedScale(animationScale); }
  virtual float getAnimationScale() const { return getSpeedScale(); }
  virtual void setSpeedScale(float speedScale);
  virtual float getSpeedScale() const { return _speedScale; }
  virtual void setAnimationInternal(float) {}
  virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
  virtual void playByIndex(int animationIndex, int durationTo = -1, int loop = -1);
  virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
  virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1, bool loop = true);
  virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
  virtual void gotoAndPlay(int frameIndex);
  virtual void gotoAndPause(int frameIndex);
  void pause() override;
  void resume() override;
  void stop() override;
  void update(float dt) override;
  virtual void setAnimationData(AnimationData* data);
  virtual AnimationData* getAnimationData() const { return _animationData; }
  virtual gx::Ref* getUserObject() { return _userObject; }
  virtual const gx::Ref* getUserObject() const { return _userObject; }
  virtual void setUserObject(gx::Ref* userObject);

  std::string getCurrentMovementID() const;
  int getMovementCount() const;
  MovementData* getCurrentMovementData() const { return _movementData; }
  // The armature played; null once it is freed (a script may make a player for any armature).
  Armature* getArmature() const;

  void setMovementEventCallFunc(MovementListener listener) { _movementEventListener = std::move(listener); }
  void setFrameEventCallFunc(FrameListener listener) { _frameEventListener = std::move(listener); }

  // Queue an event, only while a listener is installed.
  void movementEvent(Armature* armature, MovementEventType type, const std::string& movementID);
  void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex, int currentFrameIndex);
  bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }

  // Before the armature drops the player: it stops reaching the armature and its bones, which
  // may be rebuilt while an update of this player is still on the stack.
  void detachArmature();

 protected:
  void updateHandler() override;
  void updateMovementList();
  void dispatchEvents();

  gx::RefPtr<AnimationData> _animationData;
  float _speedScale = 1.0f;
  MovementData* _movementData = nullptr;    // weak: the animation data holds it
  gx::WeakNodePtr _armature;                // weak
  std::string _movementID;
  gx::Vector<Tween*> _tweenList;            // the taking-part bones' tweens
  bool _ignoreFrameEvent = false;
  std::deque<std::unique_ptr<FrameEvent>> _frameEventQueue;
  std::deque<std::unique_ptr<MovementEvent>> _movementEventQueue;
  std::vector<std::string> _movementList;
  bool _onMovementList = false;
  bool _movementListLoop = false;
  unsigned int _movementIndex = 0;
  int _movementListDurationTo = -1;
  gx::RefPtr<gx::Ref> _userObject;
  MovementListener _movementEventListener;
  FrameListener _frameEventListener;
  unsigned long _eventSequence = 0;  // events queued so far
  bool _passingSpeedDown = false;    // setSpeedScale is walking the armatures the bones show
};

}  // namespace studio
