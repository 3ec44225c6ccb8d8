// Check boxes toggled by injected taps (the event after the widget's own ended and click
// callbacks, nothing from setSelected), their pressed and disabled looks; image views fitted
// to their size, nine-slice refusals and texture rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestHelpers.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/ObjectFactory.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "support/TouchInjector.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"
#include "ui/Widget.h"

using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::ui::CheckBox;
using gx::ui::ImageView;
using gx::ui::Widget;
using gxtest::Pixel;

namespace {

using gxtest::uiFixture;

// Adds to the harness and injector a log that the listeners write to, so a test can compare the
// order of callbacks as a list of strings. The injector is built from the harness, which must stay
// declared first.
class UiCheckBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }

  // The background and the cross are fixed; the other three images are optional. An empty name is
  // handed on as it is instead of being turned into a fixture path, and leaves the box without
  // that image.
  CheckBox* place(const std::string& selected, const std::string& disabledBackground,
                  const std::string& disabledCross) {
    CheckBox* box = CheckBox::create(
        uiFixture("checkbox_background.png"), selected.empty() ? "" : uiFixture(selected),
        uiFixture("checkbox_cross.png"), disabledBackground.empty() ? "" : uiFixture(disabledBackground),
        disabledCross.empty() ? "" : uiFixture(disabledCross));
    box->setPosition(Vec2(100, 100));
    harness.scene()->addChild(box);
    return box;
  }

  gxtest::SceneHarness harness{320, 240, gxtest::SceneHarness::View::Flat2D};
  gxtest::TouchInjector touches{harness};
  std::vector<std::string> log;
};

}  // namespace

TEST_F(UiCheckBoxTest, ACompletedTapTogglesAfterTheWidgetsOwnCallbacks) {
  CheckBox* box = place("", "", "");
  EXPECT_FALSE(box->isSelected());
  EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
  // The four listeners write to one log, each with its own prefix, so the order between the
  // different kinds of callback can be checked and not just that each one ran.
  box->addTouchEventListener([this](gx::Ref*, Widget::TouchEventType type) {
    log.push_back("touch " + std::to_string(static_cast<int>(type)));
  });
  box->addClickEventListener([this](gx::Ref*) { log.push_back("click"); });
  box->addEventListener([this](gx::Ref*, CheckBox::EventType type) {
    log.push_back("event " + std::to_string(static_cast<int>(type)));
  });
  box->addCCSEventListener([this](gx::Ref*, int type) { log.push_back("editor " + std::to_string(type)); });
  harness.drawFrame();
  touches.tap(100, 100);
  // A tap is a press and a release with no move, hence touch 0 and touch 2 without a 1. The
  // toggle's own events come after the click, and value 0 stands for becoming selected.
  EXPECT_EQ(log, (std::vector<std::string>{"touch 0", "touch 2", "click", "event 0", "editor 0"}));
  EXPECT_TRUE(box->isSelected());
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("cross", harness.pixelAt(100, 100), Pixel{0, 0, 0, 255}, 2));
  // The point 7 left of and 7 below the centre is on the box but off the cross, so it shows the
  // background even while the box is selected.
  EXPECT_TRUE(gxtest::pixelNear("box", harness.pixelAt(93, 93), Pixel{200, 200, 200, 255}, 2));
  log.clear();
  touches.tap(100, 100);
  // The second tap deselects, which is reported as 1.
  EXPECT_EQ(log.back(), "editor 1");
  EXPECT_FALSE(box->isSelected());
  log.clear();
  // The box is unselected at this point, so both calls really change the state. The pair also
  // leaves it unselected for the drag below.
  box->setSelected(true);
  box->setSelected(false);
  EXPECT_TRUE(log.empty()) << "setSelected sends nothing";
  touches.began(100, 100);
  // The touch starts on the box but is released away from it, so it is not a completed tap and the
  // selection must stay as it was.
  touches.moved(200, 200);
  touches.ended(200, 200);
  EXPECT_FALSE(box->isSelected()) << "a touch that moved out does not toggle";
}

