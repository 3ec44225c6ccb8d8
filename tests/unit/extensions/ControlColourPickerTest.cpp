// The colour picker with the sheet of tools/make_colour_picker_sheet.py, touches injected
// through the real GL view: setColor without an event, the hue ring's fixed radii, a hue
// picked on the ring, a saturation and brightness picked outside the square, the disc drawn in
// the hue's colour, a grey that leaves no position NaN, and a missing sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "extensions/ControlColourPicker.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "unit/extensions/ValueControlSupport.h"

using gx::Color3B;
using gx::Vec2;
using gx::extension::ControlColourPicker;
using gx::extension::ControlHuePicker;

namespace {

// The panel's origin in the scene; the pickers share the panel's space.
constexpr float kPanelX = 150.0f;
constexpr float kPanelY = 150.0f;
// The ring's centre in that space.
const Vec2 kRingCentre(-10.0f, 0.0f);

class ControlColourPickerTest : public gxtest::ValueControlTest {
 protected:
  void SetUp() override {
    ValueControlTest::SetUp();
    searchPaths = gx::FileUtils::getInstance()->getSearchPaths();
    // The sheet is "extensions/..." below the folder a game would put on its search path.
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("ui"));
  }
  void TearDown() override {
    gx::FileUtils::getInstance()->setSearchPaths(searchPaths);
    ValueControlTest::TearDown();
  }

  ControlColourPicker* picker() { return placed(ControlColourPicker::create(), kPanelX, kPanelY); }
  void touchAt(Vec2 panelPoint) { touches.tap(kPanelX + panelPoint.x, kPanelY + panelPoint.y); }

  std::vector<std::string> searchPaths;
};

bool finite(Vec2 point) { return std::isfinite(point.x) && std::isfinite(point.y); }

}  // namespace

TEST_F(ControlColourPickerTest, SetColorStoresTheColourAndPlacesBothKnobsWithoutAnEvent) {
  ControlColourPicker* control = picker();
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->getContentSize().equals(gx::Size(196, 176)));
  const int before = changes.count;
  control->setColor(Color3B(255, 0, 0));
  EXPECT_EQ(changes.count, before);
  EXPECT_FLOAT_EQ(control->getHuePicker()->getHue(), 0);

  const Vec2 hueKnob = control->getHuePicker()->getSlider()->getPosition();
  EXPECT_NEAR(hueKnob.x, kRingCentre.x - 65, 1e-3) << "hue 0 is left of the ring's centre";
  EXPECT_NEAR(hueKnob.y, 0, 1e-3);

  // The picking square starts at the disc's corner (-70, -60) + 35 and is 60 wide.
  auto* discPicker = control->getcolourPicker();
  EXPECT_TRUE(discPicker->getSlider()->getPosition().equals(Vec2(-35, 35))) << "the square's top-left";
  EXPECT_FLOAT_EQ(discPicker->getSaturation(), 1);
  EXPECT_FLOAT_EQ(discPicker->getBrightness(), 1);
}

TEST_F(ControlColourPickerTest, ATouchOnTheRingRightOfItsCentrePicksHue180) {
  ControlColourPicker* control = picker();
  control->setColor(Color3B(255, 0, 0));
  const int before = changes.count;
  touchAt(kRingCentre + Vec2(70, 0));
  EXPECT_EQ(changes.count, before + 1);
  EXPECT_NEAR(control->getHuePicker()->getHue(), 180, 1e-3);
  EXPECT_EQ(control->getColor(), Color3B(0, 255, 255));
  EXPECT_EQ(control->getcolourPicker()->getBackground()->getColor(), Color3B(0, 255, 255)) << "the disc re-tinted";
}

TEST_F(ControlColourPickerTest, TheRingClaimsOnlyTouchesStrictlyBetweenItsRadii) {
  ControlColourPicker* control = picker();
  ControlHuePicker* hue = control->getHuePicker();
  struct Case {
    Vec2 offset;
    bool claimed;
  };
  const Case cases[] = {
      {Vec2(59, 0), false}, {Vec2(80, 0), false}, {Vec2(0, 80), false},
      {Vec2(70, 0), true},  {Vec2(0, -70), true}, {Vec2(0, 79.5f), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hue->checkSliderPosition(kRingCentre + c.offset), c.claimed) << c.offset.x << ", " << c.offset.y;
  }
  gxtest::ValueChanges hueChanges;
  hueChanges.listenTo(hue);
  touchAt(kRingCentre + Vec2(0, 80));
  EXPECT_EQ(hueChanges.count, 0) << "a touch on the outer edge";
  touchAt(kRingCentre + Vec2(0, -70));
  EXPECT_EQ(hueChanges.count, 1);
  EXPECT_NEAR(hue->getHue(), 90, 1e-3) << "below the centre";
}

