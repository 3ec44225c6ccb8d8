// An on/off switch. Its face (ControlSwitchSprite) is a strip of the on image, the thumb and
// the off image, with optional labels, that slides sideways and shows only inside the opaque
// shape of a mask image. The face follows a dragging finger and glides to on or off when the
// touch ends; a tap toggles. Every end of a touch and every setOn is reported as
// VALUE_CHANGED, also when the state stays the same.
#pragma once

#include <string>

#include "2d/ActionTween.h"
#include "2d/NodeLink.h"
#include "2d/Sprite.h"
#include "base/RefPtr.h"
#include "extensions/Control.h"

namespace gx {
class Label;
class Texture2D;
}  // namespace gx

namespace gx::extension {

// The face of a switch: the sprite shows the mask image, its clipping child the sliding parts.
class ControlSwitchSprite : public Sprite, public ActionTweenDelegate {
 public:
  // The mask keeps parts whose alpha is above this.
  static constexpr float kMaskAlphaThreshold = 0.1f;

  // Null when a sprite is missing (logged); the labels may be null.
  static ControlSwitchSprite* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel);

  ControlSwitchSprite() = default;

  bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                          Label* onLabel, Label* offLabel);
  // Places the parts for the slider position.
  void needsLayout();
  // The parts and the stencil (the links below) besides the clipping node.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  // The tween of setOn (key "sliderXPosition") moves the face.
  void updateTweenAction(float value, const std::string& key) override;

  // Clamped into [off position, on position]; the parts follow.
  void setSliderXPosition(float sliderXPosition);
  float getSliderXPosition() const { return _sliderXPosition; }

  virtual float getOnPosition() const { return _onPosition; }
  virtual void setOnPosition(float position) { _onPosition = position; }
  virtual float getOffPosition() const { return _offPosition; }
  virtual void setOffPosition(float position) { _offPosition = position; }
  virtual Texture2D* getMaskTexture() const { return _maskTexture; }
  virtual void setMaskTexture(Texture2D* texture);
  virtual unsigned int getTextureLocation() const { return _textureLocation; }
  virtual void setTextureLocation(unsigned int location) { _textureLocation = location; }
  virtual unsigned int getMaskLocation() const { return _maskLocation; }
  virtual void setMaskLocation(unsigned int location) { _maskLocation = location; }
  // The parts laid out here: links (see NodeLink.h). One that is this face or one of its
  // ancestors, or leads back to one, is refused (logged, the one before kept).
  virtual Sprite* getOnSprite() const { return _onSprite; }
  virtual void setOnSprite(Sprite* sprite);
  virtual Sprite* getOffSprite() const { return _offSprite; }
  virtual void setOffSprite(Sprite* sprite);
  virtual Sprite* getThumbSprite() const { return _thumbSprite; }
  virtual void setThumbSprite(Sprite* sprite);
  virtual Label* getOnLabel() const { return _onLabel; }
  virtual void setOnLabel(Label* label);
  virtual Label* getOffLabel() const { return _offLabel; }
  virtual void setOffLabel(Label* label);

 protected:
  ~ControlSwitchSprite() override;

 private:
  float _sliderXPosition = 0.0f;  // offset of the sliding parts, between off and on
  float _onPosition = 0.0f;
  float _offPosition = 0.0f;      // thumb width / 2 - on width
  RefPtr<Texture2D> _maskTexture;     // retained
  unsigned int _textureLocation = 0;  // stored only
  unsigned int _maskLocation = 0;     // stored only
  // Links (see NodeLink.h).
  NodeLink<Sprite> _onSprite{this};        // in the clipping node
  NodeLink<Sprite> _offSprite{this};       // in the clipping node
  NodeLink<Sprite> _thumbSprite{this};     // in the clipping node, on top
  NodeLink<Label> _onLabel{this};          // may be null; in the clipping node
  NodeLink<Label> _offLabel{this};         // may be null; in the clipping node
  NodeLink<Sprite> _clipperStencil{this};  // the mask as the clipping node's stencil
};

class ControlSwitch : public Control {
 public:
  // The glide of setOn with animation.
  static constexpr float kToggleDuration = 0.2f;
  // The tag of the glide on the face: the switch stops its own glides when it goes.
  static constexpr int kToggleTweenTag = 0x5717c4;

  // Null when a sprite is missing (logged); the labels may be null.
  static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
  static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                               Label* onLabel, Label* offLabel);

  // A bare switch: a script calls an init function before using it.
  ControlSwitch() = default;

  bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
  bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                          Label* onLabel, Label* offLabel);

  void setOn(bool isOn);
  // Sends VALUE_CHANGED at once; with animation the face then glides over 0.2 s (once the
  // face runs: a switch never shown, or whose face was taken out, glides when it is shown).
  void setOn(bool isOn, bool animated);
  bool isOn() const { return _on; }
  bool hasMoved() const { return _moved; }
  ControlSwitchSprite* getSwitchSprite() const { return _switchSprite; }

  // Stores the flag (state untouched) and dims the face while disabled.
  void setEnabled(bool enabled) override;
  // The face, kept while a script takes it out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;
  // The touch in the switch's space.
  Vec2 locationFromTouch(Touch* touch);

  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;

 protected:
  ~ControlSwitch() override;

 private:
  NodeLink<ControlSwitchSprite> _switchSprite{this};  // also a child; a link (see NodeLink.h)
  float _initialTouchXPosition = 0.0f;  // touch x minus the slider position at touch down
  bool _moved = false;                  // whether the touch moved since it went down
  bool _on = false;
};

}  // namespace gx::extension
