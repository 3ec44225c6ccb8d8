/*
 * Builds ease actions around an inner action and feeds that action a remapped time. Creation runs
 * through createEase, which checks the inner action and calls initWithAction; a curve parameter,
 * where there is one, is stored afterwards. During a run startWithTarget starts both actions, and
 * each update passes the time through a tween function before handing it to the inner action. Two
 * macros generate the curve classes from one row each, and their clone and reverse go back through
 * create with a cloned or reversed inner action, so a null from either ends as a null result.
 */
#include "2d/ActionEase.h"

#include "2d/TweenFunction.h"
#include "base/Macros.h"

namespace gx {

namespace {

// Every ease's create: a new T around the inner action, refused (logged, null) without one.
template <class T>
T* createEase(ActionInterval* action, const char* where) {
  // The check comes before anything is allocated; `where` names the create that was called.
  if (!checkInnerAction(action, where)) return nullptr;
  return gx::create<T>([action](T* self) { return self->initWithAction(action); });
}

// The same, then the curve's parameter is stored.
template <class T, class Setter>
T* createEaseWith(ActionInterval* action, const char* where, Setter&& setParameter) {
  T* ease = createEase<T>(action, where);
  // The setter is a lambda written inside the class's own create, which is what lets it write a
  // protected field that this template could not reach. Reversing an EaseIn of rate 2 comes
  // through here with 1 / 2 = 0.5, and reversing that one brings 1 / 0.5 = 2 back.
  if (ease != nullptr) setParameter(ease);
  return ease;
}

}  // namespace

// ---------------------------------------------------------------------------
// ActionEase
// ---------------------------------------------------------------------------

ActionEase::~ActionEase() = default;

bool ActionEase::initWithAction(ActionInterval* action) {
  if (action == nullptr) return false;
  // Only the duration at this moment is taken over; a later change to the inner action's duration
  // does not reach the ease. The inner action is kept only once the duration has been accepted.
  if (!initWithDuration(action->getDuration())) return false;
  _inner = action;
  return true;
}

// EaseRateAction, EaseElastic and EaseBounce inherit this null and the one from reverse; the
// concrete curve classes override both.
ActionEase* ActionEase::clone() const {
  return nullptr;
}

ActionEase* ActionEase::reverse() const {
  return nullptr;
}

void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The inner action needs its own start because update is later called on it directly. Here, in
  // stop and in update, _inner is used without a check, so initWithAction must have succeeded
  // first.
  _inner->startWithTarget(target);
}

void ActionEase::stop() {
  // Ends in the opposite order to startWithTarget: the inner action first, then the wrapper.
  _inner->stop();
  Action::stop();
}

void ActionEase::update(float time) {
  _inner->update(time);
}

// ---------------------------------------------------------------------------
// The curve classes: one row per class, its curve and the class its reverse makes
// ---------------------------------------------------------------------------

