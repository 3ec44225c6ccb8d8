/*
 * Turns touches on a hue ring and a saturation and brightness disc into one colour. A picker's
 * touch handler tests whether the touch hits its sprite, moves the knob, stores the new value and
 * sends VALUE_CHANGED. The panel's handlers copy that value into the panel's HSV, show it as the
 * node colour and send VALUE_CHANGED on to the panel's own listeners. In the other direction,
 * setColor turns the colour into HSV and places both knobs without sending an event, so the two
 * directions do not feed each other. Each picker has to be initialised with a target before
 * touches have effect, since its sprites and start position come from there.
 */
#include "extensions/ControlColourPicker.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrameCache.h"
#include "base/ConsoleLog.h"
#include "base/Touch.h"

namespace gx::extension {

namespace {

// The fixed geometry of the shipped ring: its centre in the picker's space and the radii
// between which a touch picks a hue.
constexpr double kRingCentreX = -10.0;
// Both bounds are exclusive: a touch at a distance of exactly 59 or 80 from the centre misses the
// ring.
constexpr double kRingInnerRadius = 59.0;
constexpr double kRingOuterRadius = 80.0;
// The knob runs this far inside the ring's outer edge.
constexpr float kKnobInset = 15.0f;
// The picking square's offset from the disc's corner.
constexpr int kBoxPosition = 35;
// The panel's batch node holds the background and the pickers' sprites.
constexpr ssize_t kBatchCapacity = 29;

// Anchors for the sprites: ring and disc hang from their lower-left corner, so that the start
// position plus half their size is their centre, while knobs are placed by their own middle.
const Vec2 kLowerLeft(0.0f, 0.0f);
const Vec2 kMiddle(0.5f, 0.5f);

constexpr float kDegreesPerRadian = 57.29577951f;
constexpr float kRadiansPerDegree = 0.01745329252f;

// A fraction of full intensity as a byte, truncated; out-of-range fractions are clamped.
uint8_t channelByte(double fraction) {
  // Half intensity gives 0.5 * 255 = 127.5, which becomes 127.
  const double scaled = fraction * 255.0;
  // Written as a negated comparison so that NaN, which fails every ordered comparison, also ends
  // as 0; casting it to an integer would be undefined.
  if (!(scaled > 0.0)) return 0;
  if (scaled >= 255.0) return 255;
  return static_cast<uint8_t>(scaled);
}

// Expects a hue that is a number; callers replace a grey's NaN hue with 0 first where one can
// arrive.
Color3B colourOf(const HSV& hsv) {
  const RGBA rgb = ControlUtils::RGBfromHSV(hsv);
  return Color3B(channelByte(rgb.r), channelByte(rgb.g), channelByte(rgb.b));
}

// The centre is reckoned from the start position, not from where the sprite is now, so it holds
// only for a sprite anchored at its lower-left corner and still standing at that start. The
// bounding box brings in the sprite's scale. A start of (8, 8) and a box of 160 by 160 give (88,
// 88).
Vec2 middleOf(Vec2 start, const Sprite* sprite) {
  const Rect box = sprite->getBoundingBox();
  return Vec2(start.x + box.size.width / 2, start.y + box.size.height / 2);
}

// Removes the sprites of a failed init from their target.
void discard(std::initializer_list<Sprite*> sprites) {
  // Null entries are expected: a failed init passes in the sprites it got along with those it did
  // not.
  for (Sprite* sprite : sprites) {
    if (sprite != nullptr) sprite->removeFromParent();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Hue picker
// ---------------------------------------------------------------------------

ControlHuePicker* ControlHuePicker::create(Node* target, Vec2 pos) {
  return gx::create<ControlHuePicker>(
      [=](ControlHuePicker* picker) { return picker->initWithTargetAndPos(target, pos); });
}

ControlHuePicker::~ControlHuePicker() {
  removeAllChildrenWithCleanup(true);
}

// Adds ring and knob to the target and keeps links to them. If either frame is missing, the one
// that was added is taken out again, so a failed init leaves no stray sprite in the target.
bool ControlHuePicker::initWithTargetAndPos(Node* target, Vec2 pos) {
  if (target == nullptr) {
    log("ControlHuePicker: a hue picker needs a target node");
    return false;
  }
  if (!Control::init()) return false;
  Sprite* ring = ControlUtils::addSpriteToTargetWithPosAndAnchor("huePickerBackground.png", target, pos, kLowerLeft);
  Sprite* knob = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, kMiddle);
  if (ring == nullptr || knob == nullptr) {
    log("ControlHuePicker: the colour picker's sprite sheet is not loaded");
    discard({ring, knob});
    return false;
  }
  setBackground(ring);
  setSlider(knob);
  // Hue 0 lies at the left of the ring, so the knob starts at the left edge at mid height. The
  // first setHue moves it kKnobInset inwards.
  knob->setPosition(Vec2(pos.x, pos.y + ring->getBoundingBox().size.height / 2));
  // The knob's placement and the angle of a touch are both measured from this position, so it has
  // to match where the ring was put.
  _startPos = pos;
  _hue = 0.0f;
  _huePercentage = 0.0f;
  return true;
}

void ControlHuePicker::setBackground(Sprite* sprite) {
  setPart(_background, sprite, "ControlHuePicker::setBackground: the sprite");
}
void ControlHuePicker::setSlider(Sprite* sprite) { setPart(_slider, sprite, "ControlHuePicker::setSlider: the sprite"); }

void ControlHuePicker::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_background, _slider});
}