TEST_F(UiCheckBoxTest, PressingSwapsToTheSelectedBackgroundOrZooms) {
  CheckBox* swapping = place("checkbox_background_selected.png", "", "");
  harness.drawFrame();
  touches.began(100, 100);
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("selected background", harness.pixelAt(93, 93), Pixel{255, 255, 0, 255}, 2));
  // With a selected background image the press swaps images and does not zoom, so the scale stays
  // at 1.0.
  EXPECT_FLOAT_EQ(swapping->getRendererBackground()->getScaleX(), 1.0f);
  touches.ended(100, 100);
  // The second box goes to the same point, so the first has to leave the scene before it is drawn
  // and touched.
  swapping->removeFromParent();

  CheckBox* zooming = place("", "", "");
  harness.drawFrame();
  touches.began(100, 100);
  // Without that image, the press zooms the background and the cross at once, before another
  // frame. The cross is scaled although it is hidden while the box is unselected.
  EXPECT_NEAR(zooming->getRendererBackground()->getScaleX(), 1.1f, 1e-6);
  EXPECT_NEAR(zooming->getRendererFrontCross()->getScaleY(), 1.1f, 1e-6);
  touches.ended(100, 100);
  EXPECT_FLOAT_EQ(zooming->getRendererBackground()->getScaleX(), 1.0f);
}

TEST_F(UiCheckBoxTest, DisabledWithBothDisabledImagesOrGreyWithOne) {
  struct Case {
    const char* background;
    const char* cross;
    Pixel boxColour;
  };
  // The disabled images are used as a pair. With just one of them the box keeps its normal
  // background, 200 in each channel, and is greyed; the lone disabled background, which would show
  // as 90, is not drawn.
  const Case cases[] = {
      {"checkbox_background_disabled.png", "checkbox_cross_disabled.png", Pixel{90, 90, 90, 255}},
      {"checkbox_background_disabled.png", "", Pixel{200, 200, 200, 255}},  // grey of light grey
      {"", "checkbox_cross_disabled.png", Pixel{200, 200, 200, 255}},
  };
  for (const Case& c : cases) {
    CheckBox* box = place("", c.background, c.cross);
    // Selected, so that the cross is on show and the checks below can see which of its two
    // renderers is visible.
    box->setSelected(true);
    box->setBright(false);
    harness.drawFrame();
    EXPECT_TRUE(gxtest::pixelNear("disabled box", harness.pixelAt(93, 93), c.boxColour, 2))
        << c.background << c.cross;
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
    // The cross moves to its disabled renderer in all three cases, including the one that has no
    // disabled cross image.
    EXPECT_TRUE(box->getRendererFrontCrossDisabled()->isVisible());
    // Greying a neutral colour leaves it unchanged: the luminance of (200, 200, 200) is 200. The
    // pixel therefore cannot prove the grey look, and the shader state is compared instead.
    const bool grey = box->getRendererBackground()->getGLProgramState() == Widget::sharedGrayGLProgramState();
    EXPECT_EQ(grey, std::string(c.cross).empty() || std::string(c.background).empty())
        << c.background << c.cross;
    // Clears the spot for the next case, which is sampled at the same point.
    box->removeFromParent();
  }
}

TEST_F(UiCheckBoxTest, ACloneCarriesTheCallbacksAndTheFactoryKnowsTheName) {
  CheckBox* box = place("checkbox_background_selected.png", "", "");
  box->addEventListener([this](gx::Ref*, CheckBox::EventType) { log.push_back("event"); });
  auto* copy = static_cast<CheckBox*>(box->clone());
  copy->setPosition(Vec2(200, 100));
  harness.scene()->addChild(copy);
  harness.drawFrame();
  touches.tap(200, 100);
  // Just the copy is tapped, so a single entry shows that the listener set on the original was
  // carried over and ran once.
  EXPECT_EQ(log, std::vector<std::string>{"event"});
  EXPECT_TRUE(copy->isSelected());
  gx::Ref* made = gx::ObjectFactory::getInstance()->createObject("CheckBox");
  // The cast is asserted before the static_cast below relies on the object being a CheckBox.
  ASSERT_NE(dynamic_cast<CheckBox*>(made), nullptr);
  EXPECT_EQ(static_cast<CheckBox*>(made)->getDescription(), "CheckBox");
}

namespace {

// Image views are only drawn and measured here, so this fixture has no touch injector.
class UiImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  gxtest::SceneHarness harness{320, 240, gxtest::SceneHarness::View::Flat2D};
};

}  // namespace