#define GX_EASE_DEFINE(Name, Curve, Reversed)          \
  Name* Name::create(ActionInterval* action) {         \
    return createEase<Name>(action, #Name "::create"); \
  }                                                    \
  Name* Name::clone() const {                          \
    return create(_inner->clone());                    \
  }                                                    \
  ActionEase* Name::reverse() const {                  \
    return Reversed::create(_inner->reverse());        \
  }                                                    \
  void Name::update(float time) {                      \
    _inner->update(tweenfunc::Curve(time));            \
  }

// The third column alone decides which curve a reverse uses. A curve f played backwards is 1 − f(1
// − t) on the reversed inner action, so a slow start becomes a slow end: for f = t², the first
// quarter of the way back covers 1 − 0.75² = 0.4375 of the distance, where the first quarter of
// the way out covered 0.0625. That is why the In and Out rows of the exponential, sine, bounce and
// back curves name each other. A new row also needs its class declared in the header.
GX_EASE_DEFINE(EaseExponentialIn, expoEaseIn, EaseExponentialOut)
GX_EASE_DEFINE(EaseExponentialOut, expoEaseOut, EaseExponentialIn)
GX_EASE_DEFINE(EaseExponentialInOut, expoEaseInOut, EaseExponentialInOut)
GX_EASE_DEFINE(EaseSineIn, sineEaseIn, EaseSineOut)
GX_EASE_DEFINE(EaseSineOut, sineEaseOut, EaseSineIn)
GX_EASE_DEFINE(EaseSineInOut, sineEaseInOut, EaseSineInOut)
GX_EASE_DEFINE(EaseBounceIn, bounceEaseIn, EaseBounceOut)
GX_EASE_DEFINE(EaseBounceOut, bounceEaseOut, EaseBounceIn)
GX_EASE_DEFINE(EaseBounceInOut, bounceEaseInOut, EaseBounceInOut)
GX_EASE_DEFINE(EaseBackIn, backEaseIn, EaseBackOut)
GX_EASE_DEFINE(EaseBackOut, backEaseOut, EaseBackIn)
GX_EASE_DEFINE(EaseBackInOut, backEaseInOut, EaseBackInOut)
GX_EASE_DEFINE(EaseQuadraticActionIn, quadraticIn, EaseQuadraticActionIn)
GX_EASE_DEFINE(EaseQuadraticActionOut, quadraticOut, EaseQuadraticActionOut)
GX_EASE_DEFINE(EaseQuadraticActionInOut, quadraticInOut, EaseQuadraticActionInOut)
GX_EASE_DEFINE(EaseQuarticActionIn, quartEaseIn, EaseQuarticActionIn)
GX_EASE_DEFINE(EaseQuarticActionOut, quartEaseOut, EaseQuarticActionOut)
GX_EASE_DEFINE(EaseQuarticActionInOut, quartEaseInOut, EaseQuarticActionInOut)
GX_EASE_DEFINE(EaseQuinticActionIn, quintEaseIn, EaseQuinticActionIn)
GX_EASE_DEFINE(EaseQuinticActionOut, quintEaseOut, EaseQuinticActionOut)
GX_EASE_DEFINE(EaseQuinticActionInOut, quintEaseInOut, EaseQuinticActionInOut)
GX_EASE_DEFINE(EaseCircleActionIn, circEaseIn, EaseCircleActionIn)
GX_EASE_DEFINE(EaseCircleActionOut, circEaseOut, EaseCircleActionOut)
GX_EASE_DEFINE(EaseCircleActionInOut, circEaseInOut, EaseCircleActionInOut)
GX_EASE_DEFINE(EaseCubicActionIn, cubicEaseIn, EaseCubicActionIn)
GX_EASE_DEFINE(EaseCubicActionOut, cubicEaseOut, EaseCubicActionOut)
GX_EASE_DEFINE(EaseCubicActionInOut, cubicEaseInOut, EaseCubicActionInOut)

#undef GX_EASE_DEFINE

// A class with a parameter: its curve takes (time, parameter); the reverse gets the
// parameter that `ReversedParameter` gives.
#define GX_EASE_PARAMETER_DEFINE(Name, Field, Curve, Reversed, ReversedParameter)      \
  Name* Name::create(ActionInterval* action, float parameter) {                        \
    return createEaseWith<Name>(action, #Name "::create",                              \
                                [parameter](Name* ease) { ease->Field = parameter; }); \
  }                                                                                    \
  Name* Name::clone() const {                                                          \
    return create(_inner->clone(), Field);                                             \
  }                                                                                    \
  ActionEase* Name::reverse() const {                                                  \
    return Reversed::create(_inner->reverse(), ReversedParameter);                     \
  }                                                                                    \
  void Name::update(float time) {                                                      \
    _inner->update(tweenfunc::Curve(time, Field));                                     \
  }

GX_EASE_PARAMETER_DEFINE(EaseIn, _rate, easeIn, EaseIn, 1 / _rate)
GX_EASE_PARAMETER_DEFINE(EaseOut, _rate, easeOut, EaseOut, 1 / _rate)
GX_EASE_PARAMETER_DEFINE(EaseInOut, _rate, easeInOut, EaseInOut, _rate)
GX_EASE_PARAMETER_DEFINE(EaseElasticIn, _period, elasticEaseIn, EaseElasticOut, _period)
GX_EASE_PARAMETER_DEFINE(EaseElasticOut, _period, elasticEaseOut, EaseElasticIn, _period)
GX_EASE_PARAMETER_DEFINE(EaseElasticInOut, _period, elasticEaseInOut, EaseElasticInOut, _period)

#undef GX_EASE_PARAMETER_DEFINE

// ---------------------------------------------------------------------------
// EaseBezierAction
// ---------------------------------------------------------------------------

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
  return createEase<EaseBezierAction>(action, "EaseBezierAction::create");
}

// The values are stored as given, with no range check, and take effect at the next update. A cubic
// Bézier starts at its first value and ends at its last, so 0 and 1 there make the inner action
// run from its start to its end.
void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
  _p0 = p0;
  _p1 = p1;
  _p2 = p2;
  _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const {
  EaseBezierAction* copy = create(_inner->clone());
  // create leaves the straight-line defaults in place, so the four values have to be carried over,
  // and only when there is a copy to receive them.
  if (copy != nullptr) copy->setBezierParamer(_p0, _p1, _p2, _p3);
  return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const {
  EaseBezierAction* reversed = create(_inner->reverse());
  if (reversed != nullptr) reversed->setBezierParamer(_p3, _p2, _p1, _p0);
  return reversed;
}

void EaseBezierAction::update(float time) {
  // The time is used directly as the curve's parameter. At 0.5 the four weights are 1/8, 3/8, 3/8
  // and 1/8, so the default values give 0 + 0.125 + 0.25 + 0.125 = 0.5, while 0, 1, 1, 1 would
  // give 0.875, a fast start.
  _inner->update(tweenfunc::bezieratFunction(_p0, _p1, _p2, _p3, time));
}

}  // namespace gx