// The value stored here is overwritten by setHuePercentage, which derives the hue again from the
// fraction; that is how NaN ends as 0 in both fields. The range is not limited: 720 is kept as 720
// with a fraction of 2, and the knob stands where it does for 0.
void ControlHuePicker::setHue(float hueValue) {
  _hue = hueValue;
  setHuePercentage(_hue / 360.0f);
}

void ControlHuePicker::setHuePercentage(float hueValueInPercent) {
  // A grey's hue is not a number: the knob shows hue 0 rather than a position of NaN.
  if (!std::isfinite(hueValueInPercent)) hueValueInPercent = 0.0f;
  // Both values are stored before the check for sprites, so a picker without its parts still
  // remembers its hue.
  _huePercentage = hueValueInPercent;
  _hue = _huePercentage * 360.0f;
  if (_background == nullptr || _slider == nullptr) return;

  const Vec2 centre = middleOf(_startPos, _background);
  const float radius = _background->getBoundingBox().size.width / 2 - kKnobInset;
  // The half turn taken off here is the one updateSliderPosition adds. A fraction of 0.25 gives 90
  // - 180 = -90 degrees, the bottom of the ring; 0.5 gives 0 degrees, the right side.
  const float angle = (_huePercentage * 360.0f - 180.0f) * kRadiansPerDegree;
  _slider->setPosition(Vec2(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)));
}

void ControlHuePicker::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  if (_slider != nullptr) _slider->setOpacity(enabled ? 255 : 128);
}

// Only the direction from the centre counts, not the distance, and the knob is put back on its own
// circle by setHue. The event goes out last, so that a listener calling getHue reads the new
// value.
void ControlHuePicker::updateSliderPosition(Vec2 location) {
  if (_background == nullptr) return;
  const Vec2 centre = middleOf(_startPos, _background);
  const float angle = std::atan2(location.y - centre.y, location.x - centre.x);
  // atan2 yields -180 to 180 degrees, which the added half turn maps to a hue of 0 to 360. A touch
  // straight to the right of the centre has angle 0 and picks hue 180.
  setHue(angle * kDegreesPerRadian + 180.0f);
  sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

// Hit test against the fixed ring geometry. The location (60, 0) is 70 from the centre at (-10, 0)
// and picks a hue; (0, 0) is only 10 away and is left alone.
bool ControlHuePicker::checkSliderPosition(Vec2 location) {
  const double dx = static_cast<double>(location.x) - kRingCentreX;
  const double dy = location.y;
  const double distance = std::sqrt(dx * dx + dy * dy);
  if (distance > kRingInnerRadius && distance < kRingOuterRadius) {
    updateSliderPosition(location);
    return true;
  }
  return false;
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event*) {
  if (!isEnabled() || !isVisible()) return false;
  return checkSliderPosition(getTouchLocation(touch));
}

// The result is ignored: while a drag is off the ring the hue stays as it was, and it follows
// again once the finger is back on it.
void ControlHuePicker::onTouchMoved(Touch* touch, Event*) { checkSliderPosition(getTouchLocation(touch)); }

// ---------------------------------------------------------------------------
// Saturation and brightness picker
// ---------------------------------------------------------------------------

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, Vec2 pos) {
  return gx::create<ControlSaturationBrightnessPicker>(
      [=](ControlSaturationBrightnessPicker* picker) { return picker->initWithTargetAndPos(target, pos); });
}

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker() {
  removeAllChildrenWithCleanup(true);
  // The sprites belong to the target.
  for (NodeLink<Sprite>* sprite : {&_background, &_overlay, &_shadow, &_slider}) sprite->reset();
}

