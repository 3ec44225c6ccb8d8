// The ease actions: each class drives its inner action through its own curve, reverses
// into the class and parameter its family gives, clones with its parameters, and keeps its
// own clock over the inner action's duration.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "2d/ActionEase.h"
#include "2d/ActionTransform.h"
#include "2d/TweenFunction.h"
#include "unit/2d/ActionTestSupport.h"

namespace tf = gx::tweenfunc;
using gx::ActionEase;
using gx::ActionInterval;
using gxtest::ActionTest;
using gxtest::RecordingInterval;

namespace {

// One row of the table that the family test walks through. `create` wraps a given inner action, so
// every check can start from a fresh one.
struct EaseCase {
  const char* name;
  std::function<ActionEase*(ActionInterval*)> create;
  std::function<float(float)> curve;  // what the inner action must receive at t
  // Holding a reference is fine here, because the objects typeid yields live until the program
  // ends.
  const std::type_info& reversedClass;
  float parameter;          // rate or period; NAN for none
  float reversedParameter;  // the parameter of the reverse
};

// Rates and periods belong to two unrelated branches of the ease classes, so the dynamic type
// decides which getter applies. NAN marks an ease that has neither, matching the table's entry for
// it.
float rateOrPeriod(const ActionEase* ease) {
  if (auto* rated = dynamic_cast<const gx::EaseRateAction*>(ease)) return rated->getRate();
  if (auto* elastic = dynamic_cast<const gx::EaseElastic*>(ease)) return elastic->getPeriod();
  return NAN;
}

// Builds the row of an ease without a parameter. The curve takes t alone, and both parameter
// fields are NAN.
template <class T>
EaseCase plain(const char* name, float (*curve)(float), const std::type_info& reversed) {
  return {name, [](ActionInterval* inner) { return T::create(inner); }, curve, reversed, NAN, NAN};
}

// Builds the row of an ease with one parameter, be it a rate or an elastic period. The lambdas
// capture the values by copy because they are kept in the static table long after this call has
// returned.
template <class T>
EaseCase rated(const char* name, float rate, float (*curve)(float, float), const std::type_info& reversed,
               float reversedRate) {
  return {name,
          [rate](ActionInterval* inner) { return T::create(inner, rate); },
          [curve, rate](float t) { return curve(t, rate); },
          reversed,
          rate,
          reversedRate};
}

const std::vector<EaseCase>& easeCases() {
  using namespace gx;
  // Three ways of reversing appear here. EaseIn and EaseOut keep their class and invert the rate
  // (2 becomes 0.5, 4 becomes 0.25), while EaseInOut keeps its rate of 3. Exponential, sine,
  // elastic, bounce and back eases swap In for Out, elastic keeping its period. The quadratic to
  // quintic, circle and cubic eases reverse into their own class.
  static const std::vector<EaseCase> cases = {
      rated<EaseIn>("EaseIn", 2, tf::easeIn, typeid(EaseIn), 0.5f),
      rated<EaseOut>("EaseOut", 4, tf::easeOut, typeid(EaseOut), 0.25f),
      rated<EaseInOut>("EaseInOut", 3, tf::easeInOut, typeid(EaseInOut), 3),
      plain<EaseExponentialIn>("EaseExponentialIn", tf::expoEaseIn, typeid(EaseExponentialOut)),
      plain<EaseExponentialOut>("EaseExponentialOut", tf::expoEaseOut, typeid(EaseExponentialIn)),
      plain<EaseExponentialInOut>("EaseExponentialInOut", tf::expoEaseInOut, typeid(EaseExponentialInOut)),
      plain<EaseSineIn>("EaseSineIn", tf::sineEaseIn, typeid(EaseSineOut)),
      plain<EaseSineOut>("EaseSineOut", tf::sineEaseOut, typeid(EaseSineIn)),
      plain<EaseSineInOut>("EaseSineInOut", tf::sineEaseInOut, typeid(EaseSineInOut)),
      rated<EaseElasticIn>("EaseElasticIn", 0.4f, tf::elasticEaseIn, typeid(EaseElasticOut), 0.4f),
      rated<EaseElasticOut>("EaseElasticOut", 0.4f, tf::elasticEaseOut, typeid(EaseElasticIn), 0.4f),
      rated<EaseElasticInOut>("EaseElasticInOut", 0.4f, tf::elasticEaseInOut, typeid(EaseElasticInOut), 0.4f),
      plain<EaseBounceIn>("EaseBounceIn", tf::bounceEaseIn, typeid(EaseBounceOut)),
      plain<EaseBounceOut>("EaseBounceOut", tf::bounceEaseOut, typeid(EaseBounceIn)),
      plain<EaseBounceInOut>("EaseBounceInOut", tf::bounceEaseInOut, typeid(EaseBounceInOut)),
      plain<EaseBackIn>("EaseBackIn", tf::backEaseIn, typeid(EaseBackOut)),
      plain<EaseBackOut>("EaseBackOut", tf::backEaseOut, typeid(EaseBackIn)),
      plain<EaseBackInOut>("EaseBackInOut", tf::backEaseInOut, typeid(EaseBackInOut)),
      plain<EaseQuadraticActionIn>("EaseQuadraticActionIn", tf::quadraticIn, typeid(EaseQuadraticActionIn)),
      plain<EaseQuadraticActionOut>("EaseQuadraticActionOut", tf::quadraticOut,
                                    typeid(EaseQuadraticActionOut)),
      plain<EaseQuadraticActionInOut>("EaseQuadraticActionInOut", tf::quadraticInOut,
                                      typeid(EaseQuadraticActionInOut)),
      plain<EaseQuarticActionIn>("EaseQuarticActionIn", tf::quartEaseIn, typeid(EaseQuarticActionIn)),
      plain<EaseQuarticActionOut>("EaseQuarticActionOut", tf::quartEaseOut, typeid(EaseQuarticActionOut)),
      plain<EaseQuarticActionInOut>("EaseQuarticActionInOut", tf::quartEaseInOut,
                                    typeid(EaseQuarticActionInOut)),
      plain<EaseQuinticActionIn>("EaseQuinticActionIn", tf::quintEaseIn, typeid(EaseQuinticActionIn)),
      plain<EaseQuinticActionOut>("EaseQuinticActionOut", tf::quintEaseOut, typeid(EaseQuinticActionOut)),
      plain<EaseQuinticActionInOut>("EaseQuinticActionInOut", tf::quintEaseInOut,
                                    typeid(EaseQuinticActionInOut)),
      plain<EaseCircleActionIn>("EaseCircleActionIn", tf::circEaseIn, typeid(EaseCircleActionIn)),
      plain<EaseCircleActionOut>("EaseCircleActionOut", tf::circEaseOut, typeid(EaseCircleActionOut)),
      plain<EaseCircleActionInOut>("EaseCircleActionInOut", tf::circEaseInOut, typeid(EaseCircleActionInOut)),
      plain<EaseCubicActionIn>("EaseCubicActionIn", tf::cubicEaseIn, typeid(EaseCubicActionIn)),
      plain<EaseCubicActionOut>("EaseCubicActionOut", tf::cubicEaseOut, typeid(EaseCubicActionOut)),
      plain<EaseCubicActionInOut>("EaseCubicActionInOut", tf::cubicEaseInOut, typeid(EaseCubicActionInOut)),
  };
  return cases;
}

// NAN never equals itself, so a plain == would fail for each ease without a parameter. The other
// values are compared exactly, as they are expected to be carried over or inverted without
// rounding.
bool sameParameter(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

}  // namespace

TEST_F(ActionTest, EveryEaseDrivesItsInnerActionThroughItsCurveAndReversesByItsFamily) {
  for (const EaseCase& c : easeCases()) {
    // All eases share one test, so the trace names the class that failed. A failed ASSERT still
    // ends the whole loop, not just its row.
    SCOPED_TRACE(c.name);
    auto* inner = RecordingInterval::create("inner", &log_, 2);
    ActionEase* ease = c.create(inner);
    ASSERT_NE(ease, nullptr);
    EXPECT_FLOAT_EQ(ease->getDuration(), 2);
    EXPECT_EQ(ease->getInnerAction(), inner);
    ease->startWithTarget(node_);
    EXPECT_EQ(inner->getTarget(), node_);
    for (float t : {0.0f, 0.2f, 0.5f, 0.85f, 1.0f}) {
      ease->update(t);
      // Exact equality is meant: the ease must hand on the curve's result unchanged, even where
      // elastic and back curves leave the range 0 to 1.
      EXPECT_EQ(inner->lastUpdate, c.curve(t)) << "t = " << t;
    }
    ease->stop();
    // Start and stop both reach the inner action, so it must not keep its target after the ease
    // has stopped.
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_TRUE(sameParameter(rateOrPeriod(ease), c.parameter));

    ActionEase* copy = ease->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(*ease));
    // A shared inner action would let the copy and the original overwrite each other's target and
    // progress.
    EXPECT_NE(copy->getInnerAction(), inner);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    EXPECT_TRUE(sameParameter(rateOrPeriod(copy), c.parameter));

    ActionEase* reversed = ease->reverse();
    ASSERT_NE(reversed, nullptr);
    // typeid on the dereferenced pointer gives the dynamic class; the static type is just
    // ActionEase.
    EXPECT_EQ(typeid(*reversed), c.reversedClass);
    EXPECT_TRUE(sameParameter(rateOrPeriod(reversed), c.reversedParameter));
  }
}

