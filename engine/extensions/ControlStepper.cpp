/*
 * Steps a double up or down from touches on two sprites placed side by side, with a timer that
 * repeats the step while a finger stays down. Touching or moving picks _touchedPart from the half
 * under the finger and tints that sprite; update reads _touchedPart on each timer tick, and
 * lifting the finger inside makes a step of its own. Changes to the value after setup pass through
 * setValueWithSendingEvent, which clamps or wraps, recolours the labels and sends the event if
 * asked.
 */
#include "extensions/ControlStepper.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/ConsoleLog.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "extensions/ControlUtils.h"

namespace gx::extension {

const Color3B ControlStepper::kLabelEnabledColor(55, 55, 55);
const Color3B ControlStepper::kLabelDisabledColor(147, 147, 147);

namespace {

Label* stepLabel(const char* text) {
  return Label::createWithSystemFont(text, ControlStepper::kLabelFontName, ControlStepper::kLabelFontSize);
}

void tint(Sprite* sprite, const Color3B& colour) {
  if (sprite != nullptr) sprite->setColor(colour);
}

}  // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite) {
  return gx::create<ControlStepper>([=](ControlStepper* stepper) {
    return stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite);
  });
}

ControlStepper::~ControlStepper() {
  // The repeat timer may still be running, and it must not call update on a destroyed stepper.
  unscheduleAllCallbacks();
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite) {
  if (minusSprite == nullptr || plusSprite == nullptr) {
    log("ControlStepper: a stepper needs a minus and a plus sprite");
    return false;
  }
  if (!canTakeParts({minusSprite, plusSprite}, "ControlStepper::initWithMinusSpriteAndPlusSprite")) {
    return false;
  }
  if (!Control::init()) return false;
  _autorepeat = true;
  _continuous = true;
  _minimumValue = 0.0;
  _maximumValue = 100.0;
  // The starting state is written to the fields, so setup sends no VALUE_CHANGED. For the same
  // reason the label colours are set by hand below: minus is disabled because the value starts at
  // the minimum.
  _value = 0.0;
  _stepValue = 1.0;
  _wraps = false;
  ignoreAnchorPointForPosition(false);

  const Size minusSize = minusSprite->getContentSize();
  const Size plusSize = plusSprite->getContentSize();

  setMinusSprite(minusSprite);
  minusSprite->setPosition(Vec2(minusSize.width / 2, minusSize.height / 2));
  addChild(minusSprite);
  Label* minusLabel = stepLabel("-");
  if (minusLabel == nullptr) {
    log("ControlStepper: cannot make the step labels");
    return false;
  }
  setMinusLabel(minusLabel);
  minusLabel->setColor(kLabelDisabledColor);
  minusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
  // The label is a child of the sprite, so this is the middle of the sprite in the sprite's own
  // space, not in the stepper's.
  minusLabel->setPosition(Vec2(minusSize.width / 2, minusSize.height / 2));
  minusSprite->addChild(minusLabel);

  setPlusSprite(plusSprite);
  // The plus sprite starts where the minus sprite ends: with two sprites of 40 by 30, their
  // centres are at x 20 and 60 and the stepper is 80 by 30.
  plusSprite->setPosition(Vec2(minusSize.width + plusSize.width / 2, minusSize.height / 2));
  addChild(plusSprite);
  Label* plusLabel = stepLabel("+");
  if (plusLabel == nullptr) {
    log("ControlStepper: cannot make the step labels");
    return false;
  }
  setPlusLabel(plusLabel);
  plusLabel->setColor(kLabelEnabledColor);
  plusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
  plusLabel->setPosition(Vec2(plusSize.width / 2, plusSize.height / 2));
  plusSprite->addChild(plusLabel);

  const Rect bounds = ControlUtils::RectUnion(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
  setContentSize(Size(minusSize.width + plusSize.width, bounds.size.height));
  return true;
}

void ControlStepper::setMinusSprite(Sprite* sprite) {
  setPart(_minusSprite, sprite, "ControlStepper::setMinusSprite: the sprite");
}
void ControlStepper::setPlusSprite(Sprite* sprite) {
  setPart(_plusSprite, sprite, "ControlStepper::setPlusSprite: the sprite");
}
void ControlStepper::setMinusLabel(Label* label) { setPart(_minusLabel, label, "ControlStepper::setMinusLabel: the label"); }
void ControlStepper::setPlusLabel(Label* label) { setPart(_plusLabel, label, "ControlStepper::setPlusLabel: the label"); }

void ControlStepper::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  // A new sprite or label link has to be listed here too, or the check against placing the stepper
  // under its own part misses it.
  appendLinks(nodes, {_minusSprite, _plusSprite, _minusLabel, _plusLabel});
}

// ---------------------------------------------------------------------------
// Value and range
// ---------------------------------------------------------------------------

void ControlStepper::setWraps(bool wraps) {
  _wraps = wraps;
  if (_wraps) {
    // While wrapping, setValueWithSendingEvent leaves the labels alone, so both are enabled here.
    // When wrapping is turned off, the setValue below colours them by the value again.
    if (_minusLabel != nullptr) _minusLabel->setColor(kLabelEnabledColor);
    if (_plusLabel != nullptr) _plusLabel->setColor(kLabelEnabledColor);
  }
  setValue(_value);
}

void ControlStepper::setMinimumValue(double minimumValue) {
  _minimumValue = minimumValue;
  // Fits the current value to the new bound and sends VALUE_CHANGED even if it stays the same. The
  // other bound is not moved, so the caller keeps the minimum below the maximum.
  setValue(_value);
}

