// Buttons drawn headless and pressed through injected touches: the three state images, the
// pressed zoom over 0.05 s with a pressed image and at once without one, the grey disabled
// look, cap insets, the nine-slice switch against ignore-size, loading once, the title's
// size and font size, and a clone that draws the same.
#include <gtest/gtest.h>

#include <string>

#include "RenderTestHelpers.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/ObjectFactory.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "support/TouchInjector.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"

using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::ui::Button;
using gxtest::Pixel;

namespace {

using gxtest::kBlue;
using gxtest::kGreen;
using gxtest::kRed;
// Border colour of the normal button image. Its red middle is matched with kRed, so a sample in
// either colour tells a border from a middle.
const Pixel kDarkRed{128, 0, 0, 255};

using gxtest::uiFixture;

// Each test builds its own harness and touch injector. The injector is initialised from the
// harness, and members are constructed in declaration order, so harness has to stay declared
// before touches.
class UiButtonTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp makes gtest skip the test body, so no test goes on to draw or touch
  // without a surface.
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }

  // A button of the three fixture images centred at (x, y).
  Button* place(float x, float y, bool withPressed = true, bool withDisabled = true) {
    Button* button =
        Button::create(uiFixture("button_normal.png"), withPressed ? uiFixture("button_pressed.png") : "",
                       withDisabled ? uiFixture("button_disabled.png") : "");
    button->setPosition(Vec2(x, y));
    harness.scene()->addChild(button);
    return button;
  }

  Pixel at(int x, int y) const { return harness.pixelAt(x, y); }

  gxtest::SceneHarness harness{320, 240, gxtest::SceneHarness::View::Flat2D};
  gxtest::TouchInjector touches{harness};
};

}  // namespace

TEST_F(UiButtonTest, ShowsTheImageOfEachState) {
  Button* button = place(100, 100);
  EXPECT_EQ(button->getContentSize().width, 30.0f) << "the normal image sizes the button";
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("normal", at(100, 100), kRed, 2));
  // The 30-point image centred at 100 spans x 85 to 115, so x = 88 lies 3 points in from the left
  // edge, inside the border.
  EXPECT_TRUE(gxtest::pixelNear("normal border", at(88, 100), kDarkRed, 2));
  touches.began(100, 100);
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("pressed", at(100, 100), kGreen, 2));
  touches.ended(100, 100);
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("released", at(100, 100), kRed, 2));
  button->setBright(false);
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("disabled", at(100, 100), kBlue, 2));
  // The virtual renderer follows the state: once the button is not bright, it is the disabled
  // image's renderer.
  EXPECT_EQ(button->getVirtualRenderer(), button->getRendererDisabled());
}

TEST_F(UiButtonTest, WithAPressedImageAndThePressedActionTheImageZoomsOverAShortAction) {
  Button* button = place(100, 100);
  button->setPressedActionEnabled(true);
  harness.drawFrame();
  touches.began(100, 100);
  // Read before another frame is drawn. The touch only starts the action, so the scale is still
  // 1.0 here, and drawing frames is what moves it on.
  EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.0f) << "the zoom runs as an action";
  for (int frame = 0; frame < 5; ++frame) harness.drawFrame();  // past 0.05 s
  EXPECT_NEAR(button->getRendererClicked()->getScaleX(), 1.1f, 1e-4);
  // The title zooms by the same factor as the image, even though this button was given no title
  // text.
  EXPECT_NEAR(button->getTitleRenderer()->getScaleY(), 1.1f, 1e-4);
  // 30 points at 1.1: 33 green pixels across the middle row.
  const int green =
      harness.countPixels(0, 100, 320, 101, [](const Pixel& p) { return p.g > 120 && p.r < 40; });
  // The range covers the single row y = 100 over the full width. The loose thresholds let darker
  // greens count as well as pure green, because the expected total is the image's whole width and
  // not just its middle.
  EXPECT_EQ(green, 33);
  touches.ended(100, 100);
  // No frame is drawn between the release and this check, so the reset cannot be an action like
  // the zoom in.
  EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.0f) << "back to its fitting scale at once";
  EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
}

TEST_F(UiButtonTest, WithoutAPressedImageTheNormalImageAndTitleZoomAtOnce) {
  // Both values of the pressed-action flag must give the same result: with no pressed image there
  // is no animated path to choose.
  for (bool pressedAction : {false, true}) {
    Button* button = place(100, 100, /*withPressed=*/false);
    button->setTitleText("ok");
    button->setPressedActionEnabled(pressedAction);
    harness.drawFrame();
    touches.began(100, 100);
    // Checked straight after the touch with no frame in between, which proves that the scale is
    // set while the touch is handled.
    EXPECT_NEAR(button->getRendererNormal()->getScaleX(), 1.1f, 1e-5) << pressedAction;
    EXPECT_NEAR(button->getTitleRenderer()->getScaleX(), 1.1f, 1e-5) << pressedAction;
    harness.drawFrame();
    EXPECT_TRUE(gxtest::pixelNear("zoomed normal image", at(100, 100), kRed, 2));
    touches.ended(100, 100);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.0f);
    // Takes this round's button away so that the next one, placed at the same point, is the one
    // that is drawn and touched.
    button->removeFromParent();
  }
}

