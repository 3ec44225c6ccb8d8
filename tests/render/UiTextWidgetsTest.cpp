// The text widgets: Text's description and factory name, its switch to a TrueType file that
// keeps the size, glow refused for a system font, the grow-while-pressed look; a bitmap-font
// text set before its font; character-map texts with a signed start character that draw no
// cell outside their map.
#include <gtest/gtest.h>

#include <string>

#include "2d/FontAtlas.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/ObjectFactory.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "support/TouchInjector.h"
#include "ui/Text.h"

using gx::Size;
using gx::Vec2;
using gx::ui::Text;
using gx::ui::TextAtlas;
using gx::ui::TextBMFont;
using gxtest::Pixel;

namespace {

// Tests that pass this path need the font installed there, since a name that leads to a file is
// what makes Text use TrueType.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class UiTextTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test touches a scene that has
  // no surface.
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  gxtest::SceneHarness harness{320, 240, gxtest::SceneHarness::View::Flat2D};
  // Built from harness, so it must stay declared after it: members are constructed in the order of
  // declaration.
  gxtest::TouchInjector touches{harness};
};

}  // namespace

TEST_F(UiTextTest, DescribesItselfAsALabelAndIsMadeAsText) {
  Text* text = Text::create("hello", "Arial", 20);
  EXPECT_EQ(text->getDescription(), "Label");
  EXPECT_EQ(text->getString(), "hello");
  // The widget takes its size from the inner label, so the two must agree as long as no text area
  // is set.
  EXPECT_EQ(text->getContentSize(), text->getLabelRenderer()->getContentSize());
  gx::Ref* made = gx::ObjectFactory::getInstance()->createObject("Text");
  // The factory key is "Text" although getDescription() answers "Label"; the two strings are
  // independent and must not be unified.
  ASSERT_NE(dynamic_cast<Text*>(made), nullptr);
  EXPECT_NE(dynamic_cast<TextAtlas*>(gx::ObjectFactory::getInstance()->createObject("TextAtlas")), nullptr);
  EXPECT_NE(dynamic_cast<TextBMFont*>(gx::ObjectFactory::getInstance()->createObject("TextBMFont")), nullptr);
}

TEST_F(UiTextTest, AFontNameThatIsAFileSwitchesToTrueTypeAndKeepsTheSize) {
  Text* text = Text::create("hello", "Arial", 20);
  EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
  // The same call is made again after the font switch below, so the font kind alone decides
  // whether the glow takes effect.
  text->enableGlow(gx::Color4B(255, 0, 0, 255));
  EXPECT_EQ(text->getLabelRenderer()->getTextEffect(), gx::TextEffect::NORMAL) << "glow is for TrueType only";
  text->setFontName(kDejaVu);
  EXPECT_EQ(text->getType(), Text::Type::TTF);
  // The size 20 was given while the text still used a system font, and setFontName() has to carry
  // it over.
  EXPECT_EQ(text->getLabelRenderer()->getTTFConfig().fontSize, 20);
  EXPECT_EQ(text->getFontName(), kDejaVu);
  text->enableGlow(gx::Color4B(255, 0, 0, 255));
  EXPECT_EQ(text->getLabelRenderer()->getTextEffect(), gx::TextEffect::GLOW);
  text->setFontName("Arial");
  EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
  // Asks the label as well as the widget, because getType() alone would not show that the renderer
  // was switched back too.
  EXPECT_EQ(text->getLabelRenderer()->getFontKind(), gx::Label::FontKind::SYSTEM_FONT);
}

TEST_F(UiTextTest, GrowsWhilePressedWhenAsked) {
  Text* text = Text::create("press me", kDejaVu, 30);
  // The touches below use this same point, so they land on the text.
  text->setPosition(Vec2(160, 120));
  text->setTouchEnabled(true);
  text->setTouchScaleChangeEnabled(true);
  harness.scene()->addChild(text);
  harness.drawFrame();
  touches.began(160, 120);
  // The growth is applied to the inner label, so the widget's own scale is not what to look at.
  EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), 1.5f);
  EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleY(), 1.5f);
  touches.ended(160, 120);
  EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), 1.0f);
  // Touch stays enabled, so the second press still reaches the widget and only the growing is off.
  text->setTouchScaleChangeEnabled(false);
  touches.began(160, 120);
  EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), 1.0f);
  touches.ended(160, 120);
}

