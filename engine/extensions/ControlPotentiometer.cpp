/*
 * Turns a circular drag into a float value and shows that value as a progress percentage and a
 * thumb rotation. Setting up checks the three parts, links and stacks them, then starts the range
 * at 0 to 1. A touch that begins inside the circle stores _previousLocation, each move measures
 * the angle swept around the progress timer's position since that point, and setValue turns the
 * sum into the look and the event. Moves are relative, so a touch has to begin before it can move,
 * and touching down leaves the value alone.
 */
#include "extensions/ControlPotentiometer.h"

#include <algorithm>
#include <cmath>

#include "2d/ProgressTimer.h"
#include "2d/Sprite.h"
#include "base/ConsoleLog.h"
#include "base/Touch.h"
#include "extensions/ControlUtils.h"

namespace gx::extension {

ControlPotentiometer* ControlPotentiometer::create(const char* backgroundFile, const char* progressFile,
                                                   const char* thumbFile) {
  Sprite* track = ControlUtils::spriteFromFile(backgroundFile);
  Sprite* progressSprite = ControlUtils::spriteFromFile(progressFile);
  // ProgressTimer::create is reached only with a loaded sprite. A null from one of the three files
  // travels on to the init function, which logs it and refuses.
  ProgressTimer* progress = progressSprite != nullptr ? ProgressTimer::create(progressSprite) : nullptr;
  Sprite* thumb = ControlUtils::spriteFromFile(thumbFile);
  return gx::create<ControlPotentiometer>([=](ControlPotentiometer* dial) {
    return dial->initWithTrackSprite_ProgressTimer_ThumbSprite(track, progress, thumb);
  });
}

ControlPotentiometer::~ControlPotentiometer() = default;

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite) {
  if (trackSprite == nullptr || progressTimer == nullptr || thumbSprite == nullptr) {
    log("ControlPotentiometer: a dial needs a track sprite, a progress timer and a thumb sprite");
    return false;
  }
  // The parts are checked together, before Control::init and the first setter, so a refusal leaves
  // the dial without links or children.
  if (!canTakeParts({trackSprite, progressTimer, thumbSprite},
                    "ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite")) {
    return false;
  }
  if (!Control::init()) return false;
  setProgressTimer(progressTimer);
  setThumbSprite(thumbSprite);
  // The thumb shares the progress timer's position, which is also the centre that touches are
  // measured from. The thumb is added first, so the z orders 2 and 1, not the order of adding, put
  // it above the progress display.
  thumbSprite->setPosition(progressTimer->getPosition());
  addChild(thumbSprite, 2);
  addChild(progressTimer, 1);
  addChild(trackSprite);
  setContentSize(trackSprite->getContentSize());
  _minimumValue = 0.0f;
  // The range is written to the fields because each range setter would send its own VALUE_CHANGED;
  // this way setup sends one, from setValue.
  _maximumValue = 1.0f;
  setValue(_minimumValue);
  return true;
}

void ControlPotentiometer::setThumbSprite(Sprite* sprite) {
  setPart(_thumbSprite, sprite, "ControlPotentiometer::setThumbSprite: the sprite");
}
void ControlPotentiometer::setProgressTimer(ProgressTimer* progressTimer) {
  setPart(_progressTimer, progressTimer, "ControlPotentiometer::setProgressTimer: the timer");
}

void ControlPotentiometer::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  // A new linked part has to join this list as well, or the check against placing the dial under
  // its own part misses it.
  appendLinks(nodes, {_thumbSprite, _progressTimer});
}

// ---------------------------------------------------------------------------
// Value and range
// ---------------------------------------------------------------------------