void ControlStepper::setMaximumValue(double maximumValue) {
  _maximumValue = maximumValue;
  setValue(_value);
}

void ControlStepper::setValue(double value) { setValueWithSendingEvent(value, true); }

void ControlStepper::setValueWithSendingEvent(double value, bool send) {
  if (value < _minimumValue) {
    // Wrapping lands exactly on the other end and drops the excess. With a range of 0 to 10, a
    // step of 3 from 9 asks for 12, which becomes 0 when wrapping and 10 when not.
    value = _wraps ? _maximumValue : _minimumValue;
  } else if (value > _maximumValue) {
    value = _wraps ? _minimumValue : _maximumValue;
  }
  _value = value;
  if (!_wraps) {
    if (_minusLabel != nullptr) {
      // The exact comparison works at the ends because the clamp above assigns the bound itself.
      _minusLabel->setColor(value == _minimumValue ? kLabelDisabledColor : kLabelEnabledColor);
    }
    if (_plusLabel != nullptr) _plusLabel->setColor(value == _maximumValue ? kLabelDisabledColor : kLabelEnabledColor);
  }
  if (send) sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

// ---------------------------------------------------------------------------
// Auto-repeat
// ---------------------------------------------------------------------------

void ControlStepper::startAutorepeat() {
  // One below zero, so that the first tick counts as 0 and makes a step. The start delay of three
  // intervals matches the slow pace that update begins with.
  _autorepeatCount = -1;
  schedule(GX_SCHEDULE_SELECTOR(ControlStepper::update), kAutorepeatInterval, GX_REPEAT_FOREVER,
           kAutorepeatInterval * 3);
}

void ControlStepper::stopAutorepeat() { unschedule(GX_SCHEDULE_SELECTOR(ControlStepper::update)); }

void ControlStepper::update(float) {
  ++_autorepeatCount;
  // Ticks 0, 3, 6 and so on make a step until the count reaches kAutorepeatIncreaseTime; from then
  // on each tick does, which is three times as fast.
  if (_autorepeatCount < kAutorepeatIncreaseTime && _autorepeatCount % 3 != 0) return;
  if (_touchedPart == Part::MINUS) {
    // When _continuous is false the value and labels still change during the hold, but without an
    // event; the setValue in onTouchEnded reports the result if the finger lifts inside.
    setValueWithSendingEvent(_value - _stepValue, _continuous);
  } else if (_touchedPart == Part::PLUS) {
    setValueWithSendingEvent(_value + _stepValue, _continuous);
  }
}

// ---------------------------------------------------------------------------
// Touches
// ---------------------------------------------------------------------------

bool ControlStepper::onMinusHalf(Vec2 location) const {
  // The minus sprite starts at x 0, so its width is the dividing line: at 40 wide, x 39 is minus
  // and x 40 is plus. Without a minus sprite the whole area counts as plus.
  return _minusSprite != nullptr && location.x < _minusSprite->getContentSize().width;
}

void ControlStepper::updateLayoutUsingTouchLocation(Vec2 location) {
  if (onMinusHalf(location) && _value > _minimumValue) {
    _touchedPart = Part::MINUS;
    tint(_minusSprite, Color3B::GRAY);
    tint(_plusSprite, Color3B::WHITE);
  } else if (!onMinusHalf(location) && _value < _maximumValue) {
    _touchedPart = Part::PLUS;
    tint(_minusSprite, Color3B::WHITE);
    tint(_plusSprite, Color3B::GRAY);
  } else {
    // The value is already at the end this half leads to. The timer may keep ticking, but update
    // makes no step while no part is touched.
    _touchedPart = Part::NONE;
    releaseLook();
  }
}

void ControlStepper::releaseLook() {
  tint(_minusSprite, Color3B::WHITE);
  tint(_plusSprite, Color3B::WHITE);
}

bool ControlStepper::onTouchBegan(Touch* touch, Event*) {
  if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
  // Comes before startAutorepeat, so that the ticks find the part chosen for this touch and not
  // one left from the last.
  updateLayoutUsingTouchLocation(getTouchLocation(touch));
  _touchInside = true;
  if (_autorepeat) startAutorepeat();
  return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event*) {
  if (isTouchInside(touch)) {
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    // Restarts the timer only when the finger comes back in. Restarting on each move would reset
    // the count and the delay, and a slightly moving finger would never get a repeat.
    if (!_touchInside) {
      _touchInside = true;
      if (_autorepeat) startAutorepeat();
    }
    return;
  }
  _touchInside = false;
  // Outside, no part is active and the timer stops, but the touch goes on, so coming back in
  // resumes from the slow pace.
  _touchedPart = Part::NONE;
  releaseLook();
  if (_autorepeat) stopAutorepeat();
}

void ControlStepper::onTouchEnded(Touch* touch, Event*) {
  releaseLook();
  if (_autorepeat) stopAutorepeat();
  if (isTouchInside(touch)) {
    const Vec2 location = getTouchLocation(touch);
    // The step is taken from the half where the finger lifts, apart from those the timer made. A
    // tap shorter than the start delay therefore makes exactly one step.
    setValue(_value + (onMinusHalf(location) ? -_stepValue : _stepValue));
  }
}

void ControlStepper::onTouchCancelled(Touch*, Event*) {
  _touchInside = false;
  _touchedPart = Part::NONE;
  releaseLook();
  // A cancelled touch makes no final step; the value stays where the last tick left it.
  stopAutorepeat();
}

}  // namespace gx::extension
