// TrueType atlases: glyphs rendered once and uploaded by rows, rows and pages filled in the
// order the atlas promises, distance-field and outline pages, kerning, the shared font bytes,
// monochrome strikes, and what a one-page atlas does on a purge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontFreeType.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"
#include "unit/text/TextFixtures.h"

using gx::FontAtlas;
using gx::FontAtlasCache;
using gx::FontFreeType;
using gx::FontLetterDefinition;
using gx::GlyphCollection;
using gx::TTFConfig;

namespace {

class FontAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  void TearDown() override {
    for (FontAtlas* atlas : atlases_) FontAtlasCache::releaseFontAtlas(atlas);
  }
  FontAtlas* atlas(const TTFConfig& config) {
    FontAtlas* made = FontAtlasCache::getFontAtlasTTF(config);
    if (made != nullptr) atlases_.push_back(made);
    return made;
  }
  // Records the row uploads of an atlas.
  std::vector<FontAtlas::PageUpload>& watch(FontAtlas* atlas) {
    atlas->setUploadObserver([this](const FontAtlas::PageUpload& upload) { uploads_.push_back(upload); });
    return uploads_;
  }
  FontLetterDefinition letter(FontAtlas* atlas, char16_t unit) {
    FontLetterDefinition definition;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(unit, definition)) << static_cast<int>(unit);
    return definition;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
  std::vector<FontAtlas*> atlases_;
  std::vector<FontAtlas::PageUpload> uploads_;
};

TEST_F(FontAtlasTest, PreparingTheSameTextTwiceRendersAndUploadsOnce) {
  FontAtlas* sans = atlas(TTFConfig(textfix::kDejaVuSans, 20));
  ASSERT_NE(sans, nullptr);
  auto& uploads = watch(sans);
  ASSERT_TRUE(sans->prepareLetterDefinitions(u"AB"));
  ASSERT_EQ(uploads.size(), 1u);
  // From the pen row to the bottom of the line.
  EXPECT_EQ(uploads[0].page, 0);
  EXPECT_EQ(uploads[0].y, 0);
  EXPECT_EQ(uploads[0].height, static_cast<int>(sans->getCommonLineHeight()));

  const FontLetterDefinition a = letter(sans, u'A');
  const FontLetterDefinition b = letter(sans, u'B');
  EXPECT_TRUE(a.valid);
  EXPECT_FLOAT_EQ(a.atlasX, 0);
  // One empty column between glyphs.
  EXPECT_FLOAT_EQ(b.atlasX, a.width + 1);

  ASSERT_TRUE(sans->prepareLetterDefinitions(u"BA"));
  EXPECT_EQ(uploads.size(), 1u);
  EXPECT_FLOAT_EQ(letter(sans, u'B').atlasX, b.atlasX);
}

TEST_F(FontAtlasTest, RowsFillThePageAndANewPageOpensWhereTheNextRowWouldReachTheBottom) {
  FontAtlas* big = atlas(TTFConfig(textfix::kDejaVuSansMono, 100));
  ASSERT_NE(big, nullptr);
  const float lineHeight = big->getCommonLineHeight();
  ASSERT_GT(lineHeight, 100);
  auto& uploads = watch(big);
  std::u16string text;
  for (char16_t c = u'A'; c <= u'Z'; ++c) text += c;
  for (char16_t c = u'a'; c <= u'z'; ++c) text += c;
  ASSERT_TRUE(big->prepareLetterDefinitions(text));
  ASSERT_EQ(big->getTextures().size(), 2u);

  // Walk the glyphs in text order: each follows the one before by its width and one column,
  // starts a row when it would pass 512, and starts a page when that row would reach 512.
  float x = 0;
  float y = 0;
  int page = 0;
  int pageOpenedAt = -1;
  float rowOfPageOpening = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const FontLetterDefinition glyph = letter(big, text[i]);
    ASSERT_TRUE(glyph.valid);
    if (x + glyph.width > 512) {
      y += lineHeight;
      x = 0;
      if (y + lineHeight >= 512) {
        pageOpenedAt = static_cast<int>(i);
        rowOfPageOpening = y;
        y = 0;
        page += 1;
      }
    }
    EXPECT_FLOAT_EQ(glyph.atlasX, x) << i;
    EXPECT_FLOAT_EQ(glyph.atlasY, y) << i;
    EXPECT_EQ(glyph.pageIndex, page) << i;
    x += glyph.width + 1;
  }
  ASSERT_GT(pageOpenedAt, 0);
  EXPECT_LT(rowOfPageOpening, 512);
  // The closed page is uploaded from the call's first row to its bottom, then the new page up
  // to the bottom of its current row.
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].page, 0);
  EXPECT_EQ(uploads[0].y, 0);
  EXPECT_EQ(uploads[0].height, 512);
  EXPECT_EQ(uploads[1].page, 1);
  EXPECT_EQ(uploads[1].y, 0);
  EXPECT_EQ(uploads[1].height, static_cast<int>(y + lineHeight));
}

