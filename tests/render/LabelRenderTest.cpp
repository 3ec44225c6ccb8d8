// One headless frame of labels of every kind, probed where their letters' geometry says the
// glyphs, their outlines, shadows and glows must be: TrueType plain, outlined and with a
// shadow, a distance-field glow, a bitmap font and a character map. The glyphs are full
// blocks (U+2588 from DejaVu; the fixtures' solid cells), so their boxes are solid.
#include <gtest/gtest.h>

#include <string>

#include "RenderTestHelpers.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "support/SceneHarness.h"
#include "unit/text/TextFixtures.h"

using gx::Label;
using gx::TTFConfig;
using gxtest::Pixel;

namespace {

const char* const kBlock = "\xe2\x96\x88";  // U+2588

// A letter's glyph box on screen (pixels, GL's origin at the bottom left).
struct GlyphBox {
  float left, bottom, right, top;
  float midX() const { return (left + right) / 2; }
  float midY() const { return (bottom + top) / 2; }
};

GlyphBox boxOf(Label* label, int index) {
  const Label::LetterInfo& letter = label->getLettersInfo()[static_cast<size_t>(index)];
  const gx::Vec2 origin = label->getPosition();  // anchored at the bottom left
  const float left = origin.x + letter.position.x;
  const float top = origin.y + letter.position.y;
  return {left, top - letter.contentSize.height, left + letter.contentSize.width, top};
}

class LabelRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  Label* place(Label* label, float x, float y) {
    EXPECT_NE(label, nullptr);
    label->setAnchorPoint(gx::Vec2::ANCHOR_BOTTOM_LEFT);
    label->setPosition(x, y);
    engine_.scene()->addChild(label);
    return label;
  }
  Pixel at(float x, float y) { return engine_.pixelAt(static_cast<int>(x), static_cast<int>(y)); }
  void TearDown() override {
    if (HasFailure()) engine_.save(gxtest::SceneHarness::outputPath("label_render_failure.png"));
  }

  gxtest::SceneHarness engine_{256, 256, gxtest::SceneHarness::View::Flat2D};
};

using gxtest::kBlack;
using gxtest::kBlue;
using gxtest::kGreen;
using gxtest::kRed;
const Pixel kYellow{255, 255, 0, 255};
using gxtest::kWhite;