TEST_F(UiImageViewTest, AFiftyByTwentyImageInAHundredSquareIsScaledTwoByFiveAndCentred) {
  ImageView* view = ImageView::create(uiFixture("image_50x20.png"));
  EXPECT_EQ(view->getContentSize(), Size(50, 20)) << "the image sizes a new view";
  // Has to come before the size is set: while ignore-size is on, the view takes its size from the
  // image. Once it is off, the image is stretched to the view, 100 / 50 = 2 across and 100 / 20 =
  // 5 up.
  view->ignoreContentAdaptWithSize(false);
  view->setContentSize(Size(100, 100));
  // With the anchor at the lower left corner, the view covers x and y from 50 up to 150.
  view->setAnchorPoint(Vec2::ZERO);
  view->setPosition(Vec2(50, 50));
  harness.scene()->addChild(view);
  harness.drawFrame();
  EXPECT_FLOAT_EQ(view->getImageRenderer()->getScaleX(), 2.0f);
  EXPECT_FLOAT_EQ(view->getImageRenderer()->getScaleY(), 5.0f);
  // This is the centre of the 100 × 100 view in the view's own coordinates. It only happens to
  // equal the position the view was given in the scene.
  EXPECT_EQ(view->getImageRenderer()->getPosition(), Vec2(50, 50));
  const Pixel orange{255, 128, 0, 255}, purple{128, 0, 255, 255};
  // Counts the pixels that are not black. The background is black, so the total is the area the
  // view covers, and a gap or an overhang would change it.
  EXPECT_EQ(harness.countPixels(0, 0, 320, 240, [](const Pixel& p) { return p.r + p.g + p.b > 0; }),
            100 * 100);
  // Each half covers 50 columns, less the column where the filter blends the two.
  EXPECT_GE(harness.countPixels(0, 0, 320, 240, [&](const Pixel& p) { return p.near(orange, 2); }), 49 * 100);
  EXPECT_GE(harness.countPixels(0, 0, 320, 240, [&](const Pixel& p) { return p.near(purple, 2); }), 49 * 100);
  EXPECT_TRUE(gxtest::pixelNear("left half", harness.pixelAt(50, 50), orange, 2));
  // Column and row 149 are the last ones covered, so this also checks the far corner.
  EXPECT_TRUE(gxtest::pixelNear("right half", harness.pixelAt(149, 149), purple, 2));
}

TEST_F(UiImageViewTest, ATextureRectBeforeALoadChangesNothingAndAfterItKeepsTheSizes) {
  ImageView* view = ImageView::create();
  view->setTextureRect(Rect(0, 0, 5, 5));
  // With no image loaded there is no sprite to take the rectangle, so the call leaves the view
  // empty and its size zero.
  EXPECT_EQ(view->getImageRenderer()->getSprite(), nullptr);
  EXPECT_TRUE(view->getContentSize().equals(Size::ZERO));
  view->loadTexture(uiFixture("image_50x20.png"));
  view->setTextureRect(Rect(0, 0, 25, 20));
  EXPECT_EQ(view->getImageRenderer()->getSprite()->getTextureRect().size.width, 25.0f);
  // The rectangle narrows what the sprite shows to 25 points, but both sizes still report the full
  // 50 × 20 image.
  EXPECT_EQ(view->getVirtualRendererSize(), Size(50, 20));
  EXPECT_EQ(view->getContentSize(), Size(50, 20));
  view->setPosition(Vec2(100, 100));
  harness.scene()->addChild(view);
  harness.drawFrame();
  const Pixel purple{128, 0, 255, 255};
  // The purple half starts at x = 25 of the image, just where the rectangle ends, so no purple may
  // be drawn.
  EXPECT_EQ(harness.countPixels(0, 0, 320, 240, [&](const Pixel& p) { return p.near(purple, 2); }), 0)
      << "only the orange half is shown";
}

TEST_F(UiImageViewTest, NineSliceRefusesIgnoreSizeAndIgnoresTextureRects) {
  ImageView* view = ImageView::create(uiFixture("button_normal.png"));
  // The image is 30 × 30: a width of 50 does not fit and collapses, while the height of 10 is
  // kept.
  view->setCapInsets(Rect(10, 10, 50, 10));
  EXPECT_EQ(view->getCapInsets().size.width, 0.0f) << "wider than the image: collapsed";
  EXPECT_EQ(view->getCapInsets().size.height, 10.0f);
  view->setScale9Enabled(true);
  EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
  view->ignoreContentAdaptWithSize(true);
  EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
  // Held by value, not by reference, so the comparison below is with the rectangle as it was
  // before the call.
  const Rect before = view->getImageRenderer()->getSprite()->getTextureRect();
  view->setTextureRect(Rect(0, 0, 3, 3));
  EXPECT_TRUE(view->getImageRenderer()->getSprite()->getTextureRect().equals(before));
  view->setScale9Enabled(false);
  EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
  // The call that was ignored under nine-slice takes effect now that it is off.
  view->setTextureRect(Rect(0, 0, 3, 3));
  EXPECT_EQ(view->getImageRenderer()->getSprite()->getTextureRect().size.width, 3.0f);
  auto* copy = static_cast<ImageView*>(view->clone());
  EXPECT_EQ(copy->getDescription(), "ImageView");
  // The source shows a 3 × 3 rectangle at this point, yet the clone reports the 30 × 30 of the
  // whole image.
  EXPECT_EQ(copy->getVirtualRendererSize(), Size(30, 30));
}
