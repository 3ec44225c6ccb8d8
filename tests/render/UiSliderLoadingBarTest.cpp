// Loading bars cropped or stretched to their percentage from either edge, and sliders driven
// by injected touches on their ball: the whole percentage from the touch, an event on every
// move, the track that takes no touch, and a track without length.
#include <gtest/gtest.h>

#include <string>

#include "RenderTestHelpers.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "support/TouchInjector.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"

using gx::Size;
using gx::Vec2;
using gx::ui::LoadingBar;
using gx::ui::Slider;
using gxtest::Pixel;

namespace {

using gxtest::uiFixture;

// The bar image's pixels have blue 128; its red is the image column.
bool barPixel(const Pixel& p) {
  // Red is left out of the test because it changes with the image column. The limits leave room
  // around the blue of 128 and reject colours that contain green.
  return p.b > 100 && p.g < 20;
}

// Draws loading bars into a 320 x 240 scene and reads the pixels back. As a bar's red value names
// the image column it came from, a test can tell how much of the image shows and also which part
// of it, and in which direction.
class UiLoadingBarTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test draws without a
  // surface.
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }

  // A bar with its lower-left corner at (50, 100).
  LoadingBar* place(float percent) {
    LoadingBar* bar = LoadingBar::create(uiFixture("loading_bar.png"), percent);
    // With the anchor at the corner, the position is the bar's lower-left corner and image column
    // n of an unscaled bar lands on screen column 50 + n.
    bar->setAnchorPoint(Vec2::ZERO);
    bar->setPosition(Vec2(50, 100));
    harness.scene()->addChild(bar);
    return bar;
  }

  gxtest::SceneHarness harness{320, 240, gxtest::SceneHarness::View::Flat2D};
};

}  // namespace

TEST_F(UiLoadingBarTest, APlainBarCropsItsImageFromTheLeftOrFlippedFromTheRight) {
  LoadingBar* bar = place(25);
  EXPECT_EQ(bar->getContentSize(), Size(200, 20));
  harness.drawFrame();
  // Counts along a single row through the bar, which covers y 100 to 120. 25 % of 200 columns is
  // 50, on screen columns 50 to 99.
  EXPECT_EQ(harness.countPixels(0, 110, 320, 111, barPixel), 50);
  EXPECT_EQ(harness.pixelAt(50, 110).r, 0);
  EXPECT_EQ(harness.pixelAt(99, 110).r, 49);
  EXPECT_FALSE(barPixel(harness.pixelAt(100, 110)));

  // The bar still covers columns 50 to 249, but the fill now grows from the right end, so it takes
  // columns 200 to 249. Column 249 shows image column 0 and column 200 shows image column 49.
  bar->setDirection(LoadingBar::Direction::RIGHT);
  harness.drawFrame();
  EXPECT_EQ(harness.countPixels(0, 110, 320, 111, barPixel), 50);
  EXPECT_FALSE(barPixel(harness.pixelAt(199, 110)));
  EXPECT_EQ(harness.pixelAt(200, 110).r, 49) << "the image's first 50 columns, flipped";
  EXPECT_EQ(harness.pixelAt(249, 110).r, 0);
}

TEST_F(UiLoadingBarTest, PercentIsClampedAndANewBarIsFull) {
  LoadingBar* bar = LoadingBar::create();
  EXPECT_EQ(bar->getPercent(), 100.0f);
  struct Case {
    float given, stored;
  };
  // One value above the range, one below it, and a fraction that has to be stored without
  // rounding.
  for (const Case& c : {Case{150, 100}, Case{-5, 0}, Case{42.5f, 42.5f}}) {
    bar->setPercent(c.given);
    EXPECT_EQ(bar->getPercent(), c.stored) << c.given;
  }
  // The percentage must be kept even though the named frame cannot be found.
  LoadingBar* frames = LoadingBar::create("no-such-frame", gx::ui::Widget::TextureResType::PLIST, 50);
  EXPECT_EQ(frames->getPercent(), 50.0f);
}