TEST_F(ControlColourPickerTest, ATouchOnTheDiscOutsideTheSquareTakesTheNearestSquarePoint) {
  ControlColourPicker* control = picker();
  auto* discPicker = control->getcolourPicker();
  // Left of the square ([-35, 24] x [-25, 35]) and inside the disc of radius 60 about (-10, 0).
  touchAt(Vec2(-60, 10));
  EXPECT_TRUE(discPicker->getSlider()->getPosition().equals(Vec2(-60, 10))) << "the knob rests where touched";
  EXPECT_FLOAT_EQ(discPicker->getSaturation(), 1);
  EXPECT_NEAR(discPicker->getBrightness(), 35.0f / 60, 1e-5);
  // Below and right of it.
  touchAt(Vec2(30, -30));
  EXPECT_NEAR(discPicker->getSaturation(), 1.0f / 60, 1e-5) << "never 0 at the right edge";
  EXPECT_FLOAT_EQ(discPicker->getBrightness(), 0);
}

TEST_F(ControlColourPickerTest, TheDiscShowsTheHuesColour) {
  ControlColourPicker* control = picker();
  control->setColor(Color3B(0, 0, 255));
  harness.drawFrame();
  // Disc point (20, 100) of the disc's own space: left of the overlay's and above the shadow's ramp.
  const gxtest::Pixel blue = harness.pixelAt(static_cast<int>(kPanelX - 50), static_cast<int>(kPanelY + 40));
  EXPECT_TRUE(gxtest::pixelNear("disc", blue, gxtest::Pixel{0, 0, 255, 255}, 3));
  control->setColor(Color3B(0, 255, 0));
  harness.drawFrame();
  const gxtest::Pixel green = harness.pixelAt(static_cast<int>(kPanelX - 50), static_cast<int>(kPanelY + 40));
  EXPECT_TRUE(gxtest::pixelNear("disc", green, gxtest::Pixel{0, 255, 0, 255}, 3));
}

TEST_F(ControlColourPickerTest, AGreyShowsHueZeroAndARedDisc) {
  ControlColourPicker* control = picker();
  control->setColor(Color3B(128, 128, 128));
  ControlHuePicker* hue = control->getHuePicker();
  EXPECT_FLOAT_EQ(hue->getHue(), 0);
  EXPECT_TRUE(finite(hue->getSlider()->getPosition()));
  EXPECT_NEAR(hue->getSlider()->getPosition().x, kRingCentre.x - 65, 1e-3);
  EXPECT_EQ(control->getcolourPicker()->getBackground()->getColor(), Color3B(255, 0, 0));
  EXPECT_TRUE(finite(control->getcolourPicker()->getSlider()->getPosition()));

  // A saturation picked after a grey is of the hue the knob shows.
  touchAt(Vec2(-35, 35));
  EXPECT_EQ(control->getColor(), Color3B(255, 0, 0));
}

TEST_F(ControlColourPickerTest, AMissingSheetFailsTheCreate) {
  gx::FileUtils::getInstance()->setSearchPaths(searchPaths);
  gxtest::LogCapture log;
  EXPECT_EQ(ControlColourPicker::create(), nullptr);
  EXPECT_TRUE(log.contains("ControlColourPicker: cannot load the sprite sheet"));
}

TEST_F(ControlColourPickerTest, DisablingReachesBothPickers) {
  ControlColourPicker* control = picker();
  control->setEnabled(false);
  EXPECT_FALSE(control->getHuePicker()->isEnabled());
  EXPECT_EQ(control->getcolourPicker()->getSlider()->getOpacity(), 128);
  const int before = changes.count;
  touchAt(kRingCentre + Vec2(70, 0));
  EXPECT_EQ(changes.count, before);
}