void ControlPotentiometer::setValue(float value) {
  if (value < _minimumValue) value = _minimumValue;
  if (value > _maximumValue) value = _maximumValue;
  _value = value;
  const float range = _maximumValue - _minimumValue;
  // With a range of 0 to 10, a value of 2.5 gives the fraction 0.25, so 25 percent and a thumb at
  // 90 degrees. An empty range, as on a dial before its init, gives 0 instead of a division by
  // zero.
  const float fraction = range != 0.0f ? (_value - _minimumValue) / range : 0.0f;
  if (_progressTimer != nullptr) _progressTimer->setPercentage(fraction * 100.0f);
  if (_thumbSprite != nullptr) _thumbSprite->setRotation(fraction * 360.0f);
  sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlPotentiometer::setMinimumValue(float minimumValue) {
  _minimumValue = minimumValue;
  // Keeps the range from being empty or reversed: on 0 to 1, a new minimum of 5 makes the maximum
  // 6, and the value then becomes 6.
  if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1.0f;
  setValue(_maximumValue);
}

void ControlPotentiometer::setMaximumValue(float maximumValue) {
  _maximumValue = maximumValue;
  // The mirror case: on 0 to 1, a new maximum of -5 makes the minimum -6, and the value then
  // becomes -6.
  if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1.0f;
  setValue(_minimumValue);
}

// ---------------------------------------------------------------------------
// Look and touches
// ---------------------------------------------------------------------------

void ControlPotentiometer::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  if (_thumbSprite != nullptr) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

bool ControlPotentiometer::isTouchInside(Touch* touch) {
  if (_progressTimer == nullptr) return false;
  const float distance = distanceBetweenPointAndPoint(_progressTimer->getPosition(), getTouchLocation(touch));
  // A dial of 100 by 80 has a touch radius of 40, and a touch exactly 40 away is outside.
  return distance < std::min(_contentSize.width, _contentSize.height) / 2;
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event*) {
  if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
  // This is the starting point for the first move; a stale location here would make the value jump
  // by the angle between two separate touches.
  _previousLocation = getTouchLocation(touch);
  potentiometerBegan(_previousLocation);
  return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event*) { potentiometerMoved(getTouchLocation(touch)); }

void ControlPotentiometer::onTouchEnded(Touch* touch, Event*) { potentiometerEnded(getTouchLocation(touch)); }

void ControlPotentiometer::onTouchCancelled(Touch* touch, Event*) { potentiometerEnded(getTouchLocation(touch)); }

void ControlPotentiometer::potentiometerBegan(Vec2) {
  setSelected(true);
  if (_thumbSprite != nullptr) _thumbSprite->setColor(Color3B::GRAY);
}

void ControlPotentiometer::potentiometerMoved(Vec2 location) {
  if (_progressTimer == nullptr) return;
  const Vec2 centre = _progressTimer->getPosition();
  float angle =
      angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(centre, location, centre, _previousLocation);
  // The short way round: a move across six o'clock is a small turn, not almost a whole one.
  if (angle > 180.0f) {
    angle -= 360.0f;
  } else if (angle < -180.0f) {
    // Going from 170 to -170 degrees gives a raw difference of -340; adding 360 leaves the 20
    // degrees clockwise that the finger really moved.
    angle += 360.0f;
  }
  // With a range of 0 to 10, a sweep of 36 degrees clockwise adds 1. setValue clamps the sum, and
  // the location below is stored even then, so turning back from an end takes effect at once.
  setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
  _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(Vec2) {
  if (_thumbSprite != nullptr) _thumbSprite->setColor(Color3B::WHITE);
  setSelected(false);
}

float ControlPotentiometer::distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2) {
  const float dx = point1.x - point2.x;
  const float dy = point1.y - point2.y;
  return std::sqrt(dx * dx + dy * dy);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA,
                                                                                              Vec2 endLineA,
                                                                                              Vec2 beginLineB,
                                                                                              Vec2 endLineB) {
  const double a = endLineA.x - beginLineA.x;
  const double b = endLineA.y - beginLineA.y;
  const double c = endLineB.x - beginLineB.x;
  const double d = endLineB.y - beginLineB.y;
  // Passing x before y measures the angle clockwise from the y axis: (0, 1) gives 0 and (1, 0)
  // gives 90 degrees. Each result lies within half a turn of 0, so the difference can come close
  // to a whole turn, which potentiometerMoved folds back.
  const auto atanA = static_cast<float>(std::atan2(a, b));
  const auto atanB = static_cast<float>(std::atan2(c, d));
  return static_cast<float>((atanA - atanB) * 180.0 / M_PI);
}

}  // namespace gx::extension