TEST_F(LabelRenderTest, EveryKindAndEffectDrawsWhereItsGeometrySays) {
  Label* plain = place(Label::createWithTTF(TTFConfig(textfix::kDejaVuSans, 40), kBlock), 10, 180);
  plain->setTextColor(gx::Color4B::WHITE);

  Label* outlined = place(Label::createWithTTF(TTFConfig(textfix::kDejaVuSans, 40), kBlock), 140, 180);
  outlined->setTextColor(gx::Color4B::RED);
  outlined->enableOutline(gx::Color4B::GREEN, 4);

  Label* shadowed = place(Label::createWithTTF(TTFConfig(textfix::kDejaVuSans, 40), kBlock), 10, 100);
  shadowed->setTextColor(gx::Color4B::WHITE);
  shadowed->enableShadow(gx::Color4B::BLUE, gx::Size(8, -8));

  Label* glowing = place(Label::createWithTTF(TTFConfig(textfix::kDejaVuSans, 50), kBlock), 140, 100);
  glowing->setTextColor(gx::Color4B::RED);
  glowing->enableGlow(gx::Color4B::GREEN);

  Label* bitmap = place(Label::createWithBMFont(textfix::monoFnt(), kBlock), 20, 20);
  bitmap->setColor(gx::Color3B::BLUE);

  Label* map = place(Label::createWithCharMap(textfix::digitsPlist()), 150, 20);
  map->setString("@");  // the solid cell
  map->setColor(gx::Color3B::YELLOW);

  engine_.drawFrame();

  // Plain: the block's inside is the text colour, beside it the background.
  const GlyphBox p = boxOf(plain, 0);
  EXPECT_TRUE(pixelNear("plain inside", at(p.midX(), p.midY()), kWhite, 8));
  EXPECT_TRUE(pixelNear("plain left of it", at(p.left - 3, p.midY()), kBlack, 8));
  EXPECT_TRUE(pixelNear("plain above it", at(p.midX(), p.top + 3), kBlack, 8));

  // Outline: the fill inside, the ring (4 pixels) just inside the widened box.
  const GlyphBox o = boxOf(outlined, 0);
  EXPECT_GT(o.right - o.left, p.right - p.left + 6);
  EXPECT_TRUE(pixelNear("outline fill", at(o.midX(), o.midY()), kRed, 12));
  EXPECT_TRUE(pixelNear("outline ring", at(o.left + 2, o.midY()), kGreen, 40));
  EXPECT_TRUE(pixelNear("outline beside", at(o.left - 3, o.midY()), kBlack, 8));

  // Shadow: the same block 8 pixels right and down, under the text.
  const GlyphBox s = boxOf(shadowed, 0);
  EXPECT_TRUE(pixelNear("shadowed text", at(s.midX(), s.midY()), kWhite, 8));
  EXPECT_TRUE(pixelNear("shadow", at(s.right + 4, s.midY() - 4), kBlue, 8));
  EXPECT_TRUE(pixelNear("shadow corner", at(s.right + 4, s.top - 4), kBlack, 8));

  // Glow: the text colour inside the distance field's edge, some glow colour just outside.
  const GlyphBox g = boxOf(glowing, 0);
  const Pixel inside = at(g.midX(), g.midY());
  EXPECT_TRUE(pixelNear("glow inside", inside, kRed, 16));
  const Pixel halo = at(g.left + 1, g.midY());
  EXPECT_GT(halo.g, 16) << gxtest::describe(halo);
  EXPECT_LT(halo.r, 128) << gxtest::describe(halo);

  // The bitmap font's solid cell in the label colour, 10 x 20 points.
  const GlyphBox b = boxOf(bitmap, 0);
  EXPECT_FLOAT_EQ(b.right - b.left, 10);
  EXPECT_FLOAT_EQ(b.top - b.bottom, 20);
  EXPECT_TRUE(pixelNear("bitmap inside", at(b.midX(), b.midY()), kBlue, 8));
  EXPECT_TRUE(pixelNear("bitmap corner", at(b.left + 1, b.bottom + 1), kBlue, 8));
  EXPECT_TRUE(pixelNear("bitmap beside", at(b.right + 2, b.midY()), kBlack, 8));

  // The character map's solid cell, 16 x 24.
  const GlyphBox m = boxOf(map, 0);
  EXPECT_FLOAT_EQ(m.right - m.left, 16);
  EXPECT_TRUE(pixelNear("map inside", at(m.midX(), m.midY()), kYellow, 8));
  EXPECT_TRUE(pixelNear("map beside", at(m.right + 2, m.midY()), kBlack, 8));
  const int lit =
      engine_.countPixels(static_cast<int>(m.left), static_cast<int>(m.bottom), static_cast<int>(m.right),
                          static_cast<int>(m.top), [](const Pixel& px) { return px.r > 200 && px.g > 200; });
  EXPECT_EQ(lit, 16 * 24);
}

TEST_F(LabelRenderTest, AllPagesOfALabelDrawInOneCommand) {
  // 52 glyphs at 100 points fill more than one page.
  std::string text;
  for (char c = 'A'; c <= 'Z'; ++c) text += c;
  for (char c = 'a'; c <= 'z'; ++c) text += c;
  Label* label = place(Label::createWithTTF(TTFConfig(textfix::kDejaVuSansMono, 100), text), 0, 0);
  engine_.drawFrame();
  ASSERT_EQ(label->getBatchNodes().size(), 2u);
  // The text runs off the surface: the pixels of its first letter are enough.
  const GlyphBox first = boxOf(label, 0);
  EXPECT_GT(engine_.countPixels(static_cast<int>(first.left), static_cast<int>(first.bottom),
                                static_cast<int>(first.right), static_cast<int>(first.top),
                                [](const Pixel& px) { return px.r > 128; }),
            100);
  EXPECT_EQ(engine_.drawCalls(), 2);
}

}  // namespace
