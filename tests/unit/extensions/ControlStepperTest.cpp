// The stepper on the harness's fixed-step clock (1/60 s a frame), touches injected through the
// real GL view: taps on either half, the auto-repeat's rhythm while a half is held, silent
// repeats with continuous off, wrapping with its label colours, a cancelled hold, and the
// create that refuses a missing sprite.
#include <gtest/gtest.h>

#include "2d/Label.h"
#include "extensions/ControlStepper.h"
#include "support/LogCapture.h"
#include "unit/extensions/ValueControlSupport.h"

using gx::Color3B;
using gx::extension::ControlStepper;

namespace {

// Two 40 x 30 halves centred at (150, 100): minus left of x 150, plus right of it.
constexpr float kMinusX = 130.0f;
constexpr float kPlusX = 170.0f;
constexpr float kY = 100.0f;
// Multiply by the percentage before dividing by 100: 60 * 40 / 100 is 24 frames, while 40 / 100
// worked out first would be 0 in integers.
constexpr int kFramesPerSecond = 60;

class ControlStepperTest : public gxtest::ValueControlTest {
 protected:
  // The stepper is 80 wide and centred at x 150, so it covers x 110 to 190. kMinusX and kPlusX are
  // the middles of its two halves, 20 from the nearest edge.
  ControlStepper* stepper() {
    return placed(ControlStepper::create(gxtest::controlSprite("stepper_minus.png"),
                                         gxtest::controlSprite("stepper_plus.png")),
                  150, kY);
  }
};

}  // namespace

TEST_F(ControlStepperTest, ANewStepperShowsItsLabelsAndRange) {
  ControlStepper* control = stepper();
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->getContentSize().equals(gx::Size(80, 30)));
  EXPECT_EQ(control->getMinusLabel()->getString(), "-");
  EXPECT_EQ(control->getPlusLabel()->getString(), "+");
  EXPECT_EQ(control->getMinusLabel()->getSystemFontName(), "CourierNewPSMT");
  EXPECT_FLOAT_EQ(control->getMinusLabel()->getSystemFontSize(), 40);
  // A new stepper holds 0, the low end of its range, and does not wrap, so there is nothing to
  // step down to.
  EXPECT_EQ(control->getMinusLabel()->getColor(), ControlStepper::kLabelDisabledColor) << "at the minimum";
  EXPECT_EQ(control->getPlusLabel()->getColor(), ControlStepper::kLabelEnabledColor);
  EXPECT_TRUE(control->isContinuous());
}

TEST_F(ControlStepperTest, ATapStepsOnceAndAlwaysSends) {
  ControlStepper* control = stepper();
  // Counts are compared as differences from a baseline, so events sent while the stepper was made
  // and placed play no part.
  const int before = changes.count;
  touches.tap(kPlusX, kY);
  EXPECT_DOUBLE_EQ(control->getValue(), 1);
  EXPECT_EQ(changes.count, before + 1);
  EXPECT_EQ(control->getMinusLabel()->getColor(), ControlStepper::kLabelEnabledColor);

  control->setValue(0);
  // Read again after setValue(0), so that only the press and release below can account for the
  // extra event.
  const int atZero = changes.count;
  touches.began(kMinusX, kY);
  EXPECT_EQ(control->getMinusSprite()->getColor(), Color3B::WHITE) << "nothing to step down: no pressed part";
  touches.ended(kMinusX, kY);
  EXPECT_DOUBLE_EQ(control->getValue(), 0);
  EXPECT_EQ(changes.count, atZero + 1) << "the release still sets the value";
}

// Traces one hold: 0 becomes 1 at 0.45 s and 2 at 0.90 s, then the release adds its own step to 3.
// That makes three events, one for each step.
TEST_F(ControlStepperTest, HoldingPlusForASecondStepsTwiceThenOnceOnRelease) {
  ControlStepper* control = stepper();
  const int before = changes.count;
  touches.began(kPlusX, kY);
  EXPECT_EQ(control->getPlusSprite()->getColor(), Color3B::GRAY);
  frames(kFramesPerSecond * 40 / 100);  // 0.40 s
  EXPECT_DOUBLE_EQ(control->getValue(), 0) << "the first repeat comes at 0.45 s";
  frames(kFramesPerSecond * 60 / 100);  // 1.00 s
  EXPECT_DOUBLE_EQ(control->getValue(), 2) << "steps at 0.45 s and 0.90 s";
  touches.ended(kPlusX, kY);
  EXPECT_DOUBLE_EQ(control->getValue(), 3);
  EXPECT_EQ(changes.count, before + 3);
  EXPECT_EQ(control->getPlusSprite()->getColor(), Color3B::WHITE);
  // A repeat still running would step twice in these 60 frames, so an unchanged 3 shows that it
  // ended.
  frames(kFramesPerSecond);
  EXPECT_DOUBLE_EQ(control->getValue(), 3) << "the release stopped the repeat";
}

