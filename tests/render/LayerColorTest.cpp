// Colour and gradient layers: the corner colours they compute from colour, opacity and the
// gradient's vector, their size changes, and what a translucent layer leaves on screen.
#include <gtest/gtest.h>

#include <vector>

#include "2d/Layer.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "support/SceneHarness.h"

using gx::Color4B;
using gx::Color4F;
using gx::Size;
using gx::Vec2;

namespace {

// Reads four entries from both sides without checking sizes, so `expected` needs at least four, in
// the order (0, 0), (w, 0), (0, h), (w, h). The 1e-5 tolerance absorbs float rounding yet is far
// below one byte step of 1/255, about 0.0039.
void expectCorners(const gx::LayerColor* layer, const std::vector<Color4F>& expected, const char* label) {
  const Color4F* corners = layer->getSquareColors();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(corners[i].r, expected[i].r, 1e-5f) << label << " corner " << i;
    EXPECT_NEAR(corners[i].g, expected[i].g, 1e-5f) << label << " corner " << i;
    EXPECT_NEAR(corners[i].b, expected[i].b, 1e-5f) << label << " corner " << i;
    EXPECT_NEAR(corners[i].a, expected[i].a, 1e-5f) << label << " corner " << i;
  }
}

class LayerColorTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test draws without a surface.
  void SetUp() override {
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    harness.director()->setClearColor(Color4F(0, 0, 0, 1));
  }
  // Layers created without a size take this one, which is where the 64 x 64 expectation comes
  // from.
  gxtest::SceneHarness harness{64, 64};
};

}  // namespace

TEST_F(LayerColorTest, CornerColoursAreTheDisplayedColourAndOpacity) {
  gx::LayerColor* layer = gx::LayerColor::create(Color4B(255, 0, 0, 128));
  // 128 / 255 is about 0.50196; writing 0.5 would miss by 0.002 and fail the tolerance.
  const Color4F half(1, 0, 0, 128 / 255.0f);
  expectCorners(layer, {half, half, half, half}, "created");
  EXPECT_EQ(layer->getContentSize(), Size(64, 64)) << "the window's size";
  EXPECT_EQ(layer->getBlendFunc(), gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);

  // The corners are read again after both setters, so they must follow changes made after
  // creation.
  layer->setOpacity(255);
  layer->setColor(gx::Color3B(0, 255, 0));
  const Color4F green(0, 1, 0, 1);
  expectCorners(layer, {green, green, green, green}, "recoloured");

  // Only the width changes: the height stays at the window's 64.
  layer->changeWidth(10);
  EXPECT_EQ(layer->getContentSize(), Size(10, 64));
  layer->changeWidthAndHeight(20, 30);
  EXPECT_EQ(layer->getContentSize(), Size(20, 30));
  EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = -1>");
}

TEST_F(LayerColorTest, GradientCornersFollowTheVector) {
  const Color4F red(1, 0, 0, 1), clearBlue(0, 0, 1, 0);
  const Color4B opaqueRed(255, 0, 0, 255), transparentBlue(0, 0, 255, 0);
  struct Case {
    const char* label;
    Vec2 along;
    std::vector<Color4F> corners;  // (0, 0), (w, 0), (0, h), (w, h)
  };
  // The start colour sits where the vector comes from. (0, -1) points down, so the two top
  // corners, entries 2 and 3, are red; (1, 0) makes the left corners, entries 0 and 2, red. A zero
  // vector leaves the start colour everywhere.
  const std::vector<Case> cases = {
      {"down", Vec2(0, -1), {clearBlue, clearBlue, red, red}},
      {"right", Vec2(1, 0), {red, clearBlue, red, clearBlue}},
      {"no direction",
       Vec2(0, 0),
       {Color4F(1, 0, 0, 1), Color4F(1, 0, 0, 1), Color4F(1, 0, 0, 1), Color4F(1, 0, 0, 1)}},
      // Compressed: a diagonal reaches the full colours at the far corners.
      {"diagonal", Vec2(1, 1), {red, Color4F(0.5f, 0, 0.5f, 0.5f), Color4F(0.5f, 0, 0.5f, 0.5f), clearBlue}},
  };
  for (const Case& c : cases) {
    gx::LayerGradient* gradient = gx::LayerGradient::create(opaqueRed, transparentBlue, c.along);
    expectCorners(gradient, c.corners, c.label);
  }

  // Without a vector the gradient runs downwards: the corners below show the end colour at the
  // bottom and the start colour on top.
  gx::LayerGradient* gradient = gx::LayerGradient::create(opaqueRed, transparentBlue);
  EXPECT_EQ(gradient->getStartColor(), gx::Color3B(255, 0, 0));
  EXPECT_EQ(gradient->getStartOpacity(), 255);
  EXPECT_EQ(gradient->getEndOpacity(), 0);
  gradient->setEndOpacity(255);
  gradient->setStartColor(gx::Color3B(0, 255, 0));
  expectCorners(gradient,
                {Color4F(0, 0, 1, 1), Color4F(0, 0, 1, 1), Color4F(0, 1, 0, 1), Color4F(0, 1, 0, 1)},
                "recoloured");
  // The node's opacity scales both ends.
  gradient->setOpacity(51);
  // Corner 0 has the end colour, opaque since setEndOpacity(255), so its alpha is 51 / 255 = 0.2.
  EXPECT_NEAR(gradient->getSquareColors()[0].a, 0.2f, 1e-5f);
  EXPECT_EQ(gradient->getDescription(), "<LayerGradient | Tag = -1>");
}

TEST_F(LayerColorTest, ATranslucentLayerBlendsOverWhatIsBelow) {
  auto* below = gx::LayerColor::create(Color4B(0, 0, 255, 255), 64, 64);
  // Added second, so it is drawn over the blue, but only for x below 32. There red gives 255 ·
  // 128/255 = 128 and the blue keeps 255 · 127/255 = 127.
  auto* above = gx::LayerColor::create(Color4B(255, 0, 0, 128), 32, 64);
  harness.scene()->addChild(below);
  harness.scene()->addChild(above);
  harness.drawFrame();
  // The blend applies to alpha too: 0.5 · 0.5 + 1 · 0.5 = 0.75.
  EXPECT_TRUE(
      gxtest::pixelNear("half red over blue", harness.pixelAt(16, 32), gxtest::Pixel{128, 0, 127, 191}, 2));
  // x = 48 lies right of the translucent layer, and opaque blue needs no rounding, hence tolerance
  // 0.
  EXPECT_TRUE(gxtest::pixelNear("blue alone", harness.pixelAt(48, 32), gxtest::Pixel{0, 0, 255, 255}, 0));
}
