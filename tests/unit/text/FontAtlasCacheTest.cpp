// The atlas cache: keys, sharing and release, and the purge that makes the labels of a
// multi-page atlas start over; and the character-map font it makes atlases from.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontCharMap.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"
#include "unit/text/TextFixtures.h"

using gx::FontAtlas;
using gx::FontAtlasCache;
using gx::FontLetterDefinition;
using gx::GlyphCollection;
using gx::TTFConfig;

namespace {

// Each test runs with a harness of its own, and a failed assertion in SetUp keeps the test body
// from running without an engine.
class FontAtlasCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  gxtest::SceneHarness engine_{32, 32, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(FontAtlasCacheTest, KeysNameTheFileTheCollectionTheFieldAndTheSize) {
  // The key is the file, the collection and the size joined by underscores, with "df" put before
  // the size for a distance field. Zero and negative sizes are written as they are.
  const struct {
    std::string file;
    int size;
    GlyphCollection glyphs;
    bool field;
    const char* key;
  } cases[] = {
      {"a.ttf", 12, GlyphCollection::DYNAMIC, false, "a.ttf_DYNAMIC_12"},
      {"a.ttf", 25, GlyphCollection::NEHE, true, "a.ttf_NEHE_df25"},
      {"b.fnt", 0, GlyphCollection::CUSTOM, false, "b.fnt_CUSTOM_0"},
      {"c", -3, GlyphCollection::ASCII, false, "c_ASCII_-3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FontAtlasCache::generateFontName(c.file, c.size, c.glyphs, c.field), c.key);
  }
}

TEST_F(FontAtlasCacheTest, OneConfigurationSharesAnAtlasUntilItsLastUserGivesItBack) {
  // Counts are compared with this starting value, so the test does not rely on an empty cache.
  const size_t before = FontAtlasCache::getCachedAtlasCount();
  FontAtlas* first = FontAtlasCache::getFontAtlasTTF(TTFConfig(textfix::kDejaVuSans, 18));
  FontAtlas* second = FontAtlasCache::getFontAtlasTTF(TTFConfig(textfix::kDejaVuSans, 18));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  // Two requests give a count of two, so the cache's own entry is not counted as a user. That is
  // why the second release below can drop the atlas from the cache.
  EXPECT_EQ(first->getReferenceCount(), 2u);
  EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before + 1);
  EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
  EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before + 1);
  EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
  EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before);
  EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
}

TEST_F(FontAtlasCacheTest, TheKeyDecidesWhichRequestsShare) {
  // An outline switches distance fields off; the glyph collection only matters to the first.
  FontAtlas* outlined = FontAtlasCache::getFontAtlasTTF(
      TTFConfig(textfix::kDejaVuSans, 20, GlyphCollection::DYNAMIC, nullptr, true, 1));
  FontAtlas* plainOutlined = FontAtlasCache::getFontAtlasTTF(
      TTFConfig(textfix::kDejaVuSans, 20, GlyphCollection::ASCII, nullptr, false, 1));
  // The first request made this atlas with the dynamic collection, so the later ASCII request
  // shares it without its letters being rendered.
  EXPECT_EQ(plainOutlined, outlined);
  FontLetterDefinition letter;
  EXPECT_FALSE(outlined->getLetterDefinitionForChar(u'A', letter));  // no glyph rendered in advance

  // Distance fields are always made at 50 pixels: at scale 2 every size asks for size 25.
  engine_.director()->setContentScaleFactor(2);
  // Both requests, for 10 and for 90, become size 25, since 50 / 2 = 25, and share one key. The
  // plain font of size 25 has the same line height but a key without "df", so it gets an atlas of
  // its own.
  FontAtlas* small = FontAtlasCache::getFontAtlasTTF(
      TTFConfig(textfix::kDejaVuSans, 10, GlyphCollection::DYNAMIC, nullptr, true));
  FontAtlas* large = FontAtlasCache::getFontAtlasTTF(
      TTFConfig(textfix::kDejaVuSans, 90, GlyphCollection::DYNAMIC, nullptr, true));
  FontAtlas* plain25 = FontAtlasCache::getFontAtlasTTF(TTFConfig(textfix::kDejaVuSans, 25));
  EXPECT_EQ(large, small);
  EXPECT_NE(plain25, small);
  EXPECT_FLOAT_EQ(small->getCommonLineHeight(), plain25->getCommonLineHeight());
  engine_.director()->setContentScaleFactor(1);
  // Five requests produced three atlases. Each request is given back once, so the two shared
  // atlases appear twice in the list.
  for (FontAtlas* atlas : {outlined, plainOutlined, small, large, plain25})
    FontAtlasCache::releaseFontAtlas(atlas);
}

