/*
 * Maps a horizontal touch position to a value and lays the sprites out from that value. Both ways
 * of creating end in the four-sprite initWithSprites, which links the sprites, sizes the slider,
 * places the children and sets the range. During a drag, locationFromTouch clamps the touch to the
 * track, valueForLocation converts it and limits it to the allowed values, and setValue stores it,
 * calls needsLayout and sends the event. needsLayout is the reverse mapping, from value to x, so
 * both have to use the same track width and range.
 */
#include "extensions/ControlSlider.h"

#include "2d/Sprite.h"
#include "base/ConsoleLog.h"
#include "base/Touch.h"
#include "extensions/ControlUtils.h"

namespace gx::extension {

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
  // A file that does not load passes on as a null sprite, and initWithSprites is where it gets
  // logged and refused.
  return create(ControlUtils::spriteFromFile(bgFile), ControlUtils::spriteFromFile(progressFile),
                ControlUtils::spriteFromFile(thumbFile));
}

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile,
                                     const char* selectedThumbSpriteFile) {
  return create(ControlUtils::spriteFromFile(bgFile), ControlUtils::spriteFromFile(progressFile),
                ControlUtils::spriteFromFile(thumbFile), ControlUtils::spriteFromFile(selectedThumbSpriteFile));
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
  return gx::create<ControlSlider>([=](ControlSlider* slider) {
    return slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite);
  });
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                     Sprite* selectedThumbSprite) {
  return gx::create<ControlSlider>([=](ControlSlider* slider) {
    return slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite);
  });
}

ControlSlider::~ControlSlider() = default;

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
  // Checked here as well as in the four-sprite form, because the thumb's texture is read before
  // that form is reached.
  if (thumbSprite == nullptr) {
    log("ControlSlider: a slider needs a thumb sprite");
    return false;
  }
  // The selected thumb is a second sprite over the same texture area, so tinting it leaves the
  // normal thumb's colour alone. If it cannot be made, the null is refused by the four-sprite
  // form.
  Sprite* selectedThumb =
      Sprite::createWithTexture(thumbSprite->getTexture(), thumbSprite->getTextureRect(), false);
  if (selectedThumb != nullptr) selectedThumb->setColor(Color3B::GRAY);
  return initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumb);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite) {
  if (backgroundSprite == nullptr || progressSprite == nullptr || thumbSprite == nullptr ||
      selectedThumbSprite == nullptr) {
    log("ControlSlider: a slider needs background, progress, thumb and selected thumb sprites");
    return false;
  }
  // Runs before Control::init and the setters, so a refused sprite leaves the slider without links
  // or children.
  if (!canTakeParts({backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite},
                    "ControlSlider::initWithSprites")) {
    return false;
  }
  if (!Control::init()) return false;
  ignoreAnchorPointForPosition(false);
  setBackgroundSprite(backgroundSprite);
  setProgressSprite(progressSprite);
  setThumbSprite(thumbSprite);
  setSelectedThumbSprite(selectedThumbSprite);

  // The boxes are read before the sprites are moved below, so the size depends on where the caller
  // left them. With both centred on the origin, a 200 by 10 track and a 30 by 30 thumb give a
  // slider of 200 by 30 and a middleY of 15.
  const Rect bounds = ControlUtils::RectUnion(backgroundSprite->getBoundingBox(), thumbSprite->getBoundingBox());
  setContentSize(bounds.size);
  const float middleY = _contentSize.height / 2;

  backgroundSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
  backgroundSprite->setPosition(Vec2(_contentSize.width / 2, middleY));
  addChild(backgroundSprite);

  // Anchored at its left edge, so that the fill stays at x 0 while needsLayout changes its width.
  progressSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
  progressSprite->setPosition(Vec2(0.0f, middleY));
  addChild(progressSprite);

  thumbSprite->setPosition(Vec2(0.0f, middleY));
  addChild(thumbSprite);

  selectedThumbSprite->setPosition(Vec2(0.0f, middleY));
  // One of the two thumbs shows at a time; sliderBegan and endDragLook swap them, and needsLayout
  // moves both so that the swap happens in place.
  selectedThumbSprite->setVisible(false);
  addChild(selectedThumbSprite);

  // Directly: the allowed values stay 0 until a script sets the range.
  _minimumValue = 0.0f;
  _maximumValue = 1.0f;
  setValue(_minimumValue);
  return true;
}

void ControlSlider::setThumbSprite(Sprite* sprite) {
  setPart(_thumbSprite, sprite, "ControlSlider::setThumbSprite: the sprite");
}
void ControlSlider::setSelectedThumbSprite(Sprite* sprite) {
  setPart(_selectedThumbSprite, sprite, "ControlSlider::setSelectedThumbSprite: the sprite");
}
void ControlSlider::setProgressSprite(Sprite* sprite) {
  setPart(_progressSprite, sprite, "ControlSlider::setProgressSprite: the sprite");
}
void ControlSlider::setBackgroundSprite(Sprite* sprite) {
  setPart(_backgroundSprite, sprite, "ControlSlider::setBackgroundSprite: the sprite");
}

void ControlSlider::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  // A newly added part link belongs in this list too, or the check against placing the slider
  // under its own part misses it.
  appendLinks(nodes, {_thumbSprite, _selectedThumbSprite, _progressSprite, _backgroundSprite});
}

// ---------------------------------------------------------------------------
// Value and range
// ---------------------------------------------------------------------------

