/*
 * Renders short texts through Device::getTextureDataForText and judges the pixels that come back,
 * without stored reference pictures. A font definition goes through render, which gathers the data
 * and the output values in one Bitmap, and drawnBox then finds the inked area from the alpha
 * bytes. Several tests first measure a plain rendering and derive their expectations from it, so
 * they depend little on exact font metrics; the alignment ranges do assume the usual width of
 * DejaVu Sans. The DPI test at the end changes the shared host screen and puts it back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/FontDefinition.h"
#include "host/Screen.h"
#include "platform/Device.h"

namespace {

using gx::Device;

// Width and height start at -1, a size no rendering produces, so a call that leaves its outputs
// alone can be told from one that wrote them.
struct Bitmap {
  gx::Data data;
  int width = -1;
  int height = -1;
  bool premultiplied = false;
};

Bitmap render(const char* text, const gx::FontDefinition& definition, Device::TextAlign align) {
  Bitmap bitmap;
  bitmap.data = Device::getTextureDataForText(text, definition, align, bitmap.width, bitmap.height,
                                              bitmap.premultiplied);
  return bitmap;
}

// A dimension of 0 means no limit on that side: the bitmap then takes the size of the text there.
gx::FontDefinition definition(int size, float boxWidth = 0, float boxHeight = 0) {
  gx::FontDefinition font;
  font._fontName = "DejaVu Sans";
  font._fontSize = size;
  font._dimensions = gx::Size(boxWidth, boxHeight);
  return font;
}

// The smallest box holding every pixel with some alpha; empty (right < left) when none.
struct Box {
  // The starting values make the first inked pixel win every comparison, and they already satisfy
  // right < left when there is none. Both edges are inclusive, hence the + 1 in width: a single
  // column has left equal to right and width 1.
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  int width() const { return right - left + 1; }
};

Box drawnBox(const Bitmap& bitmap) {
  Box box;
  const unsigned char* pixels = bitmap.data.getBytes();
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      // Pixels are four bytes with alpha last, in rows without padding: in a bitmap 300 wide, the
      // alpha of x = 2, y = 1 is byte (300 + 2) * 4 + 3 = 1211. When width and height stayed at -1
      // the loops do not run, so missing data is not touched.
      if (pixels[(y * bitmap.width + x) * 4 + 3] == 0) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST(DeviceText, HorizontalAlignmentPlacesTheTextInItsBox) {
  struct Case {
    Device::TextAlign align;
    // The bounds are ranges because glyph edges vary a little. For the centred case, (300 - 35) /
    // 2 puts the ink from about 132 to 167, inside 125 to 140 and 155 to 175.
    int minLeft, maxLeft, minRight, maxRight;
  };
  // "Hi" at 24 px is about 35 px wide; the box is 300 wide.
  const Case cases[] = {
      {Device::TextAlign::LEFT, 0, 6, 20, 50},
      {Device::TextAlign::CENTER, 125, 140, 155, 175},
      {Device::TextAlign::RIGHT, 250, 285, 290, 299},
  };
  for (const Case& c : cases) {
    Bitmap bitmap = render("Hi", definition(24, 300, 60), c.align);
    ASSERT_FALSE(bitmap.data.isNull());
    EXPECT_EQ(bitmap.width, 300);
    EXPECT_EQ(bitmap.height, 60);
    EXPECT_TRUE(bitmap.premultiplied);
    const Box box = drawnBox(bitmap);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, c.minLeft);
    EXPECT_LE(box.left, c.maxLeft);
    EXPECT_GE(box.right, c.minRight);
    EXPECT_LE(box.right, c.maxRight);
  }
}

TEST(DeviceText, VerticalAlignmentStartsTheTextFromTopCentreOrBottom) {
  // The text's own height, measured with no box.
  const Bitmap measured = render("Hg", definition(20), Device::TextAlign::CENTER);
  ASSERT_FALSE(measured.data.isNull());
  const int textHeight = measured.height;
  // Glyphs do not begin at the top of their line, so the blank rows above the ink are measured
  // too. With a text height of 24 and 4 blank rows, centring in 100 starts the line at 38 and the
  // ink at 42.
  const int topOfInk = drawnBox(measured).top;

  struct Case {
    Device::TextAlign align;
    int start;
  };
  const Case cases[] = {
      {Device::TextAlign::TOP, 0},
      {Device::TextAlign::CENTER, (100 - textHeight) / 2},
      {Device::TextAlign::BOTTOM, 100 - textHeight},
  };
  for (const Case& c : cases) {
    Bitmap bitmap = render("Hg", definition(20, 120, 100), c.align);
    ASSERT_EQ(bitmap.height, 100);
    EXPECT_EQ(drawnBox(bitmap).top, c.start + topOfInk) << "align " << static_cast<int>(c.align);
  }
}

TEST(DeviceText, WithoutABoxTheBitmapIsTheTextSizePlusTheStroke) {
  gx::FontDefinition plain = definition(32);
  const Bitmap unstroked = render("Wide", plain, Device::TextAlign::CENTER);
  ASSERT_FALSE(unstroked.data.isNull());
  EXPECT_GT(unstroked.width, 60);
  EXPECT_GE(unstroked.height, 32);

  gx::FontDefinition stroked = plain;
  stroked._stroke._strokeEnabled = true;
  stroked._stroke._strokeSize = 2.5f;  // padding ceil(2.5) = 3 on each side
  stroked._stroke._strokeColor = gx::Color3B::BLUE;
  const Bitmap outlined = render("Wide", stroked, Device::TextAlign::CENTER);
  EXPECT_EQ(outlined.width, unstroked.width + 6);
  EXPECT_EQ(outlined.height, unstroked.height + 6);
  // The outline makes the ink wider, and it stays inside the bitmap on both sides.
  const Box plainInk = drawnBox(unstroked);
  const Box outlinedInk = drawnBox(outlined);
  // Asks for just two more columns, since smoothed edges make the exact growth uncertain. The
  // checks after it want a clear column at both sides, which shows the padding is enough for the
  // outline.
  EXPECT_GE(outlinedInk.width(), plainInk.width() + 2);
  EXPECT_GT(outlinedInk.left, 0);
  EXPECT_LT(outlinedInk.right, outlined.width - 1);
}

TEST(DeviceText, FillIsPremultipliedAndTheStrokeLiesUnderIt) {
  gx::FontDefinition font = definition(48);
  font._fontFillColor = gx::Color3B::RED;
  // Half alpha makes premultiplying visible: full red, 255, is stored as 128 where the glyph
  // covers the pixel completely. Without it the red byte would stay 255 and exceed the alpha.
  font._fontAlpha = 128;
  Bitmap bitmap = render("I", font, Device::TextAlign::CENTER);
  ASSERT_FALSE(bitmap.data.isNull());
  int fullPixels = 0;
  const unsigned char* pixels = bitmap.data.getBytes();
  for (int i = 0; i < bitmap.width * bitmap.height; ++i) {
    const unsigned char* p = pixels + i * 4;
    EXPECT_LE(p[0], p[3]) << "colour never exceeds alpha when premultiplied";
    EXPECT_EQ(p[1], 0);
    // Smoothed edge pixels have less alpha than 128, so the exact red value is checked where
    // coverage is full.
    if (p[3] == 128) {
      ++fullPixels;
      EXPECT_EQ(p[0], 128);
    }
  }
  EXPECT_GT(fullPixels, 20) << "the stem of the I is fully covered";

  // An opaque fill and outline let the two be told apart by pure colour. A stroke drawn over the
  // fill would cover part of the stem in blue; blended pixels at the border count for neither
  // colour.
  font._fontAlpha = 255;
  font._stroke = {true, gx::Color3B::BLUE, 255, 4.0f};
  bitmap = render("I", font, Device::TextAlign::CENTER);
  int red = 0, blue = 0;
  pixels = bitmap.data.getBytes();
  for (int i = 0; i < bitmap.width * bitmap.height; ++i) {
    const unsigned char* p = pixels + i * 4;
    if (p[3] == 255 && p[0] == 255 && p[2] == 0) ++red;
    if (p[3] == 255 && p[2] == 255 && p[0] == 0) ++blue;
  }
  EXPECT_GT(red, 20) << "the fill covers the inside";
  EXPECT_GT(blue, 20) << "the outline shows around it";
}

TEST(DeviceText, FontNamesAreLookedUpByBareNameWithFallbackToTheSystemFont) {
  const Bitmap system = render("Bold?", definition(30), Device::TextAlign::LEFT);
  gx::FontDefinition missing = definition(30);
  missing._fontName = "No Such Font Anywhere";
  // Equal width and height stand for the same face having been used, as the missing name is
  // replaced by the system font.
  const Bitmap fallback = render("Bold?", missing, Device::TextAlign::LEFT);
  ASSERT_FALSE(fallback.data.isNull());
  EXPECT_EQ(fallback.width, system.width);
  EXPECT_EQ(fallback.height, system.height);

  // A path with a directory and an extension asks for the bare name: the bold face here.
  gx::FontDefinition bold = definition(30);
  // If the bare name were not found, the fallback would give the same width as the system
  // rendering, so the strictly greater width below proves that the bold face was picked.
  bold._fontName = "fonts/some/where/DejaVuSans-Bold.ttf";
  const Bitmap boldBitmap = render("Bold?", bold, Device::TextAlign::LEFT);
  ASSERT_FALSE(boldBitmap.data.isNull());
  EXPECT_GT(boldBitmap.width, system.width);
}

TEST(DeviceText, TextThatCannotBeDrawnGivesNothingAndLeavesTheOutputs) {
  // Odd starting values reveal any write to the outputs. Null and empty text are both covered.
  int width = -7, height = -7;
  bool premultiplied = false;
  EXPECT_TRUE(Device::getTextureDataForText(nullptr, definition(20), Device::TextAlign::CENTER, width, height,
                                            premultiplied)
                  .isNull());
  EXPECT_TRUE(Device::getTextureDataForText("", definition(20), Device::TextAlign::CENTER, width, height,
                                            premultiplied)
                  .isNull());
  EXPECT_EQ(width, -7);
  EXPECT_EQ(height, -7);
  EXPECT_FALSE(premultiplied);

  // Not UTF-8: measures nothing and draws nothing, but a box still gives a (clear) bitmap.
  const Bitmap invalid = render("\xff\xfe bad", definition(20, 64, 32), Device::TextAlign::CENTER);
  ASSERT_EQ(invalid.width, 64);
  EXPECT_TRUE(drawnBox(invalid).empty());
}

TEST(DeviceText, HugeBoxesAreCutBeforeAnythingIsAllocated) {
  const Bitmap bitmap = render("x", definition(12, 1e9f, 1e9f), Device::TextAlign::TOP_LEFT);
  EXPECT_EQ(bitmap.width, Device::kMaxTextBitmapSide);
  EXPECT_EQ(bitmap.height, Device::kMaxTextBitmapSide);
  // 1e30 does not fit in an int, and converting such a float is undefined in C++, so the limit has
  // to be applied before the conversion. The stroke is just as large because its padding adds to
  // the size on both sides, and the negative height covers the other end of the range.
  gx::FontDefinition stroked = definition(12, 1e30f, -5);
  stroked._stroke = {true, gx::Color3B::BLACK, 255, 1e30f};
  const Bitmap wide = render("x", stroked, Device::TextAlign::TOP_LEFT);
  EXPECT_LE(wide.width, Device::kMaxTextBitmapSide);
  EXPECT_LE(wide.height, Device::kMaxTextBitmapSide);
}

TEST(DeviceText, WordsWrapInsideANarrowBox) {
  const Bitmap one = render("alpha", definition(20), Device::TextAlign::LEFT);
  // The width is fixed at 80 and the height left open, so the bitmap grows with the lines. No two
  // of the three words fit side by side, which gives three lines.
  const Bitmap wrapped = render("alpha beta gamma", definition(20, 80, 0), Device::TextAlign::LEFT);
  ASSERT_FALSE(wrapped.data.isNull());
  EXPECT_EQ(wrapped.width, 80);
  EXPECT_EQ(wrapped.height, 3 * one.height) << "three lines of one line's height";
}

TEST(Device, DpiIsScaleTimesTheIdiomsDensityComputedOnce) {
  host::mainScreen().scale = 2;
  host::mainScreen().idiom = host::Idiom::Phone;
  // 326 at scale 2 means a density of 163 for the phone. The value is kept for the whole process,
  // so this must be the first getDPI call made in it; an earlier one with another screen would fix
  // a different number.
  EXPECT_EQ(Device::getDPI(), 326);
  host::mainScreen().idiom = host::Idiom::Pad;
  EXPECT_EQ(Device::getDPI(), 326) << "kept from the first call";
  // The screen is shared by the whole process, so its defaults are restored for the tests that run
  // later.
  host::mainScreen() = host::Screen();
}

}  // namespace
