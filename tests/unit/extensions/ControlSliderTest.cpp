// The control slider and the dial, touches injected through the real GL view: the values that
// touches give (clamped to the track and the allowed range), the range setters' pushes, the
// selected thumb while dragging, the dial's turn by the swept angle (the short way across six
// o'clock), and touches that are cancelled or send nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "2d/ProgressTimer.h"
#include "2d/Sprite.h"
#include "extensions/ControlButton.h"
#include "extensions/ControlPotentiometer.h"
#include "extensions/ControlSlider.h"
#include "extensions/ControlStepper.h"
#include "extensions/ControlSwitch.h"
#include "ui/Scale9Sprite.h"
#include "support/LogCapture.h"
#include "unit/extensions/ValueControlSupport.h"

using gx::Color3B;
using gx::extension::ControlPotentiometer;
using gx::extension::ControlSlider;
using gxtest::controlFixture;

namespace {

// Track 200 x 20 centred at (150, 100): its node space starts at scene x 50.
constexpr float kTrackLeft = 50.0f;

// The slider sits at scene (150, 100) and is 200 wide, so a scene x is the track x plus 50. With a
// range of 0 to 100, each track unit is worth half a value.
class ControlSliderTest : public gxtest::ValueControlTest {
 protected:
  ControlSlider* slider() {
    // The path strings are temporaries. They live until the end of the full expression, so the
    // c_str pointers are valid for the whole create call but must not be kept in variables.
    return placed(ControlSlider::create(controlFixture("slider_track.png").c_str(),
                                        controlFixture("slider_progress.png").c_str(),
                                        controlFixture("slider_thumb.png").c_str()),
                  150, 100);
  }
  // The value a tap at a track x (the slider's own space) leaves.
  float tapAt(ControlSlider* control, float trackX) {
    // Track x 150, for example, is tapped at scene x 200. The value is read from the control, not
    // from an event, so a refused tap returns whatever was set before.
    touches.tap(kTrackLeft + trackX, 100);
    return control->getValue();
  }
};

// The centre at (150, 150) is the pivot for the touches below: (150, 180) is twelve o'clock, (180,
// 150) three o'clock and (150, 120) six o'clock.
class ControlPotentiometerTest : public gxtest::ValueControlTest {
 protected:
  // A 100 x 100 dial whose centre is at scene (150, 150).
  ControlPotentiometer* dial() {
    return placed(ControlPotentiometer::create(controlFixture("dial_track.png").c_str(),
                                               controlFixture("dial_progress.png").c_str(),
                                               controlFixture("dial_thumb.png").c_str()),
                  150, 150);
  }
};

}  // namespace

TEST_F(ControlSliderTest, ASliderThatWasOnlyCreatedAnswersEveryTouchWithZero) {
  ControlSlider* control = slider();
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->getContentSize().equals(gx::Size(200, 20)));
  // Both ends and the middle are tapped, so the zero cannot come from one lucky position. It shows
  // that a new slider has no usable range until one is set.
  for (float x : {0.0f, 100.0f, 200.0f}) EXPECT_FLOAT_EQ(tapAt(control, x), 0.0f) << "x " << x;
  control->setMinimumValue(0);
  control->setMaximumValue(1);
  // 150 of the track's 200 units is three quarters, which in the range 0 to 1 is 0.75.
  EXPECT_FLOAT_EQ(tapAt(control, 150), 0.75f) << "once the range is set, touches cover it";
}

TEST_F(ControlSliderTest, TouchesGiveTheValueOfTheLocationClampedToTheTrack) {
  ControlSlider* control = slider();
  control->setMinimumValue(0);
  control->setMaximumValue(100);
  struct Case {
    float trackX;
    float value;
  };
  // -8 and 207 are beside the track but inside the box widened by half the thumb.
  const Case cases[] = {{50, 25}, {-8, 0}, {207, 100}, {100, 50}};
  for (const Case& c : cases) {
    // 60 is none of the expected results, so a tap that was refused would leave it standing and
    // fail the case.
    control->setValue(60);
    EXPECT_FLOAT_EQ(tapAt(control, c.trackX), c.value) << "x " << c.trackX;
  }
  // The same mapping in the other direction: value 25 of 100 puts the thumb at x 50 of 200, and
  // the progress image is cut to the same width.
  control->setValue(25);
  EXPECT_FLOAT_EQ(control->getThumbSprite()->getPosition().x, 50);
  EXPECT_FLOAT_EQ(control->getProgressSprite()->getTextureRect().size.width, 50)
      << "the fill shows the image left of the thumb";

  const int before = changes.count;
  // Refusal is judged by the change count, because a touch accepted here would be clamped to the
  // track's start.
  touches.tap(kTrackLeft - 20, 100);
  EXPECT_EQ(changes.count, before) << "beyond half a thumb from the track is outside";
}

