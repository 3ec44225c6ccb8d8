// A horizontal value control: a track (the background), a progress fill that shows the part of
// its image left of the thumb, and a thumb that a touch drags. The value is a float inside
// [minimum, maximum]; touches only reach the values between the minimum and maximum allowed.
// Every set value is reported as VALUE_CHANGED.
#pragma once

#include <string>

#include "base/RefPtr.h"
#include "extensions/Control.h"

namespace gx {
class Sprite;
}  // namespace gx

namespace gx::extension {

class ControlSlider : public Control {
 public:
  // Each form is null when a file does not load or a sprite is missing (logged).
  static ControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
  static ControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile,
                               const char* selectedThumbSpriteFile);
  static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
  static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                               Sprite* selectedThumbSprite);

  // A bare slider: a script calls one of the init functions before using it.
  ControlSlider() = default;

  // The selected thumb is made from the thumb, tinted grey.
  virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
  // False, with a log, when a sprite is missing.
  virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                               Sprite* selectedThumbSprite);

  // The minimum and its allowed twin follow; a maximum not above the minimum moves the minimum
  // to maximum - 1. The value is set again.
  virtual void setMaximumValue(float maximumValue);
  // Clamped into [minimum, maximum]; always sends VALUE_CHANGED.
  virtual void setValue(float value);
  // The maximum and its allowed twin follow; a minimum not below the maximum moves the maximum
  // to minimum + 1. The value is set again.
  virtual void setMinimumValue(float minimumValue);
  virtual float getValue() const { return _value; }
  virtual float getMinimumValue() const { return _minimumValue; }
  virtual float getMaximumValue() const { return _maximumValue; }
  virtual float getMinimumAllowedValue() const { return _minimumAllowedValue; }
  virtual void setMinimumAllowedValue(float value) { _minimumAllowedValue = value; }
  virtual float getMaximumAllowedValue() const { return _maximumAllowedValue; }
  virtual void setMaximumAllowedValue(float value) { _maximumAllowedValue = value; }
  virtual Sprite* getThumbSprite() const { return _thumbSprite; }
  // The setters of the parts refuse one that is this slider or one of its ancestors, or leads
  // back to one (logged, the part before kept).
  virtual void setThumbSprite(Sprite* sprite);
  virtual Sprite* getSelectedThumbSprite() const { return _selectedThumbSprite; }
  virtual void setSelectedThumbSprite(Sprite* sprite);
  virtual Sprite* getProgressSprite() const { return _progressSprite; }
  virtual void setProgressSprite(Sprite* sprite);
  virtual Sprite* getBackgroundSprite() const { return _backgroundSprite; }
  virtual void setBackgroundSprite(Sprite* sprite);

  // The thumb at half opacity while disabled.
  void setEnabled(bool enabled) override;
  // Moves the thumbs to the value and cuts the progress image at them.
  void needsLayout() override;
  // The bounding box widened by half the thumb on either side.
  bool isTouchInside(Touch* touch) override;
  // The parts, as links (see NodeLink.h), so that this slider cannot go under one.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  // Ends the drag's look and selection; the value stays as the last move left it.
  void onTouchCancelled(Touch* touch, Event* event) override;

  // The touch in the slider's space, x clamped to the track.
  Vec2 locationFromTouch(Touch* touch);

 protected:
  ~ControlSlider() override;

  void sliderBegan(Vec2 location);
  void sliderMoved(Vec2 location);
  void sliderEnded(Vec2 location);
  // The value a track location stands for, limited to the allowed values.
  float valueForLocation(Vec2 location) const;
  // Shows the thumb again and drops the selection.
  void endDragLook();

 private:
  float _value = 0.0f;
  float _minimumValue = 0.0f;
  float _maximumValue = 0.0f;
  float _minimumAllowedValue = 0.0f;  // touches give no value below it
  float _maximumAllowedValue = 0.0f;  // touches give no value above it
  // Links (see NodeLink.h), retained; also children.
  NodeLink<Sprite> _thumbSprite{this};
  NodeLink<Sprite> _selectedThumbSprite{this};  // shown while dragging
  NodeLink<Sprite> _progressSprite{this};
  NodeLink<Sprite> _backgroundSprite{this};
};

}  // namespace gx::extension
