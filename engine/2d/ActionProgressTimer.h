// Actions that animate the percentage of a ProgressTimer: `ProgressTo` from wherever the
// timer stands when the action starts, `ProgressFromTo` between two given percentages. The
// timer clamps what it is given to 0 … 100, so a run may start or end outside that range.
// On a node that is not a ProgressTimer both log at their start and change nothing.
#pragma once

#include "2d/ActionInterval.h"

namespace gx {

class ProgressTimer;

class ProgressTo : public ActionInterval {
 public:
  static ProgressTo* create(float duration, float percent);
  bool initWithDuration(float duration, float percent);

  ProgressTo* clone() const override;
  // A run towards a percentage has no way back: null.
  ProgressTo* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  float _to = 0;
  float _from = 0;  // the timer's percentage at the start
};

class ProgressFromTo : public ActionInterval {
 public:
  static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
  bool initWithDuration(float duration, float fromPercentage, float toPercentage);

  ProgressFromTo* clone() const override;
  // From the end percentage back to the start one.
  ProgressFromTo* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  float _to = 0;
  float _from = 0;
};

}  // namespace gx