TEST_F(ControlSliderTest, TheMaximumAllowedStopsTouchesButNotSetValue) {
  ControlSlider* control = slider();
  control->setMinimumValue(0);
  control->setMaximumValue(100);
  control->setMaximumAllowedValue(80);
  // Track x 190 stands for 95, which the allowed maximum cuts to 80. The same 95 passes through
  // setValue below, which is not held to the allowed maximum.
  EXPECT_FLOAT_EQ(tapAt(control, 190), 80);
  control->setValue(95);
  EXPECT_FLOAT_EQ(control->getValue(), 95);
}

TEST_F(ControlSliderTest, RangeSettersPushTheOtherEnd) {
  ControlSlider* control = slider();
  control->setMaximumValue(3);
  // A minimum of 5 is above the maximum of 3, so the maximum is pushed to one above it, 5 + 1 = 6,
  // and the value is raised to 5.
  control->setMinimumValue(5);
  EXPECT_FLOAT_EQ(control->getMaximumValue(), 6);
  EXPECT_FLOAT_EQ(control->getValue(), 5) << "clamped into [5, 6]";
  EXPECT_FLOAT_EQ(control->getMaximumAllowedValue(), 3) << "the allowed maximum is left alone";
  // The mirror case: a maximum of 2 is below the minimum of 5, so the minimum is pushed to 2 - 1 =
  // 1 and the value falls from 5 to 2.
  control->setMaximumValue(2);
  EXPECT_FLOAT_EQ(control->getMinimumValue(), 1);
  EXPECT_FLOAT_EQ(control->getValue(), 2);
}

// The slider has two thumb sprites and shows one at a time. The touch swaps them on its way down
// and swaps them back when it ends, while the value set by the last move remains.
TEST_F(ControlSliderTest, TheSelectedThumbShowsWhileDragging) {
  ControlSlider* control = slider();
  control->setMinimumValue(0);
  control->setMaximumValue(100);
  gx::Sprite* selected = control->getSelectedThumbSprite();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->getColor(), Color3B::GRAY) << "made from the thumb, grey";
  EXPECT_EQ(selected->getTexture(), control->getThumbSprite()->getTexture());

  touches.began(kTrackLeft + 20, 100);
  EXPECT_TRUE(control->isSelected());
  EXPECT_FALSE(control->getThumbSprite()->isVisible());
  EXPECT_TRUE(selected->isVisible());
  // Track x 120 of 200 is value 60, and the selected sprite has to follow although it isn't the
  // thumb shown at rest.
  touches.moved(kTrackLeft + 120, 100);
  EXPECT_FLOAT_EQ(control->getValue(), 60);
  EXPECT_FLOAT_EQ(selected->getPosition().x, 120);
  touches.ended(kTrackLeft + 120, 100);
  EXPECT_FALSE(control->isSelected());
  EXPECT_TRUE(control->getThumbSprite()->isVisible());
  EXPECT_FALSE(selected->isVisible());
  EXPECT_FLOAT_EQ(control->getValue(), 60);
}

TEST_F(ControlSliderTest, ACancelledTouchEndsTheLookWithoutAnEvent) {
  ControlSlider* control = slider();
  control->setMinimumValue(0);
  control->setMaximumValue(100);
  touches.began(kTrackLeft + 20, 100);
  touches.moved(kTrackLeft + 40, 100);
  // Counted after the move, so that the comparison concerns the cancel alone.
  const int before = changes.count;
  // The cancel comes at track x 180, which would be value 90. The value stays at the 20 of the
  // last move, so the location of a cancel is not used.
  touches.cancelled(kTrackLeft + 180, 100);
  EXPECT_EQ(changes.count, before);
  EXPECT_FALSE(control->isSelected());
  EXPECT_TRUE(control->getThumbSprite()->isVisible());
  EXPECT_FALSE(control->getSelectedThumbSprite()->isVisible());
  EXPECT_FLOAT_EQ(control->getValue(), 20);
}

