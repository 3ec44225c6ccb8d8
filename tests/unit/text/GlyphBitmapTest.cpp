// Glyph pixels on their way into a page: every pixel mode FreeType hands out becomes 8-bit
// coverage without reading past a row, copies stay inside their cell and the page, and the
// distance map of a glyph has the size and values the shaders expect.
#include <gtest/gtest.h>

#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "2d/FontAtlas.h"
#include "2d/FontDistanceField.h"
#include "2d/FontFreeType.h"
#include "support/SceneHarness.h"
#include "unit/text/TextFixtures.h"

namespace {

struct ConvertCase {
  const char* name;
  unsigned char pixelMode;
  unsigned width;
  unsigned rows;
  int pitch;
  std::vector<unsigned char> bytes;  // exactly rows x |pitch|: a read past them is an ASan error
  bool converts;
  std::vector<unsigned char> coverage;  // rows top down
};

FT_Bitmap bitmapOf(ConvertCase& c) {
  FT_Bitmap bitmap{};
  bitmap.pixel_mode = c.pixelMode;
  bitmap.width = c.width;
  bitmap.rows = c.rows;
  bitmap.pitch = c.pitch;
  bitmap.num_grays = 256;
  bitmap.buffer = c.bytes.empty() ? nullptr : c.bytes.data();
  return bitmap;
}

TEST(GlyphBitmapTest, EveryPixelModeBecomesCoverage) {
  std::vector<ConvertCase> cases = {
      {"grey, padded rows", FT_PIXEL_MODE_GRAY, 2, 2, 4, {1, 2, 9, 9, 3, 4, 9, 9}, true, {1, 2, 3, 4}},
      // Up flow: the first row in memory is the bottom one.
      {"grey, negative pitch", FT_PIXEL_MODE_GRAY, 2, 2, -2, {3, 4, 1, 2}, true, {1, 2, 3, 4}},
      {"monochrome strike",
       FT_PIXEL_MODE_MONO,
       10,
       2,
       2,
       {0b10100000, 0b01000000, 0xFF, 0xFF},
       true,
       {255, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"two-bit grey", FT_PIXEL_MODE_GRAY2, 4, 1, 1, {0b00011011}, true, {0, 85, 170, 255}},
      {"four-bit grey", FT_PIXEL_MODE_GRAY4, 3, 1, 2, {0x0F, 0x80}, true, {0, 255, 136}},
      // Colour strikes: premultiplied BGRA, the alpha is the coverage.
      {"colour strike", FT_PIXEL_MODE_BGRA, 2, 1, 8, {10, 20, 30, 40, 1, 2, 3, 200}, true, {40, 200}},
      {"pitch shorter than a row", FT_PIXEL_MODE_GRAY, 4, 2, 2, {1, 2, 3, 4}, false, {}},
      {"monochrome pitch too short", FT_PIXEL_MODE_MONO, 9, 1, 1, {0xFF}, false, {}},
      {"subpixel layout", FT_PIXEL_MODE_LCD, 3, 1, 3, {1, 2, 3}, false, {}},
      {"no pixels", FT_PIXEL_MODE_GRAY, 0, 0, 0, {}, false, {}},
  };
  for (ConvertCase& c : cases) {
    std::vector<unsigned char> out;
    int width = -1;
    int height = -1;
    const bool converted = gx::convertGlyphBitmap(bitmapOf(c), 512, 512, out, width, height);
    EXPECT_EQ(converted, c.converts) << c.name;
    if (!c.converts || !converted) continue;
    EXPECT_EQ(width, static_cast<int>(c.width)) << c.name;
    EXPECT_EQ(height, static_cast<int>(c.rows)) << c.name;
    EXPECT_EQ(out, c.coverage) << c.name;
  }
}

TEST(GlyphBitmapTest, GlyphsLargerThanTheLimitKeepTheirTopLeft) {
  std::vector<unsigned char> bytes(6 * 5);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  ConvertCase c{"large", FT_PIXEL_MODE_GRAY, 6, 5, 6, bytes, true, {}};
  std::vector<unsigned char> out;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(gx::convertGlyphBitmap(bitmapOf(c), 2, 3, out, width, height));
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(out, (std::vector<unsigned char>{0, 1, 6, 7, 12, 13}));
}

TEST(GlyphBitmapTest, DistanceMapsHaveABorderOfThreeAndCentreOnTheEdge) {
  // Nothing covered: everything is far outside.
  const std::vector<unsigned char> empty(4 * 4, 0);
  const std::vector<unsigned char> none = gx::makeDistanceMap(empty.data(), 4, 4);
  ASSERT_EQ(none.size(), 100u);
  for (unsigned char value : none) EXPECT_EQ(value, 0);

  // A solid 4 x 4 glyph lands in columns 3..6 and rows 0..3 of a 10 x 10 map.
  const std::vector<unsigned char> solid(4 * 4, 255);
  const std::vector<unsigned char> map = gx::makeDistanceMap(solid.data(), 4, 4);
  ASSERT_EQ(map.size(), 100u);
  auto at = [&](int x, int y) { return map[static_cast<size_t>(y * 10 + x)]; };
  for (int y = 0; y < 4; ++y) {
    for (int x = 3; x < 7; ++x) EXPECT_GT(at(x, y), 128) << x << "," << y;
  }
  EXPECT_LT(at(2, 1), 128);
  EXPECT_LT(at(7, 1), 128);
  EXPECT_LT(at(4, 4), 128);

  // A glyph without width or height still gives the border.
  EXPECT_EQ(gx::makeDistanceMap(nullptr, 0, 5).size(), static_cast<size_t>(6 * 11));
}

TEST(GlyphBitmapTest, CopiesStayInsideTheCellAndThePage) {
  gxtest::SceneHarness engine(16, 16, gxtest::SceneHarness::View::Flat2D);
  ASSERT_TRUE(engine.ok());
  gx::FontFreeType* font =
      gx::FontFreeType::create(textfix::kDejaVuSans, 20, gx::GlyphCollection::DYNAMIC, nullptr);
  ASSERT_NE(font, nullptr);
  const int side = gx::FontAtlas::CacheTextureWidth;
  const std::vector<unsigned char> glyph(30 * 30, 200);
  struct Case {
    int x, y, cellWidth, cellHeight;
    int written;  // page pixels the copy may touch
  };
  const Case cases[] = {
      {10, 10, 20, 20, 400},             // the cell cuts the glyph
      {side - 5, side - 8, 40, 40, 40},  // the page's corner cuts it
      {-4, -6, 30, 30, 26 * 24},         // so does its origin
      {side, 0, 30, 30, 0},              // wholly outside
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> page(static_cast<size_t>(side) * side, 0);
    font->renderCharAt(page.data(), c.x, c.y, glyph.data(), 30, 30, c.cellWidth, c.cellHeight);
    int count = 0;
    for (unsigned char value : page) count += value != 0 ? 1 : 0;
    EXPECT_EQ(count, c.written) << c.x << "," << c.y;
  }
  font->release();
}

}  // namespace
