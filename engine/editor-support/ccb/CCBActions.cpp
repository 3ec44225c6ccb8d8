/*
 * Supplies the actions that a timeline is chained together from. The factories fill the fields and
 * the work happens in update: the two instant actions ignore its time, while the rotations
 * interpolate from an angle read at the start to a fixed destination. The rotation classes behave
 * alike except for the axis they hand to their shared base, which both reads and writes the angle
 * by it. The instant easing wraps another interval action and passes it a time of its own
 * choosing.
 */
#include "editor-support/ccb/CCBActions.h"

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "audio/SimpleAudioEngine.h"

namespace ccb {

// ---- sprite frame ----

CCBSetSpriteFrame* CCBSetSpriteFrame::create(gx::SpriteFrame* spriteFrame) {
  return gx::create<CCBSetSpriteFrame>([&](CCBSetSpriteFrame* self) {
    self->_spriteFrame = spriteFrame;
    return true;
  });
}

CCBSetSpriteFrame* CCBSetSpriteFrame::clone() const {
  return create(_spriteFrame.get());
}

// The frame shown before is not recorded, so there is nothing to go back to: the reverse sets the
// same frame again.
CCBSetSpriteFrame* CCBSetSpriteFrame::reverse() const {
  return clone();
}

void CCBSetSpriteFrame::update(float) {
  // Keyframes name a frame for any node; only sprites can show one.
  auto* sprite = dynamic_cast<gx::Sprite*>(_target);
  if (sprite != nullptr && _spriteFrame) sprite->setSpriteFrame(_spriteFrame.get());
}

// ---- sound ----

CCBSoundEffect* CCBSoundEffect::actionWithSoundFile(const std::string& file, float pitch, float pan, float gain) {
  return gx::create<CCBSoundEffect>([&](CCBSoundEffect* self) {
    self->_soundFile = file;
    self->_pitch = pitch;
    self->_pan = pan;
    self->_gain = gain;
    return true;
  });
}

CCBSoundEffect* CCBSoundEffect::clone() const {
  return actionWithSoundFile(_soundFile, _pitch, _pan, _gain);
}

CCBSoundEffect* CCBSoundEffect::reverse() const {
  return clone();
}

void CCBSoundEffect::update(float) {
  // Timelines always played their sounds at the engine's defaults; documents are tuned to it.
  SimpleAudio::SimpleAudioEngine::getInstance()->playEffect(_soundFile.c_str(), false, 1.0f, 0.0f, 1.0f);
}

// ---- rotations ----

bool CCBRotateBase::initWithDuration(float duration, float angle) {
  _dstAngle = angle;
  return ActionInterval::initWithDuration(duration);
}

float CCBRotateBase::angleOf(gx::Node* node) const {
  switch (_axis) {
    case Axis::SKEW_X:
      return node->getRotationSkewX();
    case Axis::SKEW_Y:
      return node->getRotationSkewY();
    case Axis::ROTATION:
      break;
  }
  return node->getRotation();
}

// The start is read from the node now, not at creation, so the action continues from whatever
// angle the node has by then. From 30 to a destination of 90 the difference is 60, and
// update(0.25) sets 45.
void CCBRotateBase::startWithTarget(gx::Node* target) {
  ActionInterval::startWithTarget(target);
  _startAngle = angleOf(target);
  _diffAngle = _dstAngle - _startAngle;
}

void CCBRotateBase::update(float time) {
  if (_target == nullptr) return;
  const float angle = _startAngle + _diffAngle * time;
  switch (_axis) {
    case Axis::SKEW_X:
      _target->setRotationSkewX(angle);
      break;
    case Axis::SKEW_Y:
      _target->setRotationSkewY(angle);
      break;
    case Axis::ROTATION:
      _target->setRotation(angle);
      break;
  }
}

CCBRotateTo* CCBRotateTo::create(float duration, float angle) {
  return gx::create<CCBRotateTo>([&](CCBRotateTo* self) { return self->initWithDuration(duration, angle); });
}

// Carries over the duration and destination only; the copy reads its own start angle in
// startWithTarget.
CCBRotateTo* CCBRotateTo::clone() const {
  return create(_duration, _dstAngle);
}

CCBRotateXTo* CCBRotateXTo::create(float duration, float angle) {
  return gx::create<CCBRotateXTo>([&](CCBRotateXTo* self) { return self->initWithDuration(duration, angle); });
}

CCBRotateXTo* CCBRotateXTo::clone() const {
  return create(_duration, _dstAngle);
}

CCBRotateYTo* CCBRotateYTo::create(float duration, float angle) {
  return gx::create<CCBRotateYTo>([&](CCBRotateYTo* self) { return self->initWithDuration(duration, angle); });
}

CCBRotateYTo* CCBRotateYTo::clone() const {
  return create(_duration, _dstAngle);
}

// ---- instant easing ----

CCBEaseInstant* CCBEaseInstant::create(gx::ActionInterval* action) {
  return gx::create<CCBEaseInstant>([&](CCBEaseInstant* self) { return self->initWithAction(action); });
}

CCBEaseInstant* CCBEaseInstant::clone() const {
  // The inner action is shared, not copied.
  return create(_inner.get());
}

CCBEaseInstant* CCBEaseInstant::reverse() const {
  // An inner action may have no reverse (the rotations above answer null); the null is passed on
  // instead of being wrapped in an easing.
  gx::ActionInterval* reversed = _inner ? _inner->reverse() : nullptr;
  return reversed ? create(reversed) : nullptr;
}

void CCBEaseInstant::update(float time) {
  // Time 0 already counts as the end, so the inner action gets 1 on its first step; only a
  // negative time gives it 0.
  if (_inner) _inner->update(time < 0 ? 0.0f : 1.0f);
}

}  // namespace ccb