TEST_F(UiTextTest, ATextAreaScalesTheLabelToTheWidgetAndTheAutoSizeIgnoresIt) {
  Text* text = Text::create("wide text", kDejaVu, 20);
  // Taken before the text area is set; getAutoRenderSize() must still give this value once the
  // widget is 200 x 60.
  const Size natural = text->getContentSize();
  // Must be off for the widget to keep the given area instead of the text's own size.
  text->ignoreContentAdaptWithSize(false);
  text->setTextAreaSize(Size(200, 60));
  EXPECT_EQ(text->getContentSize(), Size(200, 60));
  harness.scene()->addChild(text);
  harness.drawFrame();
  EXPECT_EQ(text->getAutoRenderSize(), natural);
  auto* copy = static_cast<Text*>(text->clone());
  EXPECT_EQ(copy->getString(), "wide text");
  EXPECT_EQ(copy->getType(), Text::Type::TTF);
  EXPECT_EQ(copy->getContentSize(), Size(200, 60));
}

TEST_F(UiTextTest, ABitmapFontTextSetBeforeItsFontKeepsItsSizeUntilTheFontComes) {
  TextBMFont* text = TextBMFont::create();
  text->setString("AB");
  EXPECT_EQ(text->getString(), "AB");
  // Without a font there are no letters to measure, yet the string is kept for when the font
  // arrives.
  EXPECT_TRUE(text->getContentSize().equals(Size::ZERO));
  text->setFntFile(gxtest::dataPath("text/mono.fnt"));
  EXPECT_EQ(text->getContentSize(), Size(20, 20)) << "two 10-point letters, one 20-point line";
  auto* copy = static_cast<TextBMFont*>(text->clone());
  EXPECT_EQ(copy->getString(), "AB");
  EXPECT_EQ(copy->getContentSize(), Size(20, 20));
}

TEST_F(UiTextTest, ACharacterMapTextReadsItsStartCharacterAsASignedByte) {
  const std::string map = gxtest::dataPath("text/maps/digits.png");
  // Cells are 16 x 24 and the first holds '0', code 48. '@' is code 64, so it is cell 64 - 48 =
  // 16.
  TextAtlas* digits = TextAtlas::create("@", map, 16, 24, "0");
  digits->setPosition(Vec2(100, 100));
  harness.scene()->addChild(digits);
  gx::FontLetterDefinition letter;
  ASSERT_NE(digits->getLabelRenderer()->getFontAtlas(), nullptr);
  ASSERT_TRUE(digits->getLabelRenderer()->getFontAtlas()->getLetterDefinitionForChar(u'0', letter))
      << "the first cell holds code 48";
  EXPECT_EQ(letter.atlasX, 0.0f);
  EXPECT_EQ(digits->getContentSize(), Size(16, 24));
  // Nothing else in the scene is lit, so the count must be exactly one cell, 16 * 24 = 384 pixels.
  harness.drawFrame();
  // The '@' cell is solid.
  EXPECT_EQ(harness.countPixels(0, 0, 320, 240, [](const Pixel& p) { return p.r > 128; }), 16 * 24);

  // 0xF0 is -16: the cells hold codes -16 .., which no character has; '@' falls outside.
  TextAtlas* shifted = TextAtlas::create("@0", map, 16, 24, "\xF0");
  shifted->setPosition(Vec2(200, 100));
  harness.scene()->addChild(shifted);
  // Leaves the shifted text alone in the scene, so a lit pixel in the next frame could come only
  // from it.
  digits->removeFromParent();
  gx::FontAtlas* atlas = shifted->getLabelRenderer()->getFontAtlas();
  ASSERT_NE(atlas, nullptr);
  // 0xFFF0 is -16 stored in 16 bits, the form a negative start code would take if it were
  // registered as a letter.
  EXPECT_FALSE(atlas->getLetterDefinitionForChar(char16_t(0xFFF0), letter)) << "a negative code is no code";
  EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'@', letter));
  harness.drawFrame();
  // Counts a pixel with any light at all, stricter than the red threshold above, since nothing may
  // be drawn.
  EXPECT_EQ(harness.countPixels(0, 0, 320, 240, [](const Pixel& p) { return p.r + p.g + p.b > 0; }), 0);
  // Cell 16 (the third row's first) holds code 0.
  ASSERT_TRUE(atlas->getLetterDefinitionForChar(char16_t(0), letter));
  // Code 0 is 16 cells after -16. With eight cells to a row that is column 0 of the third row,
  // whose top is 2 * 24 = 48.
  EXPECT_EQ(letter.atlasX, 0.0f);
  EXPECT_EQ(letter.atlasY, 48.0f);
}
