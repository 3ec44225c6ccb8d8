/*
 * Turns the progress of an interval action into frame changes on a sprite. initWithAnimation
 * converts delay units into a table of start times within one loop, startWithTarget rewinds, and
 * update walks the table from the first unshown frame, passing those that are due to showFrame.
 * stop puts back the frame remembered at the start. The table is built once while the frames are
 * read live from the animation, so the walk is bounded by the shorter of the two.
 */
#include "2d/Animate.h"

#include <algorithm>
#include <cmath>

#include "2d/Animation.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/Event.h"
#include "base/EventDispatcher.h"
#include "base/Macros.h"

namespace gx {

Animate* Animate::create(Animation* animation) {
  if (animation == nullptr) {
    gx::log("Animate::create: an animation is required");
    return nullptr;
  }
  return gx::create<Animate>([animation](Animate* self) { return self->initWithAnimation(animation); });
}

Animate::~Animate() {
  // The animation before the frame it restores, as before.
  _animation.reset();
  _origFrame.reset();
  GX_SAFE_RELEASE(_frameDisplayedEvent);
}

bool Animate::initWithAnimation(Animation* animation) {
  if (animation == nullptr) return false;
  const float singleDuration = animation->getDuration();
  // The action spans all loops: 3 loops of 0.5 s make it last 1.5 s.
  initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
  _nextFrame = 0;
  setAnimation(animation);
  _origFrame.reset();
  _executedLoops = 0;

  const Vector<AnimationFrame*>& frames = animation->getFrames();
  _splitTimes.clear();
  _splitTimes.reserve(frames.size());
  const float newUnitOfTimeValue = singleDuration / animation->getTotalDelayUnits();
  float accumUnitsOfTime = 0;
  for (AnimationFrame* frame : frames) {
    // Each start time is stored before the frame's own units are added, so the first is 0. Units
    // 1, 2, 1 at 0.1 s per unit give 0, 0.25 and 0.75.
    _splitTimes.push_back((accumUnitsOfTime * newUnitOfTimeValue) / singleDuration);
    accumUnitsOfTime += frame->getDelayUnits();
  }
  return true;
}

void Animate::setAnimation(Animation* animation) {
  if (animation == _animation) return;
  if (animation == nullptr) {
    gx::log("Animate::setAnimation: an animation is required");
    return;
  }
  _animation = animation;
}

Animate* Animate::clone() const {
  // The copy plays its own Animation object, so changing loops or delay there does not reach this
  // one.
  return create(_animation->clone());
}

Animate* Animate::reverse() const {
  Vector<AnimationFrame*> newArray;
  const Vector<AnimationFrame*>& frames = _animation->getFrames();
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    AnimationFrame* copy = (*it)->clone();
    if (copy == nullptr) break;
    newArray.pushBack(copy);
  }
  Animation* newAnim = Animation::create(newArray, _animation->getDelayPerUnit(), _animation->getLoops());
  if (newAnim == nullptr) return nullptr;
  newAnim->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
  return create(newAnim);
}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _origFrame.reset();
  auto* sprite = dynamic_cast<Sprite*>(target);
  // Taken before update shows anything, while the sprite still has its own frame.
  if (sprite != nullptr && _animation->getRestoreOriginalFrame()) _origFrame = sprite->getSpriteFrame();
  _nextFrame = 0;
  _executedLoops = 0;
}

void Animate::stop() {
  auto* sprite = dynamic_cast<Sprite*>(_target);
  if (_animation->getRestoreOriginalFrame() && sprite != nullptr && _origFrame != nullptr) {
    sprite->setSpriteFrame(_origFrame);
  }
  Action::stop();
}

void Animate::update(float t) {
  // Within a loop the progress is the fraction of that loop; the last loop ends at 1 itself.
  if (t < 1.0f) {
    // With 2 loops, overall progress 0.6 becomes 1.2: that passes the end of loop 0, so the frames
    // restart, and fmod leaves 0.2 as the progress within loop 1.
    t *= static_cast<float>(_animation->getLoops());
    if (static_cast<double>(t) >= static_cast<double>(_executedLoops) + 1.0) {
      _nextFrame = 0;
      _executedLoops++;
    }
    t = std::fmod(t, 1.0f);
  }
  // Read afresh each time: a frame's listener may change the animation.
  for (size_t i = _nextFrame;
       i < std::min(static_cast<size_t>(_animation->getFrames().size()), _splitTimes.size()); ++i) {
    // A long step can make several frames due at once; each is still shown in turn, so none of
    // their announcements is lost.
    if (_splitTimes[i] > t) break;
    showFrame(i);
    _nextFrame = static_cast<int>(i) + 1;
  }
}

void Animate::showFrame(size_t index) {
  auto* sprite = dynamic_cast<Sprite*>(_target);
  if (sprite == nullptr) return;
  AnimationFrame* frame = _animation->getFrames().at(index);
  sprite->setSpriteFrame(frame->getSpriteFrame());
  const ValueMap& userInfo = frame->getUserInfo();
  if (userInfo.empty()) return;
  if (_frameDisplayedEvent == nullptr) {
    _frameDisplayedEvent = new EventCustom("CCAnimationFrameDisplayedNotification");
  }
  // The event and this struct are reused for each announcement and hold pointers only, so a
  // listener must copy whatever it wants to keep.
  _frameDisplayedEventInfo.target = _target;
  _frameDisplayedEventInfo.userInfo = &userInfo;
  _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
  Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
}

}  // namespace gx