void ControlSaturationBrightnessPicker::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_background, _overlay, _shadow, _slider});
}

// Needs all four sprites. When one is missing, those already added are removed from the target and
// the fields stay unset, which the other methods recognise by the null background.
bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, Vec2 pos) {
  if (target == nullptr) {
    log("ControlSaturationBrightnessPicker: a saturation and brightness picker needs a target node");
    return false;
  }
  if (!Control::init()) return false;
  auto add = [&](const char* frame, Vec2 anchor) {
    return ControlUtils::addSpriteToTargetWithPosAndAnchor(frame, target, pos, anchor);
  };
  Sprite* disc = add("colourPickerBackground.png", kLowerLeft);
  Sprite* overlay = add("colourPickerOverlay.png", kLowerLeft);
  Sprite* shadow = add("colourPickerShadow.png", kLowerLeft);
  Sprite* knob = add("colourPicker.png", kMiddle);
  if (disc == nullptr || overlay == nullptr || shadow == nullptr || knob == nullptr) {
    log("ControlSaturationBrightnessPicker: the colour picker's sprite sheet is not loaded");
    discard({disc, overlay, shadow, knob});
    return false;
  }
  _background = disc;
  _overlay = overlay;
  _shadow = shadow;
  _slider = knob;
  _startPos = pos;
  _boxPos = kBoxPosition;
  // The square's side is half the disc's unscaled width, with the fraction cut off: a disc 185
  // wide gives 92.
  _boxSize = static_cast<int>(disc->getContentSize().width / 2);
  return true;
}

// Changes only the tint. The disc is coloured at full saturation and value whatever the picked
// ones are, so the knob and the stored values need no update here.
void ControlSaturationBrightnessPicker::updateWithHSV(const HSV& hsv) {
  if (_background == nullptr) return;
  // A grey's hue is not a number: the disc shows hue 0.
  const double hue = std::isnan(hsv.h) ? 0.0 : hsv.h;
  _background->setColor(colourOf(HSV{hue, 1.0, 1.0}));
}

void ControlSaturationBrightnessPicker::updateDraggerWithHSV(const HSV& hsv) {
  const double saturation = std::isfinite(hsv.s) ? hsv.s : 0.0;
  const double value = std::isfinite(hsv.v) ? hsv.v : 0.0;
  // Saturation runs from right to left and value from bottom to top. With the start at (0, 0), an
  // offset of 35 and a side of 100, saturation 0.25 and value 0.5 give x = 35 + 75 = 110 and y =
  // 35 + 50 = 85.
  const double x = _startPos.x + _boxPos + (1.0 - saturation) * _boxSize;
  const double y = _startPos.y + _boxPos + value * _boxSize;
  updateSliderPosition(Vec2(static_cast<float>(x), static_cast<float>(y)));
}

// Two limits apply in turn: the knob is held inside the circle of the disc, then the values are
// read from that position held inside the smaller square. The knob can therefore stand outside the
// square while the values rest at its edge. Sends nothing; checkSliderPosition does that for
// touches.
void ControlSaturationBrightnessPicker::updateSliderPosition(Vec2 sliderPosition) {
  // A side of 0 would make the divisions below fail to give a number.
  if (_background == nullptr || _slider == nullptr || _boxSize <= 0) return;
  const Vec2 centre = middleOf(_startPos, _background);
  const float limit = _background->getBoundingBox().size.width / 2;
  const float dx = sliderPosition.x - centre.x;
  const float dy = sliderPosition.y - centre.y;
  // The knob stays on the disc.
  if (std::sqrt(dx * dx + dy * dy) > limit) {
    const float angle = std::atan2(dy, dx);
    sliderPosition = Vec2(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle));
  }
  _slider->setPosition(sliderPosition);

  // The values come from the nearest point of the picking square.
  const float left = _startPos.x + _boxPos;
  const float bottom = _startPos.y + _boxPos;
  // The right bound is one point short of the side, so saturation runs from 1 down to 1 /
  // _boxSize, while brightness covers 0 to 1 in full. With left at 35 and a side of 100, a knob at
  // x = 200 counts as 134 and gives 1 - 0.99 = 0.01.
  const float x = std::clamp(sliderPosition.x, left, left + _boxSize - 1);
  const float y = std::clamp(sliderPosition.y, bottom, bottom + _boxSize);
  _saturation = 1.0f - std::fabs((left - x) / _boxSize);
  _brightness = std::fabs((bottom - y) / _boxSize);
}

