/*
 * Drives a sliding switch from one number, the slider position: the face places its parts from it,
 * and the control sets it from touches and from setOn. A drag writes the position directly, while
 * a release goes through setOn, which stores the state, starts a tagged tween on the face and then
 * sends the event. Each tween step comes back through updateTweenAction into the same clamped
 * setter, so dragging and gliding share one layout path. Init has to succeed before the face has
 * parts to lay out; until then the layout and the touch handlers return early.
 */
#include "extensions/ControlSwitch.h"

#include <algorithm>
#include <initializer_list>

#include "2d/ActionTween.h"
#include "2d/ClippingNode.h"
#include "2d/Label.h"
#include "base/ConsoleLog.h"
#include "base/Touch.h"
#include "extensions/ControlUtils.h"
#include "renderer/Texture2D.h"

namespace gx::extension {

// ---------------------------------------------------------------------------
// The face
// ---------------------------------------------------------------------------

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
  return gx::create<ControlSwitchSprite>([=](ControlSwitchSprite* face) {
    return face->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
  });
}

ControlSwitchSprite::~ControlSwitchSprite() = default;

bool ControlSwitchSprite::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                             Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
  // The null tests come first because the last condition calls getTexture on the mask sprite. The
  // labels are left out since a switch may have none.
  if (maskSprite == nullptr || onSprite == nullptr || offSprite == nullptr || thumbSprite == nullptr ||
      maskSprite->getTexture() == nullptr) {
    log("ControlSwitchSprite: a switch needs mask, on, off and thumb sprites");
    return false;
  }
  // The parts go under a clipping node made here: one with another parent would be held and
  // moved by this switch while drawn elsewhere.
  const std::initializer_list<const Node*> parts{onSprite, offSprite, thumbSprite, onLabel, offLabel};
  // All parts are checked before the first one is linked or added, so a refusal here leaves none
  // of them half attached.
  for (const Node* part : parts) {
    if (part != nullptr && !canAddChild(part, "ControlSwitchSprite::initWithMaskSprite")) return false;
  }
  if (!Sprite::initWithTexture(maskSprite->getTexture())) return false;
  _onPosition = 0.0f;
  // At this offset the thumb's left edge lies at x 0. With an on sprite 80 wide and a thumb 40
  // wide it is 20 - 80 = -60, which puts the thumb's centre at -60 + 80 = 20.
  _offPosition = thumbSprite->getContentSize().width / 2 - onSprite->getContentSize().width;
  _sliderXPosition = _onPosition;

  setOnSprite(onSprite);
  setOffSprite(offSprite);
  setThumbSprite(thumbSprite);
  setOnLabel(onLabel);
  setOffLabel(offLabel);

  // The mask sprite passed in lends its texture and nothing else: the stencil is a new sprite, and
  // the caller's sprite is neither linked nor added.
  Sprite* stencil = Sprite::createWithTexture(maskSprite->getTexture());
  ClippingNode* clipper = stencil != nullptr ? ClippingNode::create(stencil) : nullptr;
  if (clipper == nullptr) return false;
  _clipperStencil = stencil;
  clipper->setAlphaThreshold(kMaskAlphaThreshold);
  clipper->addChild(onSprite);
  clipper->addChild(offSprite);
  if (onLabel != nullptr) clipper->addChild(onLabel);
  if (offLabel != nullptr) clipper->addChild(offLabel);
  clipper->addChild(thumbSprite);  // last, so the thumb is drawn on top
  addChild(clipper);

  // The texture has to be set before needsLayout, which does nothing without it, and before the
  // content size that is read from it.
  setMaskTexture(maskSprite->getTexture());
  setContentSize(_maskTexture->getContentSize());
  needsLayout();
  return true;
}

// This setter and the part setters below store without laying out or adding to the clipping node:
// init does the adding, needsLayout the placing.
void ControlSwitchSprite::setMaskTexture(Texture2D* texture) { _maskTexture = texture; }
void ControlSwitchSprite::setOnSprite(Sprite* sprite) {
  linkIfAllowed(*this, _onSprite, sprite, "ControlSwitchSprite::setOnSprite: the sprite");
}
void ControlSwitchSprite::setOffSprite(Sprite* sprite) {
  linkIfAllowed(*this, _offSprite, sprite, "ControlSwitchSprite::setOffSprite: the sprite");
}
void ControlSwitchSprite::setThumbSprite(Sprite* sprite) {
  linkIfAllowed(*this, _thumbSprite, sprite, "ControlSwitchSprite::setThumbSprite: the sprite");
}
void ControlSwitchSprite::setOnLabel(Label* label) {
  linkIfAllowed(*this, _onLabel, label, "ControlSwitchSprite::setOnLabel: the label");
}
void ControlSwitchSprite::setOffLabel(Label* label) {
  linkIfAllowed(*this, _offLabel, label, "ControlSwitchSprite::setOffLabel: the label");
}

void ControlSwitchSprite::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Sprite::appendLinkedNodes(nodes);
  appendLinks(nodes, {_onSprite, _offSprite, _thumbSprite, _onLabel, _offLabel, _clipperStencil});
}

// The key is ignored because the slider position is the one value tweened here.
void ControlSwitchSprite::updateTweenAction(float value, const std::string&) { setSliderXPosition(value); }

void ControlSwitchSprite::setSliderXPosition(float sliderXPosition) {
  // With an off position of -60 and an on position of 0, 15 becomes 0 and -75 becomes -60.
  // std::clamp needs the off position to be no greater than the on position, so keep that order
  // when changing either.
  _sliderXPosition = std::clamp(sliderXPosition, _offPosition, _onPosition);
  needsLayout();
}