TEST_F(ActionTest, EaseBezierUsesItsFourValuesAndReversesThem) {
  auto* inner = RecordingInterval::create("inner", &log_, 1);
  auto* bezier = gx::EaseBezierAction::create(inner);
  bezier->startWithTarget(node_);
  bezier->update(0.3f);
  EXPECT_FLOAT_EQ(inner->lastUpdate, 0.3f);  // a straight line until given its values
  bezier->setBezierParamer(0, 0.2f, 0.8f, 1);
  bezier->update(0.3f);
  // The new values count from the next update on, with no restart in between.
  EXPECT_EQ(inner->lastUpdate, tf::bezieratFunction(0, 0.2f, 0.8f, 1, 0.3f));

  auto* reversed = bezier->reverse();
  auto* reversedInner = static_cast<RecordingInterval*>(reversed->getInnerAction());
  reversed->startWithTarget(node_);
  reversed->update(0);
  // The reversed values are 1, 0.8, 0.2, 0, so the curve begins at 1 and runs down to 0.
  EXPECT_EQ(reversedInner->lastUpdate, 1);
  reversed->update(0.3f);
  EXPECT_EQ(reversedInner->lastUpdate, tf::bezieratFunction(1, 0.8f, 0.2f, 0, 0.3f));

  auto* copy = bezier->clone();
  auto* copyInner = static_cast<RecordingInterval*>(copy->getInnerAction());
  copy->startWithTarget(node_);
  copy->update(0.3f);
  EXPECT_EQ(copyInner->lastUpdate, tf::bezieratFunction(0, 0.2f, 0.8f, 1, 0.3f));
}

