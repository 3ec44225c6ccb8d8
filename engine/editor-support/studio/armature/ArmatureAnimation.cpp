/*
 * Runs one movement over a whole skeleton: play picks the movement, sets this player's own clock
 * and hands each bone's track to that bone's tween. From then on, update moves the clock first,
 * then the listed tweens, and delivers queued events last. When a pass ends, updateHandler decides
 * whether to complete, loop or go on to the next name in the movement list. The data given by
 * setAnimationData and the armature named by init must both be there before play, which otherwise
 * returns without doing anything.
 */
#include "editor-support/studio/armature/ArmatureAnimation.h"

#include <cmath>

#include "base/ConsoleLog.h"
#include "base/RefPtr.h"
#include "base/ScopedFlag.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Tween.h"

namespace studio {

namespace {
// How deep event dispatch is nested now, over all players (main thread only).
int g_dispatchDepth = 0;

// The player of the armature a bone shows, if it has one: an armature made by a script's "new"
// has none until its init.
ArmatureAnimation* childPlayer(const Bone* bone) {
  Armature* child = bone->getChildArmature();
  return child != nullptr ? child->getAnimation() : nullptr;
}
}  // namespace

ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
  return gx::create<ArmatureAnimation>([](ArmatureAnimation* animation, Armature* owner) { return animation->init(owner); }, armature);
}

ArmatureAnimation::~ArmatureAnimation() = default;

bool ArmatureAnimation::init(Armature* armature) {
  // An armature's player plays that armature's bones: naming another, it would play bones that
  // may show the armature it is played by.
  Armature* owner = getArmature();
  // Only the player its armature currently uses is tied to it; one that was created but not
  // installed may still be given another armature. Passing the same armature again is accepted and
  // empties the tween list, which the next play fills.
  if (owner != nullptr && owner != armature && owner->getAnimation() == this) {
    gx::log("ArmatureAnimation::init: the player is another armature's");
    return false;
  }
  _armature.reset(armature);
  _tweenList.clear();
  return true;
}

Armature* ArmatureAnimation::getArmature() const {
  return static_cast<Armature*>(_armature.get());
}

// Queued events carry plain pointers to bones and to the armature, so they go together with the
// link. When a listener causes this call, the loops in dispatchEvents find the armature null and
// end there.
void ArmatureAnimation::detachArmature() {
  _armature.reset();
  _tweenList.clear();
  _movementEventQueue.clear();
  _frameEventQueue.clear();
  _onMovementList = false;
}

void ArmatureAnimation::pause() {
  for (Tween* tween : _tweenList) tween->pause();
  ProcessBase::pause();
}

void ArmatureAnimation::resume() {
  for (Tween* tween : _tweenList) tween->resume();
  ProcessBase::resume();
}

void ArmatureAnimation::stop() {
  for (Tween* tween : _tweenList) tween->stop();
  // With the list emptied, a later resume reaches no tween; play has to fill it again.
  _tweenList.clear();
  ProcessBase::stop();
}

void ArmatureAnimation::setSpeedScale(float speedScale) {
  // The speed goes down through the armatures the bones show, each player multiplying in its
  // own movement's scale: were they a loop, a scale other than 1 would never bring a player
  // back the speed it has, and the walk would not end. So it ends at a player it already passed
  // through, whatever the speeds.
  if (speedScale == _speedScale || _passingSpeedDown) return;
  _speedScale = speedScale;
  // With a speed of 2 and a movement scale of 0.5 the process scale is 1, and that 1 is what a
  // child player receives as its own speed.
  _processScale = _movementData != nullptr ? _speedScale * _movementData->scale : _speedScale;
  if (getArmature() == nullptr) return;
  _passingSpeedDown = true;
  for (const auto& entry : getArmature()->getBoneDic()) {
    Bone* bone = entry.second;
    bone->getTween()->setProcessScale(_processScale);
    if (ArmatureAnimation* child = childPlayer(bone)) child->setSpeedScale(_processScale);
  }
  _passingSpeedDown = false;
}

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop) {
  if (_animationData == nullptr || getArmature() == nullptr) return;
  // An unknown name returns before any state is touched, so the movement now running goes on.
  MovementData* movement = _animationData->getMovement(animationName);
  if (movement == nullptr) return;
  _movementData = movement;
  _rawDuration = movement->duration;
  _movementID = animationName;
  _processScale = _speedScale * movement->scale;
  // Only -1 asks for the movement's own value; 0 is kept as 0.
  if (durationTo == -1) durationTo = movement->durationTo;
  const int durationTween = movement->durationTween == 0 ? _rawDuration : movement->durationTween;
  const int tweenEasing = movement->tweenEasing;
  // A negative loop takes the movement's own flag, while 0 or a positive number overrides it.
  if (loop < 0) loop = movement->loop ? 1 : 0;
  // A direct play ends a running list. updateMovementList also comes through here and therefore
  // sets the flag again afterwards.
  _onMovementList = false;
  ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
  if (_rawDuration == 0) {
    _loopType = ONE_FRAME;
  } else {
    _loopType = loop != 0 ? ENTER_LOOP : ENTER_ONCE;
    // Kept for updateHandler, which makes it the length of the pass once the entry phase is over.
    _durationTween = durationTween;
  }
  _tweenList.clear();
  for (const auto& entry : getArmature()->getBoneDic()) {
    Bone* bone = entry.second;
    // Tracks are found by the bone's present name, which may differ from its key in the
    // dictionary.
    MovementBoneData* track = movement->getMovementBoneData(bone->getName());
    Tween* tween = bone->getTween();
    if (track != nullptr && !track->frameDatas.empty()) {
      _tweenList.pushBack(tween);
      track->duration = static_cast<float>(movement->duration);
      tween->play(track, durationTo, durationTween, loop, tweenEasing);
      tween->setProcessScale(_processScale);
      if (ArmatureAnimation* child = childPlayer(bone)) child->setSpeedScale(_processScale);
    } else if (!bone->isIgnoreMovementBoneData()) {
      // A bone without frames in this movement gets display index -1 and a stopped tween, unless
      // it ignores movement data and is left as it is.
      bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
      tween->stop();
    }
  }
  // Takes up the new movement at once, with no time passing, instead of waiting for the next
  // frame.
  if (Armature* armature = getArmature()) armature->update(0);
}