// Works everything out afresh from the slider position and the part sizes, so repeated calls do
// not add up. The labels and the stencil are optional; the other parts and the mask texture are
// required.
void ControlSwitchSprite::needsLayout() {
  if (_onSprite == nullptr || _offSprite == nullptr || _thumbSprite == nullptr || _maskTexture == nullptr) return;
  const float s = _sliderXPosition;
  const Size on = _onSprite->getContentSize();
  const Size off = _offSprite->getContentSize();
  const Size mask = _maskTexture->getContentSize();
  const float thumbWidth = _thumbSprite->getContentSize().width;

  // The on sprite starts at the slider position and the off sprite follows it directly. With both
  // 80 wide and the slider at -60, their centres are at -20 and 60, and the seam is at 20.
  _onSprite->setPosition(Vec2(s + on.width / 2, on.height / 2));
  _offSprite->setPosition(Vec2(s + on.width + off.width / 2, off.height / 2));
  // On the seam between the on and the off part.
  _thumbSprite->setPosition(Vec2(s + on.width, mask.height / 2));
  // The stencil stays at the middle of the mask while the parts slide, so the visible window does
  // not move with them.
  if (_clipperStencil != nullptr) _clipperStencil->setPosition(Vec2(mask.width / 2, mask.height / 2));
  if (_onLabel != nullptr) {
    _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Each label is pushed away from the seam, where the thumb covers half its width on either
    // side; a thumb 48 wide shifts them by 8.
    _onLabel->setPosition(Vec2(_onSprite->getPosition().x - thumbWidth / 6, on.height / 2));
  }
  if (_offLabel != nullptr) {
    _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _offLabel->setPosition(Vec2(_offSprite->getPosition().x + thumbWidth / 6, off.height / 2));
  }
  setFlippedY(true);
}

// ---------------------------------------------------------------------------
// The switch
// ---------------------------------------------------------------------------

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite) {
  return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel) {
  return gx::create<ControlSwitch>([=](ControlSwitch* control) {
    return control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
  });
}

// Stopping by tag leaves other actions on the face running. The null test covers a bare switch
// that was never initialised.
ControlSwitch::~ControlSwitch() {
  // A glide that never ran to its end (the face was never shown, or was taken out and shown
  // no more) would keep the face, held by the action manager, as long as the manager lives.
  if (_switchSprite != nullptr) _switchSprite->stopAllActionsByTag(kToggleTweenTag);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                       Sprite* thumbSprite) {
  return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel) {
  if (!Control::init()) return false;
  ControlSwitchSprite* face =
      ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
  if (face == nullptr) return false;
  // Matches the new face, whose slider starts at the on position. No event is sent for this first
  // state.
  _on = true;
  _switchSprite = face;
  const Size& size = face->getContentSize();
  face->setPosition(Vec2(size.width / 2, size.height / 2));
  addChild(face);
  ignoreAnchorPointForPosition(false);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  // Sharing the face's size makes half the face's width the middle of the switch too, which
  // onTouchEnded relies on.
  setContentSize(size);
  return true;
}

void ControlSwitch::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_switchSprite});
}

void ControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

// The state is stored before the event goes out, so a handler that reads isOn gets the new one.
// During an animated change the face is still at its old position then.
void ControlSwitch::setOn(bool isOn, bool animated) {
  _on = isOn;
  if (_switchSprite != nullptr) {
    const float target = _on ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
    if (animated) {
      // Starts from the current slider position, so after a drag the face glides on from where the
      // finger left it.
      if (Action* glide = ActionTween::create(kToggleDuration, "sliderXPosition",
                                              _switchSprite->getSliderXPosition(), target)) {
        glide->setTag(kToggleTweenTag);
        _switchSprite->runAction(glide);
      }
    } else {
      _switchSprite->setSliderXPosition(target);
    }
  }
  sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled) {
  _enabled = enabled;
  if (_switchSprite != nullptr) _switchSprite->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool ControlSwitch::onTouchBegan(Touch* touch, Event*) {
  if (_switchSprite == nullptr || !isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
  _moved = false;
  // Keeping the offset stops the face from jumping to the finger. With the slider at -60, a touch
  // at 20 stores 80, and a move to 50 then gives 50 - 80 = -30.
  _initialTouchXPosition = locationFromTouch(touch).x - _switchSprite->getSliderXPosition();
  _switchSprite->getThumbSprite()->setColor(Color3B::GRAY);
  _switchSprite->needsLayout();
  return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event*) {
  if (_switchSprite == nullptr) return;
  // Any move makes the touch a drag, however short, even if the finger returns to where it
  // started.
  _moved = true;
  _switchSprite->setSliderXPosition(locationFromTouch(touch).x - _initialTouchXPosition);
}

void ControlSwitch::onTouchEnded(Touch* touch, Event*) {
  if (_switchSprite == nullptr) return;
  _switchSprite->getThumbSprite()->setColor(Color3B::WHITE);
  if (_moved) {
    // After a drag the finger's side decides, not the slider: on a face 100 wide, 50 gives on and
    // 49 gives off.
    setOn(locationFromTouch(touch).x >= _switchSprite->getContentSize().width / 2, true);
  } else {
    setOn(!_on, true);
  }
}

// Settled like a release, so the tint goes and the face does not stay between its ends; without a
// move the state toggles.
void ControlSwitch::onTouchCancelled(Touch* touch, Event* event) { onTouchEnded(touch, event); }

}  // namespace gx::extension
