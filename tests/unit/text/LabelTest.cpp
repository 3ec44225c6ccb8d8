// Label: choosing and switching fonts, the shader each font and effect selects, the lazy
// system-font sprite, failed setters, and the purge and reset events of TrueType atlases.
#include <gtest/gtest.h>

#include <string>

#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "support/SceneHarness.h"
#include "unit/text/TextFixtures.h"

using gx::FontAtlas;
using gx::GlyphCollection;
using gx::Label;
using gx::TextEffect;
using gx::TTFConfig;

namespace {

// Takes a Label through its kinds of font and its effects and checks what each change leaves
// behind: the program, the atlas, the node's scale, the sprites and the settings. Some changes act
// at once, such as an outline or a failed font setter, while others wait for the label's next
// update. Tests of the second sort add the label to the scene and draw a frame before they look.
// TrueType labels of equal configuration share one atlas, which the purge and reset events take
// away and replace.
class LabelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  bool uses(Label* label, const char* program) {
    // Compares pointers, so it holds only if the label draws with the very program the cache
    // returns for that name.
    return label->getGLProgram() == gx::GLProgramCache::getInstance()->getGLProgram(program);
  }
  Label* ttf(const std::string& text, int size = 20) {
    return Label::createWithTTF(TTFConfig(textfix::kDejaVuSans, size), text);
  }
  gxtest::SceneHarness engine_{32, 32, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(LabelTest, EachFontKindAndEffectDrawsWithItsProgram) {
  Label* plain = ttf("a");
  Label* bitmap = Label::createWithBMFont(textfix::monoFnt(), "a");
  // The configuration asks for a distance field (true) and an outline of 1 together, to show which
  // of them wins.
  Label* outlined = Label::createWithTTF(
      TTFConfig(textfix::kDejaVuSans, 20, GlyphCollection::DYNAMIC, nullptr, true, 1), "a");
  ASSERT_TRUE(plain && bitmap && outlined);
  EXPECT_TRUE(uses(plain, gx::GLProgram::SHADER_NAME_LABEL_NORMAL));
  EXPECT_TRUE(uses(bitmap, gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
  // An outline switches the distance field off.
  EXPECT_TRUE(uses(outlined, gx::GLProgram::SHADER_NAME_LABEL_OUTLINE));
  EXPECT_FALSE(outlined->getTTFConfig().distanceFieldEnabled);
  EXPECT_EQ(outlined->getTextEffect(), TextEffect::OUTLINE);

  // A program without the text colour leaves its location at -1, which GL ignores.
  EXPECT_EQ(bitmap->getTextColorUniform(), -1);
  EXPECT_EQ(bitmap->getEffectColorUniform(), -1);
  // 0 is a valid uniform location, so only negative values mean that the program lacks the colour.
  EXPECT_GE(plain->getTextColorUniform(), 0);
  EXPECT_GE(outlined->getEffectColorUniform(), 0);
}

TEST_F(LabelTest, OutlineGlowAndTheirRemoval) {
  Label* label = ttf("a");
  FontAtlas* plainAtlas = label->getFontAtlas();
  label->enableOutline(gx::Color4B::RED, 0);  // a size of 0 changes the colour only
  EXPECT_EQ(label->getTextEffect(), TextEffect::NORMAL);
  EXPECT_EQ(label->getEffectColor(), gx::Color4B::RED);

  label->enableOutline(gx::Color4B::BLUE, 2);
  FontAtlas* outlineAtlas = label->getFontAtlas();
  // The outline is part of the glyphs' pixels, so a label with one can't go on using the plain
  // atlas.
  EXPECT_NE(outlineAtlas, plainAtlas);
  EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
  EXPECT_TRUE(uses(label, gx::GLProgram::SHADER_NAME_LABEL_OUTLINE));
  // Asking for the same outline again must not move the label to another atlas.
  label->enableOutline(gx::Color4B::BLUE, 2);
  EXPECT_EQ(label->getFontAtlas(), outlineAtlas);

  label->disableEffect();
  EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
  EXPECT_TRUE(uses(label, gx::GLProgram::SHADER_NAME_LABEL_NORMAL));

  label->enableGlow(gx::Color4B::GREEN);
  // Glow is drawn from the distance field, so enabling it switches the field on in the label's own
  // configuration.
  EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
  EXPECT_EQ(label->getTextEffect(), TextEffect::GLOW);
  EXPECT_TRUE(uses(label, gx::GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
  // Distance-field glyphs are made at 50 pixels and scaled down to the font size.
  EXPECT_FLOAT_EQ(label->getScaleX(), 1);
  // The qualified call reads the scale the node is drawn with, 20 / 50 = 0.4, while the label's
  // own getter leaves the font's share out and reports 1.
  EXPECT_FLOAT_EQ(label->Node::getScaleX(), 20.0f / 50.0f);

  Label* bitmap = Label::createWithBMFont(textfix::monoFnt(), "a");
  // A bitmap font has no distance field to draw a glow from, so the call changes nothing.
  bitmap->enableGlow(gx::Color4B::GREEN);
  EXPECT_EQ(bitmap->getTextEffect(), TextEffect::NORMAL);
}

TEST_F(LabelTest, DistanceFieldLabelsScaleByTheirFontScale) {
  engine_.director()->setContentScaleFactor(2);
  Label* label =
      Label::createWithTTF(TTFConfig(textfix::kDejaVuSans, 25, GlyphCollection::DYNAMIC, nullptr, true), "a");
  ASSERT_NE(label, nullptr);
  // 25 / 50 x 2: the font scale is 1.
  EXPECT_FLOAT_EQ(label->Node::getScaleX(), 1);
  // Back to 1 before the next label is made: its font scale is then 25 / 50 = 0.5 and not 1.
  engine_.director()->setContentScaleFactor(1);

  Label* small =
      Label::createWithTTF(TTFConfig(textfix::kDejaVuSans, 25, GlyphCollection::DYNAMIC, nullptr, true), "a");
  small->setScale(2);
  // The scale set by the caller is multiplied by the font scale: 2 x 0.5 = 1 on the node, while
  // the label still reports 2.
  EXPECT_FLOAT_EQ(small->Node::getScaleX(), 1);
  EXPECT_FLOAT_EQ(small->getScaleX(), 2);
  EXPECT_FLOAT_EQ(small->getScaleY(), 2);
}

TEST_F(LabelTest, ASystemFontSettingTurnsALabelIntoASystemFontLabelAtItsNextUpdate) {
  Label* label = ttf("Hi");
  engine_.scene()->addChild(label);
  label->setSystemFontName("DejaVu Sans");
  // The setter only records the wish; the label stays a TrueType one until the frame below updates
  // it.
  EXPECT_EQ(label->getFontKind(), Label::FontKind::TTF);
  engine_.drawFrame();
  EXPECT_EQ(label->getFontKind(), Label::FontKind::SYSTEM_FONT);
  EXPECT_EQ(label->getFontAtlas(), nullptr);
  ASSERT_NE(label->getTextSprite(), nullptr);
  // The whole text is now a single sprite, so there is neither a line height nor a sprite for each
  // letter.
  EXPECT_FLOAT_EQ(label->getLineHeight(), 0);
  EXPECT_EQ(label->getLetter(0), nullptr);

  ASSERT_TRUE(label->setTTFConfig(TTFConfig(textfix::kDejaVuSans, 20)));
  engine_.drawFrame();
  EXPECT_EQ(label->getFontKind(), Label::FontKind::TTF);
  EXPECT_EQ(label->getTextSprite(), nullptr);
  EXPECT_NE(label->getLetter(0), nullptr);
}

TEST_F(LabelTest, AFailedSetterLeavesASystemFontLabelWithItsText) {
  Label* label = ttf("keep");
  // Set before the failure, to show that the width outlives the change of font.
  label->setDimensions(50, 0);
  EXPECT_FALSE(label->setBMFontFilePath("no/such.fnt"));
  // The label doesn't fall back to its earlier TrueType font, and the change is visible without
  // drawing a frame.
  EXPECT_EQ(label->getFontKind(), Label::FontKind::SYSTEM_FONT);
  EXPECT_EQ(label->getFontAtlas(), nullptr);
  EXPECT_EQ(label->getSystemFontName(), "Helvetica");
  EXPECT_EQ(label->getString(), "keep");
  EXPECT_FLOAT_EQ(label->getWidth(), 50);
  // This label was the atlas's only user, so giving it back empties the cache, and the failed load
  // adds no entry.
  EXPECT_EQ(gx::FontAtlasCache::getCachedAtlasCount(), 0u);

  // Unlike the setter, which leaves a usable label, the factories return null when their font
  // can't be loaded.
  EXPECT_EQ(Label::createWithTTF("x", "no/such.ttf", 12), nullptr);
  EXPECT_EQ(Label::createWithCharMap(textfix::textData("maps/missing.plist")), nullptr);
  EXPECT_EQ(Label::createWithBMFont("no/such.fnt", "x"), nullptr);
}

TEST_F(LabelTest, SystemFontSpritesRenderAgainOnlyForANewFillColour) {
  Label* label = Label::createWithSystemFont("Hi", "DejaVu Sans", 16);
  engine_.scene()->addChild(label);
  label->enableShadow();
  engine_.drawFrame();
  ASSERT_NE(label->getTextSprite(), nullptr);
  ASSERT_NE(label->getShadowNode(), nullptr);
  // The text sprite came first; the shadow is added at the first draw.
  ASSERT_EQ(label->getChildrenCount(), 2);
  EXPECT_EQ(label->getChildren().at(0), label->getTextSprite());
  EXPECT_EQ(label->getChildren().at(1), label->getShadowNode());

  gx::Sprite* sprite = label->getTextSprite();
  // Still white, only the alpha differs, so the rendered text is kept.
  label->setTextColor(gx::Color4B(255, 255, 255, 100));
  engine_.drawFrame();
  EXPECT_EQ(label->getTextSprite(), sprite);
  // The alpha stays at 100 and the colour turns red, which needs a newly rendered sprite.
  label->setTextColor(gx::Color4B(255, 0, 0, 100));
  engine_.drawFrame();
  EXPECT_NE(label->getTextSprite(), sprite);
  EXPECT_EQ(label->getFontDefinition()._fontFillColor, gx::Color3B::RED);
}

TEST_F(LabelTest, AFontDefinitionWithAShadowBecomesTheLabelsShadow) {
  Label* label = Label::create();
  gx::FontDefinition definition;
  definition._fontName = "DejaVu Sans";
  definition._fontSize = 12;
  definition._shadow._shadowEnabled = true;
  definition._shadow._shadowOpacity = 0.5f;
  definition._shadow._shadowOffset = gx::Size(3, -3);
  label->setFontDefinition(definition);
  EXPECT_TRUE(label->isShadowEnabled());
  // The label takes the shadow over as its own and clears the flag in the definition it keeps, so
  // the shadow is held in one place.
  EXPECT_FALSE(label->getFontDefinition()._shadow._shadowEnabled);
}

TEST_F(LabelTest, ThePurgeEventTakesTheAtlasAndTheResetEventFetchesANewOne) {
  Label* running = ttf("AB");
  Label* offstage = ttf("AB");
  // No parent holds this label, so the test keeps a reference while frames are drawn and gives it
  // up at the end.
  offstage->retain();
  Label* bitmap = Label::createWithBMFont(textfix::monoFnt(), "AB");
  engine_.scene()->addChild(running);
  engine_.scene()->addChild(bitmap);
  engine_.drawFrame();
  FontAtlas* atlas = running->getFontAtlas();
  FontAtlas* bitmapAtlas = bitmap->getFontAtlas();
  // Both labels have the same configuration and so the same atlas, which lets the checks below
  // tell them apart by being in the scene or not.
  ASSERT_EQ(offstage->getFontAtlas(), atlas);

  auto* dispatcher = engine_.director()->getEventDispatcher();
  dispatcher->dispatchCustomEvent(FontAtlas::CMD_PURGE_FONTATLAS, atlas);
  // Between the two events the label holds no pointer to the atlas it gave back.
  EXPECT_EQ(running->getFontAtlas(), nullptr);
  // The event reaches labels in the running scene only; this one keeps its atlas. The bitmap label
  // is in the scene, but its atlas is not the one named.
  EXPECT_EQ(offstage->getFontAtlas(), atlas);
  EXPECT_EQ(bitmap->getFontAtlas(), bitmapAtlas);
  // The pointer only names the atlas that was purged; the label fetches its new one while handling
  // this event.
  dispatcher->dispatchCustomEvent(FontAtlas::CMD_RESET_FONTATLAS, atlas);
  ASSERT_NE(running->getFontAtlas(), nullptr);
  // The letters are laid out again from the new atlas: both are shown, and index 1, the "B", has a
  // sprite.
  engine_.drawFrame();
  EXPECT_EQ(running->getLimitShowCount(), 2);
  EXPECT_NE(running->getLetter(1), nullptr);
  offstage->release();
}

TEST_F(LabelTest, DescriptionsNameTheClassTagAndText) {
  Label* label = Label::createWithBMFont(textfix::monoFnt(), "Hi");
  label->setTag(7);
  EXPECT_EQ(label->getDescription(), "<Label | Tag = 7, Label = 'Hi'>");
}

}  // namespace