TEST_F(ControlSliderTest, DisablingDimsTheThumbAndRefusesTouches) {
  ControlSlider* control = slider();
  control->setMinimumValue(0);
  control->setMaximumValue(100);
  control->setEnabled(false);
  EXPECT_EQ(control->getThumbSprite()->getOpacity(), 128);
  const int before = changes.count;
  // The middle of the track would give 50 on an enabled slider, so an unchanged count can only
  // mean that the touch was refused.
  touches.tap(kTrackLeft + 100, 100);
  EXPECT_EQ(changes.count, before);
  control->setEnabled(true);
  EXPECT_EQ(control->getThumbSprite()->getOpacity(), 255);
}

TEST_F(ControlSliderTest, CreateRefusesAMissingImageOrSprite) {
  gxtest::LogCapture log;
  // Held in a named string because its c_str pointer is used twice in the call.
  const std::string track = controlFixture("slider_track.png");
  EXPECT_EQ(ControlSlider::create(track.c_str(), track.c_str(), "no/such/thumb.png"), nullptr);
  EXPECT_EQ(ControlSlider::create(gxtest::controlSprite("slider_track.png"), nullptr,
                                  gxtest::controlSprite("slider_thumb.png")),
            nullptr);
  EXPECT_TRUE(log.contains("ControlSlider: a slider needs"));
  // The form with four sprites takes its own selected thumb. Creating it successfully shows that
  // the refusals above come from the missing part and not from the way the fixtures are loaded.
  EXPECT_NE(ControlSlider::create(gxtest::controlSprite("slider_track.png"), gxtest::controlSprite("slider_progress.png"),
                                  gxtest::controlSprite("slider_thumb.png"), gxtest::controlSprite("slider_thumb.png")),
            nullptr);
}

// A control keeps its parts and lays them out as its children: a part with another parent
// would be held and moved here while drawn there. Each create form refuses it, logged, and the
// part stays where it was.
TEST_F(ControlSliderTest, ControlsRefuseAPartWithAnotherParent) {
  using gxtest::controlSprite;
  struct Case {
    const char* name;
    // A std::function returning gx::Node* lets the four different control types share one table,
    // since each create result converts to the base pointer.
    std::function<gx::Node*(gx::Sprite* taken)> make;
    const char* refusal;
  };
  // In each entry only one part is the sprite passed in and the rest are created on the spot, so a
  // refusal can be traced to that part. The switch's message comes from ControlSwitchSprite, not
  // from the control itself.
  const Case cases[] = {
      {"slider", [](gx::Sprite* taken) {
         return ControlSlider::create(controlSprite("slider_track.png"), controlSprite("slider_progress.png"),
                                      taken);
       }, "ControlSlider::initWithSprites"},
      {"stepper", [](gx::Sprite* taken) {
         return gx::extension::ControlStepper::create(controlSprite("stepper_minus.png"), taken);
       }, "ControlStepper::initWithMinusSpriteAndPlusSprite"},
      {"switch", [](gx::Sprite* taken) {
         return gx::extension::ControlSwitch::create(controlSprite("switch_mask.png"), taken,
                                                     controlSprite("switch_off.png"),
                                                     controlSprite("switch_thumb.png"));
       }, "ControlSwitchSprite::initWithMaskSprite"},
      {"button", [](gx::Sprite* taken) {
         return gx::extension::ControlButton::create(taken, gx::ui::Scale9Sprite::create());
       }, "ControlButton::initWithLabelAndBackgroundSprite"},
  };
  for (const Case& control : cases) {
    gx::Node* elsewhere = gx::Node::create();
    gx::Sprite* taken = controlSprite("slider_thumb.png");
    elsewhere->addChild(taken);
    // Created anew for each case, so a message logged by an earlier control can't satisfy this
    // one.
    gxtest::LogCapture log;
    EXPECT_EQ(control.make(taken), nullptr) << control.name;
    EXPECT_TRUE(log.contains(std::string(control.refusal) + ": the child is null or already has a parent"))
        << control.name;
    EXPECT_EQ(taken->getParent(), elsewhere) << control.name;
    // Runs the same recipe with a sprite that has no parent. It has to succeed, which shows that
    // the parent was the reason for the refusal.
    EXPECT_NE(control.make(controlSprite("slider_thumb.png")), nullptr) << control.name << ": a free part";
  }
}