void ArmatureAnimation::playByIndex(int animationIndex, int durationTo, int loop) {
  playWithIndex(animationIndex, durationTo, loop);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop) {
  if (_animationData == nullptr) return;
  const std::vector<std::string>& names = _animationData->movementNames;
  if (animationIndex < 0 || animationIndex >= static_cast<int>(names.size())) return;
  play(names[animationIndex], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop) {
  _movementList = movementNames;
  _movementListLoop = loop;
  _movementListDurationTo = durationTo;
  _onMovementList = true;
  _movementIndex = 0;
  updateMovementList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop) {
  if (_animationData == nullptr) return;
  const std::vector<std::string>& names = _animationData->movementNames;
  std::vector<std::string> list;
  list.reserve(movementIndexes.size());
  for (int index : movementIndexes) {
    // One index out of range rejects the whole list before anything is stored or played.
    if (index < 0 || index >= static_cast<int>(names.size())) return;
    list.push_back(names[index]);
  }
  playWithNames(list, durationTo, loop);
}

void ArmatureAnimation::updateMovementList() {
  if (!_onMovementList || _movementList.empty()) return;
  if (_movementListLoop) {
    // The name is copied and the index moved on before play, because play can lead to a listener
    // that replaces the list. With three names, index 2 plays the third and wraps to (2 + 1) % 3 =
    // 0.
    const std::string name = _movementList[_movementIndex];
    _movementIndex = (_movementIndex + 1) % _movementList.size();
    // Loop is 0 even for a repeating list: only a movement that completes brings updateHandler
    // back here for the next name.
    play(name, _movementListDurationTo, 0);
  } else if (_movementIndex < _movementList.size()) {
    const std::string name = _movementList[_movementIndex];
    ++_movementIndex;
    play(name, _movementListDurationTo, 0);
  }
  _onMovementList = true;
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
  // A movement of duration 10 accepts frames 0 to 9; one of duration 0 accepts none.
  if (_movementData == nullptr || getArmature() == nullptr || frameIndex < 0 || frameIndex >= _movementData->duration) {
    return;
  }
  // Held until the method returns, so it also covers the armature update at the end.
  const gx::ScopedFlag ignoringFrameEvents(_ignoreFrameEvent);
  _isPlaying = true;
  _isComplete = _isPause = false;
  ProcessBase::gotoFrame(frameIndex);
  // A movement one frame long has nowhere to go: percent 0 rather than 0/0.
  const int last = _movementData->duration - 1;
  // For a duration of 11 and _curFrameIndex 5 this is 5 / 10 = 0.5; a _nextFrameIndex of 20 then
  // puts _currentFrame at 10.
  _currentPercent = last > 0 ? static_cast<float>(_curFrameIndex) / static_cast<float>(last) : 0.0f;
  _currentFrame = _nextFrameIndex * _currentPercent;
  for (Tween* tween : _tweenList) tween->gotoAndPlay(frameIndex);
  if (Armature* armature = getArmature()) armature->update(0);
}

void ArmatureAnimation::gotoAndPause(int frameIndex) {
  gotoAndPlay(frameIndex);
  // Must come second, since gotoAndPlay clears the pause flag. A refused frame index still pauses
  // the player.
  pause();
}

void ArmatureAnimation::update(float dt) {
  // A listener may drop this player (the armature re-initialised) or remove the armature from
  // the scene: neither goes before the frame's end (the autorelease pool takes over a last
  // release), so the update goes on.
  ProcessBase::update(dt);
  // Tweens only queue their events: no listener runs during this walk.
  for (ssize_t i = 0; i < _tweenList.size(); ++i) _tweenList.at(i)->update(dt);
  // Comes last so that listeners see every listed tween advanced, and may start another movement
  // without disturbing the walk above.
  dispatchEvents();
}

void ArmatureAnimation::dispatchEvents() {
  if (_frameEventQueue.empty() && _movementEventQueue.empty()) return;
  if (g_dispatchDepth >= kMaxDispatchDepth || getArmature() == nullptr) return;  // left for the next frame
  // A listener that removes the armature from the scene lets go of it with the frame's pool,
  // never under this walk.
  const gx::ScopedDepth dispatching(g_dispatchDepth);
  // If the counter stands at 5, events 0 to 4 may go out now and one queued by a listener gets 5
  // and waits. Each queue is in sequence order, so checking its front is enough.
  const unsigned long queuedBefore = _eventSequence;
  while (!_frameEventQueue.empty() && _frameEventQueue.front()->sequence < queuedBefore && getArmature() != nullptr) {
    // Taken out of the queue before the listener runs: a nested dispatch cannot deliver it twice,
    // and clearing the queue cannot free it while in use.
    const std::unique_ptr<FrameEvent> event = std::move(_frameEventQueue.front());
    _frameEventQueue.pop_front();
    if (_frameEventListener) {
      const gx::ScopedFlag ignoringFrameEvents(_ignoreFrameEvent);
      const FrameListener listener = _frameEventListener;  // may be replaced while it runs
      listener(event->bone, event->frameEventName, event->originFrameIndex, event->currentFrameIndex);
    }
  }
  // Movement events follow the frame events of the same dispatch, even those with a lower sequence
  // number.
  while (!_movementEventQueue.empty() && _movementEventQueue.front()->sequence < queuedBefore &&
         getArmature() != nullptr) {
    const std::unique_ptr<MovementEvent> event = std::move(_movementEventQueue.front());
    _movementEventQueue.pop_front();
    if (_movementEventListener) {
      const MovementListener listener = _movementEventListener;
      listener(event->armature, event->movementType, event->movementID);
    }
  }
}

void ArmatureAnimation::updateHandler() {
  if (_currentPercent < 1) return;
  switch (_loopType) {
    case ONE_FRAME:
    case ONCE:
      finishPass();
      // Queued before the list moves on, because play overwrites _movementID and the event must
      // name the movement that ended.
      movementEvent(getArmature(), MOVEMENT_COMPLETE, _movementID);
      updateMovementList();
      break;
    case ENTER_ONCE:
      _loopType = ONCE;
      // The overshoot of the entry phase is carried into the movement. With an entry of 4 frames
      // and a percent of 1.25, the frame becomes 1; over a _durationTween of 20 that is a percent
      // of 0.05.
      _currentFrame = (_currentPercent - 1) * _nextFrameIndex;
      _currentPercent = _durationTween > 0 ? _currentFrame / static_cast<float>(_durationTween) : 1.0f;
      if (_currentPercent < 1) {
        _nextFrameIndex = _durationTween;
        movementEvent(getArmature(), MOVEMENT_START, _movementID);
      }
      break;
    case ENTER_LOOP:
      _loopType = LOOPING;
      _currentPercent = std::fmod(_currentPercent, 1.0f);
      // The zero check matters because fmod by zero gives NaN. Frame 5 of 4 wraps to 1.
      _currentFrame = _nextFrameIndex == 0 ? 0.0f : std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
      // At least 1, so the wrap in the default case never divides by zero after this entry.
      _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
      movementEvent(getArmature(), MOVEMENT_START, _movementID);
      break;
    default:
      // Frame 23 of a 20 frame pass continues at 3, so the loop loses no time.
      _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
      movementEvent(getArmature(), MOVEMENT_LOOP_COMPLETE, _movementID);
      break;
  }
}

std::string ArmatureAnimation::getCurrentMovementID() const {
  // A completed movement reads as an empty name although _movementID still holds it.
  return _isComplete ? std::string() : _movementID;
}

int ArmatureAnimation::getMovementCount() const {
  return _animationData != nullptr ? _animationData->getMovementCount() : 0;
}

void ArmatureAnimation::setAnimationData(AnimationData* data) {
  _animationData = data;
}

void ArmatureAnimation::setUserObject(gx::Ref* userObject) {
  _userObject = userObject;
}

void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType type, const std::string& movementID) {
  if (!_movementEventListener) return;
  auto event = std::make_unique<MovementEvent>();
  // Both queues draw on this one counter, which lets dispatchEvents use a single limit for them.
  event->sequence = _eventSequence++;
  event->armature = armature;
  event->movementType = type;
  event->movementID = movementID;
  _movementEventQueue.push_back(std::move(event));
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex) {
  if (!_frameEventListener) return;
  auto event = std::make_unique<FrameEvent>();
  event->sequence = _eventSequence++;
  event->bone = bone;
  event->frameEventName = frameEventName;
  event->originFrameIndex = originFrameIndex;
  event->currentFrameIndex = currentFrameIndex;
  _frameEventQueue.push_back(std::move(event));
}

}  // namespace studio