bool ControlSaturationBrightnessPicker::checkSliderPosition(Vec2 location) {
  if (_background == nullptr) return false;
  const Vec2 centre = middleOf(_startPos, _background);
  const float limit = _background->getBoundingBox().size.width / 2;
  if (location.distance(centre) <= limit) {
    updateSliderPosition(location);
    // Sent after the values are stored, because the panel's handler reads them back from the
    // picker.
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    return true;
  }
  return false;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  if (_slider != nullptr) _slider->setOpacity(enabled ? 255 : 128);
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event*) {
  if (!isEnabled() || !isVisible()) return false;
  return checkSliderPosition(getTouchLocation(touch));
}

// Off the disc nothing changes: the knob stays at the last point that was on it, and is not pulled
// along the edge.
void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event*) {
  checkSliderPosition(getTouchLocation(touch));
}

// ---------------------------------------------------------------------------
// The panel
// ---------------------------------------------------------------------------

ControlColourPicker* ControlColourPicker::create() {
  return gx::create<ControlColourPicker>([](ControlColourPicker* picker) { return picker->init(); });
}

ControlColourPicker::~ControlColourPicker() {
  // The pickers may outlive the panel (a script holds them): they must not call back into it.
  const auto changed = EventType::VALUE_CHANGED;
  if (_huePicker != nullptr) _huePicker->removeTargetWithActionForControlEvents(this, nullptr, changed);
  if (_colourPicker != nullptr) _colourPicker->removeTargetWithActionForControlEvents(this, nullptr, changed);
}

bool ControlColourPicker::init() {
  if (!Control::init()) return false;
  // The frames have to be in the cache before any sprite below is made from its frame name.
  SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheetPlist);
  SpriteBatchNode* batch = SpriteBatchNode::create(kSheetTexture, kBatchCapacity);
  if (batch == nullptr) {
    log("ControlColourPicker: cannot load the sprite sheet %s", kSheetPlist);
    return false;
  }
  addChild(batch);
  _hsv = HSV{0.0, 0.0, 0.0};

  Sprite* background =
      ControlUtils::addSpriteToTargetWithPosAndAnchor("menuColourPanelBackground.png", batch, Vec2::ZERO, kMiddle);
  if (background == nullptr) {
    log("ControlColourPicker: the sprite sheet %s has no panel background", kSheetPlist);
    return false;
  }
  setBackground(background);
  const Size& size = background->getContentSize();
  // The background is centred on the panel's origin, so its lower-left corner is at minus half its
  // size. For 200 by 150 that is (-100, -75), and the hue picker then starts at (-92, -67).
  const Vec2 corner = background->getPosition() - Vec2(size.width / 2, size.height / 2);

  // The panel keeps the reference each new picker starts with.
  auto huePicker = RefPtr<ControlHuePicker>::adopt(new (std::nothrow) ControlHuePicker());
  auto colourPicker =
      RefPtr<ControlSaturationBrightnessPicker>::adopt(new (std::nothrow) ControlSaturationBrightnessPicker());
  // Evaluated left to right, so neither picker is initialised unless both were allocated. The
  // members are filled only once both are ready.
  const bool made = huePicker != nullptr && colourPicker != nullptr &&
                    huePicker->initWithTargetAndPos(batch, corner + Vec2(8, 8)) &&
                    colourPicker->initWithTargetAndPos(batch, corner + Vec2(28, 28));
  if (!made) return false;
  _huePicker = std::move(huePicker);
  _colourPicker = std::move(colourPicker);

  _huePicker->addTargetWithActionForControlEvents(
      this, static_cast<Handler>(&ControlColourPicker::hueSliderValueChanged), EventType::VALUE_CHANGED);
  _colourPicker->addTargetWithActionForControlEvents(
      this, static_cast<Handler>(&ControlColourPicker::colourSliderValueChanged), EventType::VALUE_CHANGED);

  // Runs with the handlers already attached, which is harmless to the stored colour because the
  // calls it makes send no event. It puts both knobs at the initial black.
  updateHueAndControlPicker();
  addChild(_huePicker);
  addChild(_colourPicker);
  setContentSize(size);
  return true;
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker) {
  setPart(_colourPicker, picker, "ControlColourPicker::setcolourPicker: the picker");
}
// Does not itself attach the panel's VALUE_CHANGED handler; init does that for the pickers it
// creates.
void ControlColourPicker::setHuePicker(ControlHuePicker* picker) {
  setPart(_huePicker, picker, "ControlColourPicker::setHuePicker: the picker");
}
void ControlColourPicker::setBackground(Sprite* sprite) {
  setPart(_background, sprite, "ControlColourPicker::setBackground: the sprite");
}