TEST_F(UiLoadingBarTest, AUnifySizedNineSliceBarShowsItsFillForTheCurrentPercent) {
  LoadingBar* bar = place(50);
  bar->setScale9Enabled(true);
  // Leaves a border of one point on each side of the 200 x 20 image, so nearly all of it is the
  // part that stretches.
  bar->setCapInsets(gx::Rect(1, 1, 198, 18));
  bar->setUnifySizeEnabled(true);
  bar->setContentSize(Size(100, 20));
  harness.drawFrame();
  // Here the fill is a nine-slice sprite resized to the percentage of the bar: 50 % of 100 gives
  // 50 x 20.
  EXPECT_EQ(bar->getBarRenderer()->getPreferredSize(), Size(50, 20));
  EXPECT_EQ(harness.countPixels(0, 0, 320, 240, barPixel), 50 * 20);
  // The percentage is not set again, so the resize itself has to update the fill: 50 % of 160 is
  // 80.
  bar->setContentSize(Size(160, 20));
  harness.drawFrame();
  EXPECT_EQ(harness.countPixels(0, 0, 320, 240, barPixel), 80 * 20);
  auto* copy = static_cast<LoadingBar*>(bar->clone());
  EXPECT_EQ(copy->getPercent(), 50.0f);
  EXPECT_TRUE(copy->isScale9Enabled());
  EXPECT_EQ(copy->getDescription(), "LoadingBar");
}

namespace {

// Drives a slider by injected touches and counts its events. The count includes the events of
// whatever slider the test has created with the listener, and it is compared as a running total.
class UiSliderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }

  // A 300 × 10 slider with its lower-left corner at (10, 100).
  Slider* place() {
    Slider* slider = Slider::create(uiFixture("slider_track.png"), uiFixture("slider_ball_normal.png"));
    slider->loadProgressBarTexture(uiFixture("slider_fill.png"));
    // Has to be off for the slider to take the 300 x 10 size set next in place of the size of its
    // track image.
    slider->ignoreContentAdaptWithSize(false);
    slider->setContentSize(Size(300, 10));
    slider->setAnchorPoint(Vec2::ZERO);
    slider->setPosition(Vec2(10, 100));
    slider->addEventListener([this](gx::Ref*, Slider::EventType) { events += 1; });
    harness.scene()->addChild(slider);
    harness.drawFrame();
    return slider;
  }

  gxtest::SceneHarness harness{320, 240, gxtest::SceneHarness::View::Flat2D};
  // Declared after the harness because it is built from it; members are constructed in the order
  // of their declaration.
  gxtest::TouchInjector touches{harness};
  int events = 0;
};

}  // namespace

TEST_F(UiSliderTest, ATouchOnTheBallSetsTheWholePercentAndEveryMoveSendsAnEvent) {
  Slider* slider = place();
  EXPECT_EQ(slider->getPercent(), 0);
  slider->setPercent(50);
  // The position is relative to the slider: 300 * 0.5 = 150 along the track and half of its height
  // of 10. On screen this is (160, 105).
  EXPECT_EQ(slider->getSlidBallRenderer()->getPosition(), Vec2(150, 5));
  harness.drawFrame();
  // The view's conversion of a touch to scene points carries float noise (160 arrives as
  // 159.99998), so the touch lands a quarter point inside the 50 % mark.
  touches.began(160.25f, 105);
  // (160.25 - 10) / 300 is 50.08 %, which is cut to 50.
  EXPECT_EQ(slider->getPercent(), 50);
  // The press sent this event; the call to setPercent before it sent none.
  EXPECT_EQ(events, 1);
  struct Move {
    float x;
    int percent;
  };
  // 299.9 of 300 is 99.97 %, which gives 99, so the fraction is dropped and not rounded. The same
  // move is repeated to show that an unchanged percentage still sends an event, and the last two
  // lie beyond the ends of the track.
  for (const Move& m : {Move{10 + 299.9f, 99}, Move{10 + 299.9f, 99}, Move{400, 100}, Move{-50, 0}}) {
    touches.moved(m.x, 105);
    EXPECT_EQ(slider->getPercent(), m.percent) << m.x;
  }
  EXPECT_EQ(events, 5) << "one per move, changed or not";
  touches.ended(-50, 105);
  EXPECT_EQ(events, 5);
  slider->setPercent(40);
  harness.drawFrame();
  // The fill shows 40 % of 300: 120 green points from the left, the last 10 under the ball.
  EXPECT_EQ(harness.countPixels(0, 105, 320, 106, [](const Pixel& p) { return p.g > 200 && p.r < 50; }), 110);
  // At 40 % the ball is centred on 10 + 120 = 130 and is 20 wide, so column 139 is its last and
  // column 140 shows the bare track.
  EXPECT_TRUE(gxtest::pixelNear("ball", harness.pixelAt(139, 105), Pixel{255, 255, 255, 255}, 2));
  EXPECT_TRUE(gxtest::pixelNear("track", harness.pixelAt(140, 105), Pixel{0, 0, 255, 255}, 2));
}

