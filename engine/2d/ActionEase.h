// Ease actions wrap one interval action (the inner action) and drive it with a remapped
// time: where the inner action alone runs linearly from its start to its end, the wrapped
// one accelerates, decelerates, overshoots or bounces along one of the tween functions.
// An ease action has its own clock and the inner action's duration (copied when it is set);
// the inner action is never stepped, it only receives `update` with the eased time.
#pragma once

#include "2d/ActionInterval.h"
#include "base/RefPtr.h"

namespace gx {

class ActionEase : public ActionInterval {
 public:
  // Takes the inner action's duration and keeps the action (retained); false for null.
  bool initWithAction(ActionInterval* action);
  virtual ActionInterval* getInnerAction() { return _inner; }

  // The bare wrapper has no curve of its own to copy or reverse: both answer null.
  ActionEase* clone() const override;
  ActionEase* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  // Passes the time on unchanged; each curve class replaces it.
  void update(float time) override;

 protected:
  ActionEase() = default;
  ~ActionEase() override;

  RefPtr<ActionInterval> _inner;
};

// An ease whose curve has a rate (the exponent of the power curves).
class EaseRateAction : public ActionEase {
 public:
  void setRate(float rate) { _rate = rate; }
  float getRate() const { return _rate; }

 protected:
  float _rate = 0;
};

// An ease along the elastic curves, whose period sets the oscillation.
class EaseElastic : public ActionEase {
 public:
  void setPeriod(float fPeriod) { _period = fPeriod; }
  float getPeriod() const { return _period; }

 protected:
  float _period = 0.3f;
};

class EaseBounce : public ActionEase {};

// A curve class without a parameter. Null inner actions (and null reverses of them) are
// refused by every create with a log.
#define GX_EASE_CLASS(Name, Base)                \
  class Name : public Base {                     \
   public:                                       \
    static Name* create(ActionInterval* action); \
    Name* clone() const override;                \
    ActionEase* reverse() const override;        \
    void update(float time) override;            \
  }

// A curve class with a rate.
#define GX_EASE_RATE_CLASS(Name)                             \
  class Name : public EaseRateAction {                       \
   public:                                                   \
    static Name* create(ActionInterval* action, float rate); \
    Name* clone() const override;                            \
    ActionEase* reverse() const override;                    \
    void update(float time) override;                        \
  }

// A curve class with a period, 0.3 unless given.
#define GX_EASE_ELASTIC_CLASS(Name)                                   \
  class Name : public EaseElastic {                                   \
   public:                                                            \
    static Name* create(ActionInterval* action, float period = 0.3f); \
    Name* clone() const override;                                     \
    ActionEase* reverse() const override;                             \
    void update(float time) override;                                 \
  }

GX_EASE_RATE_CLASS(EaseIn);
GX_EASE_RATE_CLASS(EaseOut);
GX_EASE_RATE_CLASS(EaseInOut);

GX_EASE_CLASS(EaseExponentialIn, ActionEase);
GX_EASE_CLASS(EaseExponentialOut, ActionEase);
GX_EASE_CLASS(EaseExponentialInOut, ActionEase);
GX_EASE_CLASS(EaseSineIn, ActionEase);
GX_EASE_CLASS(EaseSineOut, ActionEase);
GX_EASE_CLASS(EaseSineInOut, ActionEase);

GX_EASE_ELASTIC_CLASS(EaseElasticIn);
GX_EASE_ELASTIC_CLASS(EaseElasticOut);
GX_EASE_ELASTIC_CLASS(EaseElasticInOut);

GX_EASE_CLASS(EaseBounceIn, EaseBounce);
GX_EASE_CLASS(EaseBounceOut, EaseBounce);
GX_EASE_CLASS(EaseBounceInOut, EaseBounce);

GX_EASE_CLASS(EaseBackIn, ActionEase);
GX_EASE_CLASS(EaseBackOut, ActionEase);
GX_EASE_CLASS(EaseBackInOut, ActionEase);

GX_EASE_CLASS(EaseQuadraticActionIn, ActionEase);
GX_EASE_CLASS(EaseQuadraticActionOut, ActionEase);
GX_EASE_CLASS(EaseQuadraticActionInOut, ActionEase);
GX_EASE_CLASS(EaseQuarticActionIn, ActionEase);
GX_EASE_CLASS(EaseQuarticActionOut, ActionEase);
GX_EASE_CLASS(EaseQuarticActionInOut, ActionEase);
GX_EASE_CLASS(EaseQuinticActionIn, ActionEase);
GX_EASE_CLASS(EaseQuinticActionOut, ActionEase);
GX_EASE_CLASS(EaseQuinticActionInOut, ActionEase);
GX_EASE_CLASS(EaseCircleActionIn, ActionEase);
GX_EASE_CLASS(EaseCircleActionOut, ActionEase);
GX_EASE_CLASS(EaseCircleActionInOut, ActionEase);
GX_EASE_CLASS(EaseCubicActionIn, ActionEase);
GX_EASE_CLASS(EaseCubicActionOut, ActionEase);
GX_EASE_CLASS(EaseCubicActionInOut, ActionEase);

#undef GX_EASE_CLASS
#undef GX_EASE_RATE_CLASS
#undef GX_EASE_ELASTIC_CLASS

// An ease along a cubic Bézier given by its values at the four control points. Until
// setBezierParamer is called the values are 0, 1/3, 2/3 and 1: the straight line.
class EaseBezierAction : public ActionEase {
 public:
  static EaseBezierAction* create(ActionInterval* action);

  virtual void setBezierParamer(float p0, float p1, float p2, float p3);

  EaseBezierAction* clone() const override;
  EaseBezierAction* reverse() const override;
  void update(float time) override;

 protected:
  float _p0 = 0;
  float _p1 = 1.0f / 3;
  float _p2 = 2.0f / 3;
  float _p3 = 1;
};

}  // namespace gx