// Steps come 0.45 s apart up to 2.25 s and 0.15 s apart after that.
TEST_F(ControlStepperTest, FromTheTwelfthTickEveryTickSteps) {
  ControlStepper* control = stepper();
  touches.began(kPlusX, kY);
  // Integer division gives 139 frames, a little under 2.33 s. The fifth step falls at frame 135
  // and the sixth at frame 144, so the check sits between them.
  frames(kFramesPerSecond * 233 / 100);  // 2.33 s: steps at 0.45, 0.90, 1.35, 1.80 and 2.25 s
  EXPECT_DOUBLE_EQ(control->getValue(), 5);
  // Another 36 frames make 175. The ninth step is due at frame 171 and the next at frame 180,
  // which leaves a margin on both sides.
  frames(kFramesPerSecond * 60 / 100);  // 2.93 s: 2.40, 2.55, 2.70 and 2.85 s
  EXPECT_DOUBLE_EQ(control->getValue(), 9);
  touches.ended(kPlusX, kY);
}

// The value still moves to 2 during the hold; only the events are held back, and the release sends
// a single one.
TEST_F(ControlStepperTest, WithContinuousOffRepeatsAreSilent) {
  ControlStepper* control = stepper();
  control->setContinuous(false);
  const int before = changes.count;
  touches.began(kPlusX, kY);
  frames(kFramesPerSecond);
  EXPECT_DOUBLE_EQ(control->getValue(), 2);
  EXPECT_EQ(changes.count, before);
  touches.ended(kPlusX, kY);
  EXPECT_EQ(changes.count, before + 1) << "the release step sends";
}

TEST_F(ControlStepperTest, WrappingJumpsToTheOtherEndWithEnabledLabels) {
  ControlStepper* control = stepper();
  control->setWraps(true);
  // One step down from 0 would be -1, below the minimum, so wrapping lands on 100. Both labels
  // stay enabled because a wrapping stepper can step either way from an end.
  touches.tap(kMinusX, kY);
  EXPECT_DOUBLE_EQ(control->getValue(), 100);
  EXPECT_EQ(control->getMinusLabel()->getColor(), ControlStepper::kLabelEnabledColor);
  EXPECT_EQ(control->getPlusLabel()->getColor(), ControlStepper::kLabelEnabledColor);
  // Passing the maximum goes to the minimum itself; the excess is not carried over.
  control->setValueWithSendingEvent(101, false);
  EXPECT_DOUBLE_EQ(control->getValue(), 0);

  // Wrapping has to go off first, otherwise 150 would jump to the low end as 101 did instead of
  // stopping at 100.
  control->setWraps(false);
  control->setValue(150);
  EXPECT_DOUBLE_EQ(control->getValue(), 100);
  EXPECT_EQ(control->getPlusLabel()->getColor(), ControlStepper::kLabelDisabledColor);
}

TEST_F(ControlStepperTest, ACancelledHoldStopsStepping) {
  ControlStepper* control = stepper();
  touches.began(kPlusX, kY);
  frames(kFramesPerSecond / 2);
  EXPECT_DOUBLE_EQ(control->getValue(), 1);
  // Taken after the step at 0.45 s, so the check covers the cancel and the second after it: unlike
  // a release, a cancel neither steps nor sends.
  const int before = changes.count;
  touches.cancelled(kPlusX, kY);
  frames(kFramesPerSecond);
  EXPECT_DOUBLE_EQ(control->getValue(), 1);
  EXPECT_EQ(changes.count, before);
  EXPECT_EQ(control->getPlusSprite()->getColor(), Color3B::WHITE);
}

TEST_F(ControlStepperTest, LeavingTheStepperStopsTheRepeatAndReturningStartsItAgain) {
  ControlStepper* control = stepper();
  touches.began(kPlusX, kY);
  // The stepper is 30 high and centred on kY, so 40 away is well past its edge at 15.
  touches.moved(kPlusX, kY + 40);  // outside
  frames(kFramesPerSecond);
  EXPECT_DOUBLE_EQ(control->getValue(), 0);
  touches.moved(kPlusX, kY);
  // Half a second holds only the first step of a fresh count, at 0.45 s. Had the time spent
  // outside counted, the value would be above 1.
  frames(kFramesPerSecond / 2);
  EXPECT_DOUBLE_EQ(control->getValue(), 1) << "the count starts again";
  touches.ended(kPlusX, kY + 40);
  EXPECT_DOUBLE_EQ(control->getValue(), 1) << "a release outside makes no step";
}

TEST_F(ControlStepperTest, CreateRefusesAMissingSprite) {
  // The capture must exist before create runs, or the refusal's message would be missed.
  gxtest::LogCapture log;
  EXPECT_EQ(ControlStepper::create(gxtest::controlSprite("stepper_minus.png"), nullptr), nullptr);
  EXPECT_TRUE(log.contains("ControlStepper: a stepper needs a minus and a plus sprite"));
}
