// The switch, rendered and touched for real: a tap that glides the face to off (pixels at 0,
// 0.1 and 0.2 s), drags released either side of the middle, setOn that always sends, nothing
// drawn outside the mask's opaque shape, the same with and without labels, the disabled look,
// and the create that refuses a missing sprite.
#include <gtest/gtest.h>

#include <string>

#include "2d/Label.h"
#include "2d/WeakNodePtr.h"
#include "extensions/ControlSwitch.h"
#include "support/LogCapture.h"
#include "unit/extensions/ValueControlSupport.h"

using gx::Label;
using gx::extension::ControlSwitch;
using gxtest::Pixel;
using gxtest::controlSprite;

namespace {

// An 80 x 40 switch centred at (150, 100): scene x = 110 + its own x.
constexpr float kSwitchLeft = 110.0f;
constexpr float kSwitchCentreY = 100.0f;
const Pixel kGreen{0, 200, 0, 255};
const Pixel kRed{200, 0, 0, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kBlack{0, 0, 0, 255};

class ControlSwitchTest : public gxtest::ValueControlTest {
 protected:
  ControlSwitch* makeSwitch(bool withLabels) {
    Label* onLabel = withLabels ? Label::createWithSystemFont("I", "DejaVu Sans", 10) : nullptr;
    Label* offLabel = withLabels ? Label::createWithSystemFont("O", "DejaVu Sans", 10) : nullptr;
    ControlSwitch* control = withLabels
                                 ? ControlSwitch::create(controlSprite("switch_mask.png"), controlSprite("switch_on.png"),
                                                         controlSprite("switch_off.png"),
                                                         controlSprite("switch_thumb.png"), onLabel, offLabel)
                                 : ControlSwitch::create(controlSprite("switch_mask.png"), controlSprite("switch_on.png"),
                                                         controlSprite("switch_off.png"),
                                                         controlSprite("switch_thumb.png"));
    return placed(control, 150, kSwitchCentreY);
  }
  // The pixel at the switch's own x, on its middle line.
  Pixel at(float x) const {
    return harness.pixelAt(static_cast<int>(kSwitchLeft + x), static_cast<int>(kSwitchCentreY));
  }
};

}  // namespace

TEST_F(ControlSwitchTest, ATapTurnsItOffWithTheFaceGlidingThere) {
  for (bool withLabels : {false, true}) {
    SCOPED_TRACE(withLabels ? "with labels" : "without labels");
    ControlSwitch* control = makeSwitch(withLabels);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isOn());
    EXPECT_TRUE(control->getContentSize().equals(gx::Size(80, 40)));
    // x 45 shows the on part, then the passing thumb, then the off part.
    EXPECT_TRUE(gxtest::pixelNear("on", at(45), kGreen, 3));
    EXPECT_TRUE(gxtest::pixelNear("thumb when on", at(75), kWhite, 3));
    EXPECT_TRUE(gxtest::pixelNear("left edge when on", at(3), kGreen, 3));

    const int before = changes.count;
    touches.tap(kSwitchLeft + 45, kSwitchCentreY);
    EXPECT_EQ(changes.count, before + 1) << "sent at once";
    EXPECT_FALSE(control->isOn());
    frames(6);  // 0.1 s
    EXPECT_TRUE(gxtest::pixelNear("halfway", at(45), kWhite, 3));
    frames(7);  // past 0.2 s
    EXPECT_TRUE(gxtest::pixelNear("off", at(45), kRed, 3));
    EXPECT_TRUE(gxtest::pixelNear("left edge when off", at(3), kWhite, 3)) << "the thumb rests there";
    EXPECT_TRUE(gxtest::pixelNear("right edge when off", at(77), kRed, 3));
    EXPECT_FLOAT_EQ(control->getSwitchSprite()->getSliderXPosition(), control->getSwitchSprite()->getOffPosition());
    EXPECT_FLOAT_EQ(control->getSwitchSprite()->getOffPosition(), -60);
    EXPECT_EQ(changes.count, before + 1);
    control->removeFromParent();
  }
}

TEST_F(ControlSwitchTest, NothingDrawsOutsideTheMasksOpaqueShape) {
  makeSwitch(true);
  // The off part lies right of the mask while on; the corners are outside the rounded shape.
  EXPECT_TRUE(gxtest::pixelNear("right of the mask", at(100), kBlack, 0));
  EXPECT_TRUE(gxtest::pixelNear("beyond the right edge", at(81), kBlack, 0));
  const Pixel corner =
      harness.pixelAt(static_cast<int>(kSwitchLeft + 1), static_cast<int>(kSwitchCentreY - 19));
  EXPECT_TRUE(gxtest::pixelNear("rounded corner", corner, kBlack, 0));
  const int lit = harness.countPixels(0, 0, 300, 300, [](const Pixel& p) { return p.r + p.g + p.b > 0; });
  EXPECT_GT(lit, 80 * 40 * 8 / 10);
  EXPECT_LE(lit, 80 * 40);
}

