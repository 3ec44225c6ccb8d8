// A pair of minus and plus buttons that step a double value within a range, optionally
// wrapping from one end to the other. Holding a button repeats the step (the first repeat
// 0.45 s after touch down, then every 0.15 s, only every third tick until the twelfth), and a
// release inside makes one more step. Every step is reported as VALUE_CHANGED; with continuous
// off, the repeated steps change the value silently.
#pragma once

#include "base/RefPtr.h"
#include "extensions/Control.h"

namespace gx {
class Label;
class Sprite;
}  // namespace gx

namespace gx::extension {

class ControlStepper : public Control {
 public:
  enum class Part { MINUS, PLUS, NONE };

  static constexpr float kAutorepeatInterval = 0.15f;
  static constexpr int kAutorepeatIncreaseTime = 12;  // below this count only every third tick steps
  static const Color3B kLabelEnabledColor;            // (55, 55, 55)
  static const Color3B kLabelDisabledColor;           // (147, 147, 147)
  static constexpr const char* kLabelFontName = "CourierNewPSMT";
  static constexpr float kLabelFontSize = 40.0f;

  // Null when a sprite is missing (logged).
  static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);

  // A bare stepper: a script calls the init function before using it.
  ControlStepper() = default;

  // False, with a log, when a sprite is missing.
  virtual bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);

  // With wraps on, both labels take the enabled colour.
  virtual void setWraps(bool wraps);
  virtual void setMinimumValue(double minimumValue);
  virtual void setMaximumValue(double maximumValue);
  virtual void setValue(double value);
  virtual double getValue() const { return _value; }
  virtual void setStepValue(double stepValue) { _stepValue = stepValue; }
  // Past an end: the other end with wraps, that end without; always sends when asked.
  virtual void setValueWithSendingEvent(double value, bool send);
  virtual bool isContinuous() const { return _continuous; }
  // Whether the repeated steps send VALUE_CHANGED (on after init).
  void setContinuous(bool continuous) { _continuous = continuous; }
  virtual Sprite* getMinusSprite() const { return _minusSprite; }
  // The setters of the parts refuse one that is this stepper or one of its ancestors, or leads
  // back to one (logged, the part before kept).
  virtual void setMinusSprite(Sprite* sprite);
  virtual Sprite* getPlusSprite() const { return _plusSprite; }
  virtual void setPlusSprite(Sprite* sprite);
  virtual Label* getMinusLabel() const { return _minusLabel; }
  virtual void setMinusLabel(Label* label);
  virtual Label* getPlusLabel() const { return _plusLabel; }
  virtual void setPlusLabel(Label* label);
  // The parts, as links (see NodeLink.h), so that this control cannot go under one.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  // The auto-repeat tick.
  void update(float dt) override;
  void startAutorepeat();
  void stopAutorepeat();
  // Which part the location (in the stepper's space) presses, with the pressed part tinted.
  void updateLayoutUsingTouchLocation(Vec2 location);

  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  // Stops the auto-repeat and the pressed look without a step.
  void onTouchCancelled(Touch* touch, Event* event) override;

 protected:
  ~ControlStepper() override;

 private:
  // Whether the location (stepper space) lies on the minus half.
  bool onMinusHalf(Vec2 location) const;
  void releaseLook();

  double _value = 0.0;
  bool _continuous = false;   // whether repeated steps send VALUE_CHANGED
  bool _autorepeat = false;   // whether holding a button repeats the step
  bool _wraps = false;        // whether stepping past an end jumps to the other
  double _minimumValue = 0.0;
  double _maximumValue = 0.0;
  double _stepValue = 0.0;
  bool _touchInside = false;  // whether the held touch is inside
  Part _touchedPart = Part::NONE;
  int _autorepeatCount = 0;   // ticks since the auto-repeat started
  // Links (see NodeLink.h), retained.
  NodeLink<Sprite> _minusSprite{this};  // also a child
  NodeLink<Sprite> _plusSprite{this};   // also a child
  NodeLink<Label> _minusLabel{this};    // a child of the minus sprite
  NodeLink<Label> _plusLabel{this};     // a child of the plus sprite
};

}  // namespace gx::extension