TEST_F(UiSliderTest, ATouchOnTheTrackAwayFromTheBallDoesNothing) {
  Slider* slider = place();
  // At 0 % the ball is centred on x 10. This press is 200 points along the track, and would set 66
  // % if the track took touches.
  touches.began(210, 105);
  touches.moved(250, 105);
  touches.ended(250, 105);
  EXPECT_EQ(slider->getPercent(), 0);
  EXPECT_EQ(events, 0);
}

TEST_F(UiSliderTest, ATrackWithoutLengthGivesZeroAndAMissingFillDrawsNothingUntilLoaded) {
  // No track: the ball still takes the touch, on a bar of length 0.
  Slider* slider = Slider::create();
  slider->loadSlidBallTextureNormal(uiFixture("slider_ball_normal.png"));
  slider->setPosition(Vec2(100, 100));
  slider->addEventListener([this](gx::Ref*, Slider::EventType) { events += 1; });
  harness.scene()->addChild(slider);
  harness.drawFrame();
  touches.began(100, 100);
  // The length is the divisor when a touch is turned into a percentage, so a length of 0 must
  // yield 0. The event is sent all the same.
  EXPECT_EQ(slider->getPercent(), 0);
  EXPECT_EQ(events, 1);
  touches.moved(120, 100);
  EXPECT_EQ(slider->getPercent(), 0);
  touches.ended(120, 100);

  Slider* unfilled = Slider::create(uiFixture("slider_track.png"), uiFixture("slider_ball_normal.png"));
  harness.scene()->addChild(unfilled);
  harness.drawFrame();
  // A slider without a fill image has its fill scaled to nothing; loading one later has to undo
  // that.
  EXPECT_EQ(unfilled->getProgressBarRenderer()->getScaleX(), 0.0f);
  unfilled->loadProgressBarTexture(uiFixture("slider_fill.png"));
  harness.drawFrame();
  EXPECT_EQ(unfilled->getProgressBarRenderer()->getScaleX(), 1.0f);
  EXPECT_EQ(unfilled->getProgressBarRenderer()->getScaleY(), 1.0f);
}

TEST_F(UiSliderTest, TheBallShowsItsPressedAndDisabledLooks) {
  Slider* slider = place();
  slider->loadSlidBallTexturePressed(uiFixture("slider_ball_pressed.png"));
  harness.drawFrame();
  touches.began(10, 105);
  harness.drawFrame();
  // y 112 is above the 10 point high track, which ends at 110, so the colour read there comes from
  // the ball.
  EXPECT_TRUE(gxtest::pixelNear("pressed ball", harness.pixelAt(10, 112), Pixel{255, 255, 0, 255}, 2));
  touches.ended(10, 105);
  // No disabled image was loaded, so the normal ball is drawn through the grey shader. White stays
  // white in grey, so the pixel shows that the pressed image is gone, and the program state check
  // below is what proves the shader.
  slider->setBright(false);
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("greyed ball", harness.pixelAt(10, 112), Pixel{255, 255, 255, 255}, 2));
  EXPECT_EQ(slider->getSlidBallNormalRenderer()->getGLProgramState(),
            gx::ui::Widget::sharedGrayGLProgramState());
  auto* copy = static_cast<Slider*>(slider->clone());
  EXPECT_EQ(copy->getDescription(), "Slider");
  EXPECT_EQ(copy->getPercent(), slider->getPercent());
}

TEST_F(UiSliderTest, SheetFramesLoadTheTrackAndTheBallWithTextureTypeOne) {
  // The frames have to be in the cache before the slider is created, since it looks them up by
  // name.
  gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(uiFixture("sheet.plist"));
  Slider* slider = Slider::create("nine_plain.png", "trimmed.png", gx::ui::Widget::TextureResType::PLIST);
  EXPECT_EQ(slider->getContentSize(), Size(30, 30)) << "the track frame sizes the slider";
  EXPECT_EQ(slider->getSlidBallNormalRenderer()->getContentSize(), Size(100, 100))
      << "the untrimmed ball frame";
  Slider* missing = Slider::create("no-such-frame", "no-such-frame", gx::ui::Widget::TextureResType::PLIST);
  ASSERT_NE(missing, nullptr) << "a missing frame leaves a usable slider";
  EXPECT_TRUE(missing->getContentSize().equals(Size::ZERO));
}