TEST_F(ControlSwitchTest, ADragReleasedEitherSideOfTheMiddleDecides) {
  ControlSwitch* control = makeSwitch(false);
  touches.began(kSwitchLeft + 70, kSwitchCentreY);
  EXPECT_EQ(control->getSwitchSprite()->getThumbSprite()->getColor(), gx::Color3B::GRAY);
  touches.moved(kSwitchLeft + 20, kSwitchCentreY);
  EXPECT_FLOAT_EQ(control->getSwitchSprite()->getSliderXPosition(), -50) << "the face follows the finger";
  EXPECT_TRUE(control->hasMoved());
  int before = changes.count;
  touches.ended(kSwitchLeft + 20, kSwitchCentreY);
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(changes.count, before + 1);
  EXPECT_EQ(control->getSwitchSprite()->getThumbSprite()->getColor(), gx::Color3B::WHITE);
  frames(15);

  touches.began(kSwitchLeft + 20, kSwitchCentreY);
  touches.moved(kSwitchLeft + 70, kSwitchCentreY);
  touches.moved(kSwitchLeft + 200, kSwitchCentreY);
  EXPECT_FLOAT_EQ(control->getSwitchSprite()->getSliderXPosition(), 0) << "clamped at the on position";
  before = changes.count;
  touches.ended(kSwitchLeft + 45, kSwitchCentreY);
  EXPECT_TRUE(control->isOn());
  EXPECT_EQ(changes.count, before + 1);
}

TEST_F(ControlSwitchTest, SetOnAlwaysSends) {
  ControlSwitch* control = makeSwitch(false);
  const int before = changes.count;
  control->setOn(true);
  EXPECT_EQ(changes.count, before + 1);
  control->setOn(false);
  EXPECT_FLOAT_EQ(control->getSwitchSprite()->getSliderXPosition(), -60) << "not animated: at once";
  EXPECT_EQ(changes.count, before + 2);
}

// A glide that never ran (a switch never shown, or whose face was taken out of the tree) would
// keep the face, held by the action manager, as long as the manager lives: the switch stops it
// when it goes, and the face goes with the switch.
TEST_F(ControlSwitchTest, ASwitchThatGoesTakesItsWaitingGlideAndItsFaceWithIt) {
  for (bool shownThenTakenApart : {false, true}) {
    SCOPED_TRACE(shownThenTakenApart ? "face taken out" : "never shown");
    ControlSwitch* control = ControlSwitch::create(controlSprite("switch_mask.png"), controlSprite("switch_on.png"),
                                                   controlSprite("switch_off.png"), controlSprite("switch_thumb.png"));
    ASSERT_NE(control, nullptr);
    control->retain();  // kept through the frames below, as a script's variable would
    if (shownThenTakenApart) {
      placed(control, 150, kSwitchCentreY);
      control->removeAllChildren();
    }
    gx::WeakNodePtr face(control->getSwitchSprite());
    control->setOn(false, true);
    frames(13);  // past 0.2 s
    ASSERT_NE(face.get(), nullptr);
    EXPECT_EQ(face.get()->getNumberOfRunningActions(), 1) << "the glide waits for the face to run";
    if (shownThenTakenApart) control->removeFromParent();
    control->release();
    frames(1);
    EXPECT_EQ(face.get(), nullptr);
  }
}

TEST_F(ControlSwitchTest, DisablingDimsTheFaceAndRefusesTouches) {
  ControlSwitch* control = makeSwitch(false);
  control->setEnabled(false);
  EXPECT_EQ(control->getSwitchSprite()->getOpacity(), 128);
  const int before = changes.count;
  touches.tap(kSwitchLeft + 40, kSwitchCentreY);
  EXPECT_EQ(changes.count, before);
  EXPECT_TRUE(control->isOn());
}

TEST_F(ControlSwitchTest, CreateRefusesAMissingSprite) {
  gxtest::LogCapture log;
  EXPECT_EQ(ControlSwitch::create(controlSprite("switch_mask.png"), nullptr, controlSprite("switch_off.png"),
                                  controlSprite("switch_thumb.png")),
            nullptr);
  EXPECT_TRUE(log.contains("ControlSwitchSprite: a switch needs mask, on, off and thumb sprites"));
}