TEST_F(UiButtonTest, ADisabledButtonWithoutADisabledImageGreysItsNormalImage) {
  Button* button = place(100, 100, true, /*withDisabled=*/false);
  button->setBright(false);
  harness.drawFrame();
  // Luminance of pure red: 0.2126 × 255.
  EXPECT_TRUE(gxtest::pixelNear("grey", at(100, 100), Pixel{54, 54, 54, 255}, 2));
  // The grey look is put on the normal image's own renderer, which therefore stays visible. That
  // is also why setBright(true) has to take the grey off again, as the next check shows.
  EXPECT_TRUE(button->getRendererNormal()->isVisible());
  button->setBright(true);
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("normal again", at(100, 100), kRed, 2));
}

TEST_F(UiButtonTest, CapInsetsWiderThanTheImageCollapseOnThatAxis) {
  Button* button = place(100, 100);
  // The image is 30 × 30. A width of 40 does not fit, so x and width both become 0, while the
  // height of 10 fits and y keeps 5 and 10. The axes are judged separately.
  button->setCapInsetsNormalRenderer(Rect(5, 5, 40, 10));
  const Rect& insets = button->getCapInsetsNormalRenderer();
  EXPECT_EQ(insets.origin.x, 0.0f);
  EXPECT_EQ(insets.size.width, 0.0f);
  EXPECT_EQ(insets.origin.y, 5.0f);
  EXPECT_EQ(insets.size.height, 10.0f);
}

TEST_F(UiButtonTest, NineSliceForcesIgnoreSizeOffAndRestoresItWhenSwitchedOff) {
  Button* button = place(100, 100);
  ASSERT_TRUE(button->isIgnoreContentAdaptWithSize());
  // On the 30 × 30 image, insets of 10, 10, 10, 10 leave a 10-point border on each side of a 10 ×
  // 10 middle.
  button->setCapInsets(Rect(10, 10, 10, 10));
  button->setScale9Enabled(true);
  EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
  button->ignoreContentAdaptWithSize(true);
  EXPECT_FALSE(button->isIgnoreContentAdaptWithSize()) << "refused while nine-sliced";
  // The explicit size holds only because ignore-size is off. Centred at (100, 100), the button now
  // spans x 55 to 145 and y 70 to 130.
  button->setContentSize(Size(90, 60));
  harness.drawFrame();
  // Stretched with fixed borders: 10-point borders around a red middle, 90 × 60.
  EXPECT_TRUE(gxtest::pixelNear("left border", at(60, 100), kDarkRed, 2));
  // This sample tells nine-slicing from plain scaling. The fixed border ends at x = 65, so 70 is
  // red; scaled three times, the border would reach x = 85 and 70 would be dark red.
  EXPECT_TRUE(gxtest::pixelNear("middle", at(70, 100), kRed, 2));
  EXPECT_TRUE(gxtest::pixelNear("right border", at(140, 100), kDarkRed, 2));
  EXPECT_TRUE(gxtest::pixelNear("top border", at(100, 125), kDarkRed, 2));
  button->setScale9Enabled(false);
  EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
  // With ignore-size back on, the 90 × 60 set above gives way to the image's own width.
  EXPECT_EQ(button->getContentSize().width, 30.0f);
}

TEST_F(UiButtonTest, LoadingOneNameAndTypeAgainLoadsNothing) {
  Button* button = place(100, 100);
  auto* cache = gx::Director::getInstance()->getTextureCache();
  // The cache is asked by full path, so the fixture name is resolved first.
  const std::string key = gx::FileUtils::getInstance()->fullPathForFilename(uiFixture("button_normal.png"));
  // Proves that the key is right. With a wrong key, the null check after the reload would pass
  // without testing anything.
  ASSERT_NE(cache->getTextureForKey(key), nullptr);
  // Empties the cache so that any real load shows up as the key coming back.
  cache->removeAllTextures();
  button->loadTextureNormal(uiFixture("button_normal.png"));
  EXPECT_EQ(cache->getTextureForKey(key), nullptr) << "the same name and type reloaded";
  // Loading another image in between changes the name the button compares with, so the next call
  // counts as new and fills the cache again.
  button->loadTextureNormal(uiFixture("button_pressed.png"));
  button->loadTextureNormal(uiFixture("button_normal.png"));
  EXPECT_NE(cache->getTextureForKey(key), nullptr) << "another name loads";
}

