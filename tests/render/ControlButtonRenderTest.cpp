// The control button on real pixels: each state shows its own nine-slice background
// (fixtures of distinct colours, tests/data/ui/extensions), a state without one shows
// NORMAL's, and the background covers the preferred size around the centre.
#include <gtest/gtest.h>

#include <string>

#include "RenderTestHelpers.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "extensions/ControlButton.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Scale9Sprite.h"

using gx::Size;
using gx::Vec2;
using gx::extension::Control;
using gx::extension::ControlButton;
using gx::ui::Scale9Sprite;
using gxtest::Pixel;
using State = Control::State;

namespace {

// Takes one control button through a list of steps, draws a frame after each and samples four
// pixels. This function builds a nine-slice sprite from a state's image file, and the colour
// constants tell which background is on screen. The steps share the button, so a step first clears
// what the one before it left behind, and their order matters.
Scale9Sprite* background(const std::string& state) {
  return Scale9Sprite::create(gxtest::dataPath("ui/extensions/button_" + state + ".png"));
}

const Pixel kNormal{200, 40, 40, 255};
const Pixel kHighlighted{40, 200, 40, 255};
const Pixel kDisabled{90, 90, 90, 255};
using gxtest::kBlack;

}  // namespace

TEST(ControlButtonRenderTest, EachStateShowsItsOwnBackground) {
  gxtest::SceneHarness harness(160, 120, gxtest::SceneHarness::View::Flat2D);
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  ControlButton* button = ControlButton::create(gx::Label::createWithSystemFont("", "DejaVu Sans", 12),
                                                background("normal"));
  ASSERT_NE(button, nullptr);
  button->setBackgroundSpriteForState(background("highlighted"), State::HIGHLIGHTED);
  button->setBackgroundSpriteForState(background("disabled"), State::DISABLED);
  // A button that grew when highlighted could reach the pixels just outside its edges, which must
  // stay black.
  button->setZoomOnTouchDown(false);
  // Centred on (80, 60), this covers x 50..110 and y 45..75. So (52, 47) is just inside a corner,
  // while (47, 60) and (80, 77) are just outside.
  button->setPreferredSize(Size(60, 30));
  button->setPosition(Vec2(80, 60));
  harness.scene()->addChild(button);

  struct Step {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; the button
    // comes in as the argument.
    void (*apply)(ControlButton*);
    Pixel centre;
  };
  const Step steps[] = {
      {"normal", [](ControlButton*) {}, kNormal},
      {"highlighted", [](ControlButton* b) { b->setHighlighted(true); }, kHighlighted},
      {"disabled", [](ControlButton* b) {
         b->setHighlighted(false);
         b->setEnabled(false);
       }, kDisabled},
      {"selected falls back to normal", [](ControlButton* b) {
         // Enabled again first, so that the disabled background does not stay in place of
         // NORMAL's.
         b->setEnabled(true);
         b->setSelected(true);
       }, kNormal},
  };
  for (const Step& step : steps) {
    step.apply(button);
    harness.drawFrame();
    EXPECT_TRUE(gxtest::pixelNear(step.what, harness.pixelAt(80, 60), step.centre, 2));
    // The preferred 60 x 30 around the centre, nothing beyond it.
    EXPECT_TRUE(gxtest::pixelNear(step.what, harness.pixelAt(52, 47), step.centre, 2));
    EXPECT_TRUE(gxtest::pixelNear(step.what, harness.pixelAt(47, 60), kBlack, 2));
    EXPECT_TRUE(gxtest::pixelNear(step.what, harness.pixelAt(80, 77), kBlack, 2));
  }
}