TEST_F(ActionTest, EasesKeepTheirOwnClockAndNeverStepTheInnerAction) {
  // The exponential in-curve ends 0.1 % short of the move.
  auto* move = gx::MoveBy::create(1, gx::Vec2(1000, 0));
  run(gx::EaseExponentialIn::create(move));
  // The zero-length frame starts the action, and the two halves then fill its one second. The
  // curve's last value is 0.999, which puts the 1000-unit move at 999.
  frames({0, 0.5f, 0.5f});
  EXPECT_EQ(running(), 0);
  EXPECT_FLOAT_EQ(node_->getPositionX(), 999);
  EXPECT_EQ(move->getElapsed(), 0);  // only updated, never stepped

  // The in-out exponential starts and ends off 0 and 1.
  auto* inner = RecordingInterval::create("inner", &log_, 1);
  run(gx::EaseExponentialInOut::create(inner));
  frames({0});
  // This is 2^-11, and the end value below is 1 - 2^-11. Floats hold both exactly, so EXPECT_EQ is
  // fitting.
  EXPECT_EQ(inner->lastUpdate, 0.00048828125f);
  // Two seconds overshoot the one-second duration; progress stops at 1, so the inner action gets
  // the curve's end value.
  frames({2});
  EXPECT_EQ(inner->lastUpdate, 0.99951171875f);

  // Nested eases compose their curves; the duration was copied once.
  auto* deep = RecordingInterval::create("deep", &log_, 1);
  auto* nested = gx::EaseIn::create(gx::EaseIn::create(deep, 2), 2);
  // Lengthening the innermost action afterwards must not change the eases already built around it.
  deep->setDuration(5);
  EXPECT_FLOAT_EQ(nested->getDuration(), 1);
  nested->startWithTarget(node_);
  nested->update(0.5f);
  // Each EaseIn squares its input: 0.5 becomes 0.25 in the outer one and 0.0625 in the inner one.
  EXPECT_FLOAT_EQ(deep->lastUpdate, 0.0625f);
}

TEST_F(ActionTest, ElasticPeriods) {
  // The eases below share this recorder, so lastUpdate has to be read before the next one updates
  // it.
  auto* inner = RecordingInterval::create("inner", &log_, 1);
  EXPECT_FLOAT_EQ(gx::EaseElasticIn::create(inner)->getPeriod(), 0.3f);

  auto* inOut = gx::EaseElasticInOut::create(inner);
  inOut->setPeriod(0);
  inOut->startWithTarget(node_);
  inOut->update(0.3f);
  // A period of 0 is replaced by 0.3 * 1.5 in the in-out ease. The odd literal is what that
  // product gives in single precision, one step above 0.45f, and the exact comparison depends on
  // it.
  EXPECT_EQ(inner->lastUpdate, tf::elasticEaseInOut(0.3f, 0.45000002f));

  // The in-curve has no such replacement: with a period of 0 its value part way is not finite. At
  // t = 1 it still yields exactly 1, so the inner action ends where it should.
  auto* in = gx::EaseElasticIn::create(inner, 0);
  in->startWithTarget(node_);
  in->update(0.3f);
  EXPECT_FALSE(std::isfinite(inner->lastUpdate));
  in->update(1);
  EXPECT_EQ(inner->lastUpdate, 1);
}