TEST_F(UiButtonTest, ATitleOnlyButtonTakesTheTitlesSize) {
  Button* button = Button::create();
  button->setTitleText("Title");
  const Size title = button->getTitleRenderer()->getContentSize();
  // Rules out an empty title, for which the equalities below would hold as 0 = 0. The button is in
  // no scene and no frame is drawn, so its size must be right as soon as the text is set.
  ASSERT_GT(title.width, 0.0f);
  EXPECT_EQ(button->getContentSize().width, title.width);
  EXPECT_EQ(button->getContentSize().height, title.height);
  EXPECT_EQ(button->getVirtualRendererSize().width, title.width);
}

TEST_F(UiButtonTest, TheTitleFontSizeIsKeptWhole) {
  Button* button = Button::create();
  button->setTitleText("x");
  button->setTitleFontSize(13.7f);
  // The two getters differ: the button keeps 13.7 cut down to 13, while the system-font label is
  // given the full 13.7. The later switch to TrueType uses the button's 13.
  EXPECT_FLOAT_EQ(button->getTitleFontSize(), 13.0f);
  EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), 13.7f);
  // A font name that is a file switches the title to that TrueType font at the stored size.
  button->setTitleFontName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // Depends on the DejaVu font being installed at that path on the machine running the test.
  EXPECT_EQ(button->getTitleRenderer()->getFontKind(), gx::Label::FontKind::TTF);
  EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 13);
  // A name that is not a file switches the title back from TrueType to a system font.
  button->setTitleFontName("Arial");
  EXPECT_EQ(button->getTitleRenderer()->getFontKind(), gx::Label::FontKind::SYSTEM_FONT);
  EXPECT_EQ(button->getTitleFontName(), "Arial");
}

TEST_F(UiButtonTest, ACloneDrawsTheSame) {
  Button* button = place(60, 100);
  button->setScale9Enabled(true);
  button->setCapInsets(Rect(10, 10, 10, 10));
  button->setContentSize(Size(90, 60));
  button->setTitleText("copy");
  button->setTitleColor(gx::Color3B(1, 2, 3));
  button->setZoomScale(0.3f);
  button->setPressedActionEnabled(true);
  auto* copy = static_cast<Button*>(button->clone());
  ASSERT_NE(copy, nullptr);
  // The original spans x 15 to 105 and the copy 155 to 245, so neither covers the other and a
  // touch at x = 200 reaches the copy alone.
  copy->setPosition(Vec2(200, 100));
  harness.scene()->addChild(copy);
  EXPECT_EQ(copy->getDescription(), "Button");
  EXPECT_TRUE(copy->isScale9Enabled());
  EXPECT_EQ(copy->getTitleText(), "copy");
  EXPECT_EQ(copy->getTitleColor(), gx::Color3B(1, 2, 3));
  EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
  EXPECT_EQ(copy->getCapInsetsNormalRenderer().size.width, 10.0f);
  harness.drawFrame();
  // Samples at 40 fall in the 10-point borders of the 90-point width and those at 30 in the
  // stretched middle. Tolerance 0 asks for identical pixels 140 columns apart.
  for (int dx : {-40, -30, 0, 30, 40}) {
    EXPECT_TRUE(gxtest::pixelNear("clone", at(200 + dx, 110), at(60 + dx, 110), 0)) << dx;
  }
  touches.began(200, 100);
  for (int frame = 0; frame < 5; ++frame) harness.drawFrame();
  // The zoom scale is added to 1, so 0.3 gives 1.3.
  EXPECT_NEAR(copy->getTitleRenderer()->getScaleX(), 1.3f, 1e-4) << "the pressed action and zoom came along";
  touches.ended(200, 100);
}

TEST(UiWidgetFactoryTest, EveryWidgetIsMadeByItsClassName) {
  struct Case {
    const char* name;
    const char* description;
  };
  // Name and description are listed separately because they can differ: the widget created as Text
  // describes itself as Label.
  const Case cases[] = {{"Button", "Button"},         {"CheckBox", "CheckBox"},
                        {"ImageView", "ImageView"},   {"Text", "Label"},
                        {"TextAtlas", "TextAtlas"},   {"TextBMFont", "TextBMFont"},
                        {"LoadingBar", "LoadingBar"}, {"Slider", "Slider"}};
  for (const Case& c : cases) {
    // The cast gives null both for an unknown name and for an object that is not a widget, so one
    // assertion covers both.
    auto* widget = dynamic_cast<gx::ui::Widget*>(gx::ObjectFactory::getInstance()->createObject(c.name));
    ASSERT_NE(widget, nullptr) << c.name;
    EXPECT_EQ(widget->getDescription(), c.description);
  }
  // No frame is drawn here, so the autorelease pool is emptied by hand. Widgets made in the loop
  // must not be used after this.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