TEST_F(FontAtlasTest, ASecondCallUploadsFromTheRowItStartedIn) {
  FontAtlas* big = atlas(TTFConfig(textfix::kDejaVuSansMono, 100));
  ASSERT_NE(big, nullptr);
  big->prepareLetterDefinitions(u"ABCDEFGHIJKLMN");  // more than one row
  const FontLetterDefinition last = letter(big, u'N');
  ASSERT_GT(last.atlasY, 0);
  auto& uploads = watch(big);
  big->prepareLetterDefinitions(u"Z");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].y, static_cast<int>(last.atlasY));
  EXPECT_EQ(uploads[0].height,
            static_cast<int>(letter(big, u'Z').atlasY - last.atlasY + big->getCommonLineHeight()));
}

TEST_F(FontAtlasTest, ALineTallerThanAPageStaysInsideItsPages) {
  FontAtlas* huge = atlas(TTFConfig(textfix::kDejaVuSans, 600));
  ASSERT_NE(huge, nullptr);
  ASSERT_GT(huge->getCommonLineHeight(), 512);
  auto& uploads = watch(huge);
  // Every row is a page of its own; what passes the page's bottom is cut (and never written).
  ASSERT_TRUE(huge->prepareLetterDefinitions(u"AB"));
  EXPECT_EQ(letter(huge, u'B').pageIndex, 1);
  EXPECT_FLOAT_EQ(letter(huge, u'B').atlasY, 0);
  for (const FontAtlas::PageUpload& upload : uploads) {
    EXPECT_GE(upload.y, 0);
    EXPECT_LE(upload.y + upload.height, 512);
  }
}

TEST_F(FontAtlasTest, AtContentScaleTwoPositionsAndSizesAreInPoints) {
  engine_.director()->setContentScaleFactor(2);
  FontAtlas* sans = atlas(TTFConfig(textfix::kDejaVuSans, 10));
  ASSERT_NE(sans, nullptr);
  sans->prepareLetterDefinitions(u"HI");
  const FontLetterDefinition h = letter(sans, u'H');
  const FontLetterDefinition i = letter(sans, u'I');
  // H sits at pixel 0 and is 2 x width points wide; I follows at pixel (2 x width + 1).
  EXPECT_FLOAT_EQ(i.atlasX, (h.width * 2 + 1) / 2);
  // Offsets and advances stay in pixels: a 10-point font renders 20-pixel ems.
  EXPECT_GT(h.xAdvance, 10);
  engine_.director()->setContentScaleFactor(1);
}

TEST_F(FontAtlasTest, MissingCharactersAndSpacesGetTheirDefinitions) {
  FontAtlas* sans = atlas(TTFConfig(textfix::kDejaVuSans, 20));
  ASSERT_NE(sans, nullptr);
  FontLetterDefinition absent;
  absent.valid = true;
  EXPECT_FALSE(sans->getLetterDefinitionForChar(u'Q', absent));
  EXPECT_FALSE(absent.valid);

  // U+E000 is a private-use code DejaVu Sans has no glyph for.
  sans->prepareLetterDefinitions(u" \uE000");
  const FontLetterDefinition space = letter(sans, u' ');
  EXPECT_TRUE(space.valid);
  EXPECT_GT(space.xAdvance, 0);
  EXPECT_FLOAT_EQ(space.width, 0);
  const FontLetterDefinition missing = letter(sans, u'\uE000');
  EXPECT_FALSE(missing.valid);
  EXPECT_EQ(missing.xAdvance, 0);
}

TEST_F(FontAtlasTest, DistanceFieldAndOutlineAtlasesPadAndWidenTheirGlyphs) {
  FontAtlas* plain = atlas(TTFConfig(textfix::kDejaVuSans, 50));
  FontAtlas* field = atlas(TTFConfig(textfix::kDejaVuSans, 50, GlyphCollection::DYNAMIC, nullptr, true));
  FontAtlas* outline =
      atlas(TTFConfig(textfix::kDejaVuSans, 50, GlyphCollection::DYNAMIC, nullptr, false, 2));
  ASSERT_TRUE(plain && field && outline);
  for (FontAtlas* each : {plain, field, outline}) each->prepareLetterDefinitions(u"H");
  const FontLetterDefinition p = letter(plain, u'H');
  const FontLetterDefinition d = letter(field, u'H');
  const FontLetterDefinition o = letter(outline, u'H');

  // Distance-field glyphs are unhinted: compare with the field font's own glyph box.
  auto* fieldFont = static_cast<FontFreeType*>(field->getFont());
  long width = 0;
  long height = 0;
  gx::Rect box;
  int advance = 0;
  ASSERT_NE(fieldFont->getGlyphBitmap(u'H', width, height, box, advance), nullptr);
  EXPECT_FLOAT_EQ(field->getLetterPadding(), 6);
  EXPECT_FLOAT_EQ(d.width, box.size.width + 6);
  EXPECT_FLOAT_EQ(d.offsetX, box.origin.x + 3);
  EXPECT_FLOAT_EQ(d.offsetY, static_cast<float>(fieldFont->getFontAscender()) + box.origin.y - 3);
  EXPECT_EQ(field->getTexture(0)->getPixelFormat(), gx::Texture2D::PixelFormat::A8);

  EXPECT_EQ(outline->getTexture(0)->getPixelFormat(), gx::Texture2D::PixelFormat::AI88);
  EXPECT_FLOAT_EQ(outline->getCommonLineHeight(), plain->getCommonLineHeight() + 4);
  EXPECT_EQ(o.xAdvance, p.xAdvance + 4);
  EXPECT_GT(o.width, p.width);
}