void ControlColourPicker::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_colourPicker, _huePicker, _background});
}

void ControlColourPicker::setColor(const Color3B& colorValue) {
  Control::setColor(colorValue);
  // Bytes become fractions of 1. (255, 128, 0) gives a hue of about 30 with saturation and value
  // 1; a grey gives a hue that is not a number, which is stored as it is and shown by the pickers
  // as 0.
  _hsv = ControlUtils::HSVfromRGB(RGBA{colorValue.r / 255.0, colorValue.g / 255.0, colorValue.b / 255.0, 1.0});
  updateHueAndControlPicker();
}

void ControlColourPicker::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  // The pickers are null until init has run.
  if (_huePicker != nullptr) _huePicker->setEnabled(enabled);
  if (_colourPicker != nullptr) _colourPicker->setEnabled(enabled);
}

bool ControlColourPicker::onTouchBegan(Touch*, Event*) { return false; }

// Used when the whole colour is new. The disc's knob may be held at an edge and its picker then
// store slightly different values, but with no event sent the panel's own HSV keeps the exact
// ones.
void ControlColourPicker::updateHueAndControlPicker() {
  if (_huePicker != nullptr) _huePicker->setHue(static_cast<float>(_hsv.h));
  if (_colourPicker != nullptr) {
    _colourPicker->updateWithHSV(_hsv);
    _colourPicker->updateDraggerWithHSV(_hsv);
  }
}

// Leaves the disc's knob alone, so that turning the hue does not disturb the chosen saturation and
// brightness.
void ControlColourPicker::updateControlPicker() {
  if (_huePicker != nullptr) _huePicker->setHue(static_cast<float>(_hsv.h));
  if (_colourPicker != nullptr) _colourPicker->updateWithHSV(_hsv);
}

// Names Node's setColor to bypass the panel's override, which would rebuild the HSV from rounded
// bytes and move the knobs. At brightness 0, for instance, the colour is black and its hue and
// saturation could not be recovered from it.
void ControlColourPicker::showStoredColour() { Node::setColor(colourOf(_hsv)); }

// A sender of another type leaves the hue unchanged, yet the colour is still shown and reported.
void ControlColourPicker::hueSliderValueChanged(Ref* sender, EventType) {
  if (auto* picker = dynamic_cast<ControlHuePicker*>(sender)) _hsv.h = picker->getHue();
  showStoredColour();
  sendActionsForControlEvents(EventType::VALUE_CHANGED);
  // Comes after the listeners have run and reads the stored HSV afresh, so if one of them set
  // another colour, the ring and the tint follow that one. setHue sends nothing, so this does not
  // call the handler again.
  updateControlPicker();
}

// The pickers need no refresh here: the disc's knob has already moved, and its tint depends on the
// hue alone.
void ControlColourPicker::colourSliderValueChanged(Ref* sender, EventType) {
  if (auto* picker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender)) {
    _hsv.s = picker->getSaturation();
    _hsv.v = picker->getBrightness();
  }
  // After a grey the knob shows hue 0: the picked colour is of that hue.
  if (std::isnan(_hsv.h)) _hsv.h = 0.0;
  showStoredColour();
  sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

}  // namespace gx::extension
