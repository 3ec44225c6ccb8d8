// A dial: a track, a radial progress display around its centre and a thumb that turns with
// the value. A touch that sweeps clockwise around the centre raises the value, one full turn
// covering the whole range. Every set value is reported as VALUE_CHANGED; touching down and
// letting go send nothing.
#pragma once

#include "base/RefPtr.h"
#include "extensions/Control.h"

namespace gx {
class ProgressTimer;
class Sprite;
}  // namespace gx

namespace gx::extension {

class ControlPotentiometer : public Control {
 public:
  // Null when a file does not load (logged).
  static ControlPotentiometer* create(const char* backgroundFile, const char* progressFile, const char* thumbFile);

  // A bare dial: a script calls the init function before using it.
  ControlPotentiometer() = default;

  // False, with a log, when a part is missing.
  bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                     Sprite* thumbSprite);

  // Clamped into [minimum, maximum]; the progress and the thumb's turn follow; always sends
  // VALUE_CHANGED.
  void setValue(float value);
  float getValue() const { return _value; }
  // The value jumps to the maximum (a maximum not above the minimum becomes minimum + 1).
  void setMinimumValue(float minimumValue);
  float getMinimumValue() const { return _minimumValue; }
  // The value jumps to the minimum (a minimum not below the maximum becomes maximum - 1).
  void setMaximumValue(float maximumValue);
  float getMaximumValue() const { return _maximumValue; }

  virtual Sprite* getThumbSprite() const { return _thumbSprite; }
  // The setters of the parts refuse one that is this control or one of its ancestors, or leads
  // back to one (logged, the part before kept).
  virtual void setThumbSprite(Sprite* sprite);
  virtual ProgressTimer* getProgressTimer() const { return _progressTimer; }
  virtual void setProgressTimer(ProgressTimer* progressTimer);
  // The parts, as links (see NodeLink.h), so that this control cannot go under one.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;
  virtual Vec2 getPreviousLocation() const { return _previousLocation; }
  virtual void setPreviousLocation(Vec2 location) { _previousLocation = location; }

  // The thumb at half opacity while disabled.
  void setEnabled(bool enabled) override;
  // Strictly inside the circle of half the smaller side about the progress display.
  bool isTouchInside(Touch* touch) override;
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  // Ends the turning look and selection without a value change.
  void onTouchCancelled(Touch* touch, Event* event) override;

  void potentiometerBegan(Vec2 location);
  // Adds the angle swept since the previous location, taken the short way round.
  void potentiometerMoved(Vec2 location);
  void potentiometerEnded(Vec2 location);

  float distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2);
  // Degrees from line B to line A, each measured clockwise from the y axis.
  float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA, Vec2 endLineA,
                                                                          Vec2 beginLineB, Vec2 endLineB);

 protected:
  ~ControlPotentiometer() override;

 private:
  float _value = 0.0f;
  float _minimumValue = 0.0f;
  float _maximumValue = 0.0f;
  // Links (see NodeLink.h), retained; also children.
  NodeLink<Sprite> _thumbSprite{this};
  NodeLink<ProgressTimer> _progressTimer{this};
  Vec2 _previousLocation;                    // the last touch location, in the dial's space
};

}  // namespace gx::extension