TEST_F(FontAtlasTest, OutlineRadiusFollowsTheContentScale) {
  engine_.director()->setContentScaleFactor(2);
  FontAtlas* plain = atlas(TTFConfig(textfix::kDejaVuSans, 20));
  FontAtlas* outline =
      atlas(TTFConfig(textfix::kDejaVuSans, 20, GlyphCollection::DYNAMIC, nullptr, false, 1));
  ASSERT_TRUE(plain && outline);
  plain->prepareLetterDefinitions(u"o");
  outline->prepareLetterDefinitions(u"o");
  // One point of outline is two pixels on each side.
  EXPECT_EQ(letter(outline, u'o').xAdvance, letter(plain, u'o').xAdvance + 4);
  engine_.director()->setContentScaleFactor(1);
}

TEST_F(FontAtlasTest, KerningSitsAtTheSecondLetterAndOnlyFacesWithKerningHaveIt) {
  FontAtlas* sans = atlas(TTFConfig(textfix::kDejaVuSans, 40));
  FontAtlas* mono = atlas(TTFConfig(textfix::kDejaVuSansMono, 40));
  ASSERT_TRUE(sans && mono);
  int count = 0;
  std::unique_ptr<int[]> kerning(sans->getFont()->getHorizontalKerningForTextUTF16(u"AV", count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(kerning[0], 0);
  EXPECT_LT(kerning[1], 0);
  std::unique_ptr<int[]> none(mono->getFont()->getHorizontalKerningForTextUTF16(u"AV", count));
  EXPECT_EQ(none[0], 0);
  EXPECT_EQ(none[1], 0);
  EXPECT_EQ(sans->getFont()->getHorizontalKerningForTextUTF16(u"", count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(FontAtlasTest, FontsOfOnePathShareItsBytesUntilTheLastGoes) {
  const size_t before = FontFreeType::getCachedFontDataCount();
  FontAtlas* small = atlas(TTFConfig(textfix::kDejaVuSansMono, 12));
  FontAtlas* large = atlas(TTFConfig(textfix::kDejaVuSansMono, 30));
  ASSERT_TRUE(small && large);
  EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before + 1);
  FontAtlasCache::releaseFontAtlas(small);
  atlases_.erase(atlases_.begin());
  EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before + 1);
  FontAtlasCache::releaseFontAtlas(large);
  atlases_.clear();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the frame ends: the last atlas goes
  EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before);
}

TEST_F(FontAtlasTest, AFontThatCannotBeReadMakesNoAtlas) {
  EXPECT_EQ(atlas(TTFConfig("no/such/font.ttf", 20)), nullptr);
  EXPECT_EQ(atlas(TTFConfig(textfix::monoFnt().c_str(), 20)), nullptr);
  EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);
}

TEST_F(FontAtlasTest, MonochromeStrikesAreConvertedToCoverage) {
  FontAtlas* strike = atlas(TTFConfig(textfix::kTerminus, 16));
  ASSERT_NE(strike, nullptr);
  strike->prepareLetterDefinitions(u"HM");
  const FontLetterDefinition h = letter(strike, u'H');
  EXPECT_TRUE(h.valid);
  EXPECT_GT(h.width, 0);
  EXPECT_GT(h.xAdvance, 0);
}

TEST_F(FontAtlasTest, PurgingAOnePageAtlasSendsNothing) {
  FontAtlas* sans = atlas(TTFConfig(textfix::kDejaVuSans, 20));
  ASSERT_NE(sans, nullptr);
  int events = 0;
  auto* dispatcher = engine_.director()->getEventDispatcher();
  auto* listener =
      dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [&](gx::EventCustom*) { ++events; });
  sans->purgeTexturesAtlas();
  EXPECT_EQ(events, 0);
  dispatcher->removeEventListener(listener);
}

}  // namespace