TEST_F(FontAtlasCacheTest, APurgeGivesTheRunningLabelsOfAMultiPageAtlasAFreshOne) {
  // At this size a line is over 100 pixels high, so the 52 letters do not fit on one 512-pixel
  // page and a second is opened.
  const TTFConfig config(textfix::kDejaVuSansMono, 100);
  std::string text;
  for (char c = 'A'; c <= 'Z'; ++c) text += c;
  for (char c = 'a'; c <= 'z'; ++c) text += c;
  gx::Label* first = gx::Label::createWithTTF(config, text);
  // These letters are already in the first label's text, so this label adds a user to the atlas
  // but no glyphs.
  gx::Label* second = gx::Label::createWithTTF(config, "xyz");
  ASSERT_TRUE(first && second);
  engine_.scene()->addChild(first);
  engine_.scene()->addChild(second);
  engine_.drawFrame();
  FontAtlas* old = first->getFontAtlas();
  ASSERT_EQ(old->getTextures().size(), 2u);
  ASSERT_EQ(second->getFontAtlas(), old);
  ASSERT_EQ(old->getReferenceCount(), 2u);
  ASSERT_EQ(first->getBatchNodes().size(), 2u);

  // The purge moves both labels to one new atlas. The old pointer is not used after this call, as
  // no label holds that atlas any longer.
  FontAtlasCache::purgeCachedData();
  FontAtlas* fresh = first->getFontAtlas();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(second->getFontAtlas(), fresh);
  // The new atlas starts with a single page, and the label drops its second batch node to match.
  EXPECT_EQ(fresh->getTextures().size(), 1u);
  EXPECT_EQ(first->getBatchNodes().size(), 1u);

  // The next frame lays the text out again, which renders the glyphs anew and opens the second
  // page once more. All 52 letters must then be showing.
  engine_.drawFrame();
  EXPECT_EQ(first->getFontAtlas()->getTextures().size(), 2u);
  EXPECT_EQ(first->getLimitShowCount(), static_cast<int>(text.size()));
}

// ---------------------------------------------------------------------------
// Character maps
// ---------------------------------------------------------------------------

TEST_F(FontAtlasCacheTest, ACharacterMapHasOneLetterPerWholeCell) {
  // 170 / 16 gives ten whole columns with 10 pixels left over, and 64 / 32 gives two rows.
  // Starting at 48, the twenty cells hold the characters 48 to 67.
  FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(gxtest::whiteTexture(170, 64), 16, 32, 48);
  ASSERT_NE(atlas, nullptr);
  EXPECT_FLOAT_EQ(atlas->getCommonLineHeight(), 32);
  FontLetterDefinition letter;
  ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'9', letter));
  // '9' is 57, the tenth cell of the first row, so it starts at 9 * 16 = 144.
  EXPECT_FLOAT_EQ(letter.atlasX, 144);
  EXPECT_FLOAT_EQ(letter.atlasY, 0);
  ASSERT_TRUE(atlas->getLetterDefinitionForChar(58, letter));  // first cell of the second row
  EXPECT_FLOAT_EQ(letter.atlasX, 0);
  EXPECT_FLOAT_EQ(letter.atlasY, 32);
  EXPECT_EQ(letter.xAdvance, 16);
  EXPECT_TRUE(atlas->getLetterDefinitionForChar(67, letter));
  // The partial column on the right holds no letter.
  EXPECT_FALSE(atlas->getLetterDefinitionForChar(68, letter));
  int count = 0;
  std::unique_ptr<int[]> kerning(atlas->getFont()->getHorizontalKerningForTextUTF16(u"123", count));
  ASSERT_EQ(count, 3);
  // The three values joined by OR are zero only if each of them is zero.
  EXPECT_EQ(kerning[0] | kerning[1] | kerning[2], 0);
  FontAtlasCache::releaseFontAtlas(atlas);
}

TEST_F(FontAtlasCacheTest, ACharacterMapWithoutACellSizeHasNoLetters) {
  // A cell width of zero still yields an atlas, which has to be released like the others. It just
  // holds no letters, not even the start character 48.
  FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(gxtest::whiteTexture(64, 64), 0, 16, 48);
  ASSERT_NE(atlas, nullptr);
  FontLetterDefinition letter;
  EXPECT_FALSE(atlas->getLetterDefinitionForChar(48, letter));
  FontAtlasCache::releaseFontAtlas(atlas);
}

TEST_F(FontAtlasCacheTest, APropertyListFindsItsImageBesideItAndGivesCellsInPixels) {
  engine_.director()->setContentScaleFactor(2);
  FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(textfix::digitsPlist());
  ASSERT_NE(atlas, nullptr);
  FontLetterDefinition letter;
  ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'9', letter));
  // The cell measures 16 by 24 pixels, which is 8 by 12 points at scale 2. The position is halved
  // in the same way, while the advance stays at 16 pixels.
  EXPECT_FLOAT_EQ(letter.width, 8);
  EXPECT_FLOAT_EQ(letter.height, 12);
  EXPECT_FLOAT_EQ(letter.atlasX, 8);
  EXPECT_FLOAT_EQ(letter.atlasY, 12);
  EXPECT_EQ(letter.xAdvance, 16);
  FontAtlasCache::releaseFontAtlas(atlas);
  engine_.director()->setContentScaleFactor(1);

  // A missing property list or image gives null, unlike a missing cell size, so there is nothing
  // to release here.
  EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(textfix::textData("maps/missing.plist")), nullptr);
  EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(textfix::textData("maps/missing.png"), 8, 8, 32), nullptr);
}

}  // namespace