TEST_F(ControlPotentiometerTest, SetValueDrivesTheProgressAndTheThumb) {
  ControlPotentiometer* control = dial();
  ASSERT_NE(control, nullptr);
  control->setValue(0.25f);
  // With the range 0 to 1, a value of 0.25 is 25 percent of the progress and a quarter of 360
  // degrees, so 90 for the thumb.
  EXPECT_FLOAT_EQ(control->getProgressTimer()->getPercentage(), 25);
  EXPECT_FLOAT_EQ(control->getThumbSprite()->getRotation(), 90);
  control->setValue(2);
  EXPECT_FLOAT_EQ(control->getValue(), 1);

  control->setMinimumValue(0.2f);
  EXPECT_FLOAT_EQ(control->getValue(), 1) << "the value jumps to the top";
  // The value is not clamped to the new maximum of 0.5 but set to the minimum, 0.2.
  control->setMaximumValue(0.5f);
  EXPECT_FLOAT_EQ(control->getValue(), 0.2f) << "then to the bottom";
  // 0.1 is below the minimum of 0.2, so the minimum is pushed to one below the new maximum: 0.1 -
  // 1 = -0.9.
  control->setMaximumValue(0.1f);
  EXPECT_FLOAT_EQ(control->getMinimumValue(), -0.9f);
}

TEST_F(ControlPotentiometerTest, AClockwiseQuarterTurnAddsAQuarterOfTheRange) {
  ControlPotentiometer* control = dial();
  touches.began(150, 180);  // twelve o'clock
  EXPECT_TRUE(control->isSelected());
  EXPECT_EQ(control->getThumbSprite()->getColor(), Color3B::GRAY);
  // Six moves of 15 degrees make the quarter turn. Each move adds the angle swept since the one
  // before, so the tolerance below leaves room for the rounding of six steps.
  for (int step = 1; step <= 6; ++step) {
    const float angle = step * 15.0f * 3.14159265f / 180.0f;
    // The angle is measured clockwise from twelve o'clock, so sine gives x and cosine gives y. The
    // last step ends at (180, 150), where the touch is then released.
    touches.moved(150 + 30 * std::sin(angle), 150 + 30 * std::cos(angle));
  }
  EXPECT_NEAR(control->getValue(), 0.25f, 1e-4f);
  touches.ended(180, 150);
  EXPECT_FALSE(control->isSelected());
  EXPECT_EQ(control->getThumbSprite()->getColor(), Color3B::WHITE);
}

// The two points lie about 9.5 degrees either side of six o'clock, so the short way is about 19
// degrees, or 0.053 of the range: 0.5 becomes roughly 0.553. Taken the long way round, the turn
// would be about 341 degrees in the other direction and drive the value down.
TEST_F(ControlPotentiometerTest, AMoveAcrossSixOClockIsASmallTurn) {
  ControlPotentiometer* control = dial();
  control->setValue(0.5f);
  touches.began(155, 120);  // just right of the bottom
  touches.moved(145, 120);  // just left of it: clockwise
  EXPECT_GT(control->getValue(), 0.5f);
  EXPECT_LT(control->getValue(), 0.56f);
  touches.moved(155, 120);  // and back: anticlockwise
  EXPECT_NEAR(control->getValue(), 0.5f, 1e-5f);
  touches.ended(155, 120);
}

TEST_F(ControlPotentiometerTest, DownUpAndCancelSendNothing) {
  ControlPotentiometer* control = dial();
  const int before = changes.count;
  touches.tap(160, 160);
  EXPECT_EQ(changes.count, before);
  touches.began(150, 180);
  touches.moved(180, 150);
  EXPECT_EQ(changes.count, before + 1) << "only moves send";
  // The cancel comes at six o'clock, a further quarter turn on. The count stays as it was, so that
  // stretch is not reported.
  touches.cancelled(150, 120);
  EXPECT_EQ(changes.count, before + 1);
  EXPECT_FALSE(control->isSelected()) << "a cancelled turn ends its look";
  EXPECT_EQ(control->getThumbSprite()->getColor(), Color3B::WHITE);

  // 50 above the centre is exactly the radius of the 100 x 100 dial.
  touches.tap(150, 150 + 50);
  EXPECT_FALSE(control->isSelected()) << "the circle's edge is outside";
}

TEST_F(ControlPotentiometerTest, CreateRefusesAMissingImage) {
  gxtest::LogCapture log;
  const std::string track = controlFixture("dial_track.png");
  // Only the progress path is missing. The track and thumb paths name a real image, so the refusal
  // comes from that one part.
  EXPECT_EQ(ControlPotentiometer::create(track.c_str(), "no/such/progress.png", track.c_str()), nullptr);
  EXPECT_TRUE(log.contains("ControlPotentiometer: a dial needs"));
}