void ControlSlider::setValue(float value) {
  if (value < _minimumValue) value = _minimumValue;
  if (value > _maximumValue) value = _maximumValue;
  _value = value;
  // Comes before the event, so that a listener finds the thumb and the fill already at the new
  // value.
  needsLayout();
  sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSlider::setMinimumValue(float minimumValue) {
  _minimumValue = minimumValue;
  // Only the allowed value of this end follows. The other one keeps its old setting even when the
  // line below pushes the maximum, so a new range calls for both setters.
  _minimumAllowedValue = minimumValue;
  if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1.0f;
  // Clamps the current value to the new range: a value of 0 becomes 5 when the minimum becomes 5.
  // The event goes out even if the value stays the same.
  setValue(_value);
}

void ControlSlider::setMaximumValue(float maximumValue) {
  _maximumValue = maximumValue;
  // After setup the allowed maximum is still 0, which holds touches at 0; this call is what opens
  // the range to them.
  _maximumAllowedValue = maximumValue;
  if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1.0f;
  setValue(_value);
}

float ControlSlider::valueForLocation(Vec2 location) const {
  const float width = _backgroundSprite != nullptr ? _backgroundSprite->getContentSize().width : 0.0f;
  // On a track 200 wide with a range of 0 to 10, x 50 gives 0.25 and so 2.5; an allowed maximum of
  // 2 then cuts that to 2. Without a track width the result starts from the minimum.
  const float fraction = width > 0.0f ? location.x / width : 0.0f;
  float value = _minimumValue + fraction * (_maximumValue - _minimumValue);
  if (value > _maximumAllowedValue) value = _maximumAllowedValue;
  // Applied last, so the allowed minimum wins if the two allowed values cross.
  if (value < _minimumAllowedValue) value = _minimumAllowedValue;
  return value;
}

// ---------------------------------------------------------------------------
// Look
// ---------------------------------------------------------------------------

void ControlSlider::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  if (_thumbSprite != nullptr) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlSlider::needsLayout() {
  // The part setters run one at a time and a bare slider has no parts, so the layout waits until
  // all four are there.
  if (_thumbSprite == nullptr || _selectedThumbSprite == nullptr || _progressSprite == nullptr ||
      _backgroundSprite == nullptr) {
    return;
  }
  const float range = _maximumValue - _minimumValue;
  const float fraction = range != 0.0f ? (_value - _minimumValue) / range : 0.0f;
  // A value of 2.5 in 0 to 10 on a track 200 wide puts the thumbs at x 50.
  const float x = fraction * _backgroundSprite->getContentSize().width;

  _thumbSprite->setPosition(Vec2(x, _thumbSprite->getPosition().y));
  _selectedThumbSprite->setPosition(Vec2(x, _selectedThumbSprite->getPosition().y));

  // The fill shows the part of its image left of the thumb.
  Rect textureRect = _progressSprite->getTextureRect();
  // Only the width changes; the origin stays, so the left part of the image is kept. As x is
  // measured on the track, the fill meets the thumb when its image is drawn at the track's scale.
  textureRect.size.width = x;
  _progressSprite->setTextureRect(textureRect, _progressSprite->isTextureRectRotated(), textureRect.size);
}

// ---------------------------------------------------------------------------
// Touches
// ---------------------------------------------------------------------------

Vec2 ControlSlider::locationFromTouch(Touch* touch) {
  Vec2 location = convertToNodeSpace(touch->getLocation());
  const float width = _backgroundSprite != nullptr ? _backgroundSprite->getContentSize().width : 0.0f;
  // A finger that slides past an end during a drag holds the slider at that end.
  if (location.x < 0.0f) location.x = 0.0f;
  if (location.x > width) location.x = width;
  return location;
}

bool ControlSlider::isTouchInside(Touch* touch) {
  // getBoundingBox is in the parent's space, so the touch is converted to that space and not to
  // the slider's own, which locationFromTouch uses.
  const Vec2 location = _parent != nullptr ? _parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
  Rect box = getBoundingBox();
  const float thumbWidth = _thumbSprite != nullptr ? _thumbSprite->getContentSize().width : 0.0f;
  // The thumb's centre can sit on either end of the track, so half of it sticks out. A thumb 30
  // wide adds 15 on each side, which lets that half be grabbed.
  box.size.width += thumbWidth;
  box.origin.x -= thumbWidth / 2;
  return box.containsPoint(location);
}

bool ControlSlider::onTouchBegan(Touch* touch, Event*) {
  if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
  sliderBegan(locationFromTouch(touch));
  return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event*) { sliderMoved(locationFromTouch(touch)); }

void ControlSlider::onTouchEnded(Touch* touch, Event*) { sliderEnded(locationFromTouch(touch)); }

void ControlSlider::onTouchCancelled(Touch*, Event*) { endDragLook(); }

void ControlSlider::sliderBegan(Vec2 location) {
  setSelected(true);
  if (_thumbSprite != nullptr) _thumbSprite->setVisible(false);
  if (_selectedThumbSprite != nullptr) _selectedThumbSprite->setVisible(true);
  // The value jumps to the touched place at once, without waiting for a move.
  setValue(valueForLocation(location));
}

void ControlSlider::sliderMoved(Vec2 location) { setValue(valueForLocation(location)); }

void ControlSlider::sliderEnded(Vec2) {
  // The release point is ignored: the value is read back from the thumb's x, which needsLayout set
  // from the last value. This sends a closing VALUE_CHANGED. It has to run before endDragLook,
  // which clears the selection tested here.
  if (isSelected() && _thumbSprite != nullptr) setValue(valueForLocation(_thumbSprite->getPosition()));
  endDragLook();
}

void ControlSlider::endDragLook() {
  if (_thumbSprite != nullptr) _thumbSprite->setVisible(true);
  if (_selectedThumbSprite != nullptr) _selectedThumbSprite->setVisible(false);
  setSelected(false);
}

}  // namespace gx::extension
