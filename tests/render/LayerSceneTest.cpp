// One headless scene holding every drawing node of the 2D toolbox, each in its own 80 x 80
// cell, probed at points computed from the geometry: colour inside, background outside and
// the right side of every edge. Tolerances: 3 per channel for flat colours (float-to-byte
// rounding), more where the colour is interpolated or faded (stated at the probe).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RenderTestHelpers.h"
#include "2d/ClippingNode.h"
#include "2d/ClippingRectangleNode.h"
#include "2d/DrawNode.h"
#include "2d/Layer.h"
#include "2d/MotionStreak.h"
#include "2d/ProgressTimer.h"
#include "2d/RenderTexture.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "2d/SceneUtils.h"
#include "host/ImageWriter.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"

using gx::Color4B;
using gx::Color4F;
using gx::Vec2;
using gxtest::Pixel;

namespace {

constexpr int kCell = 80;
const Pixel kBackground{0, 0, 0, 255};

struct CellProbe {
  const char* label;
  int column, row;  // the cell
  int x, y;         // inside the cell
  Pixel expected;
  int tolerance;
};

// A plain node at the cell's lower-left corner, so shapes use cell coordinates.
gx::Node* addCell(gx::Scene* scene, int column, int row) {
  gx::Node* cell = gx::Node::create();
  cell->setPosition(Vec2(static_cast<float>(column * kCell), static_cast<float>(row * kCell)));
  scene->addChild(cell);
  return cell;
}

using gxtest::solidRect;

gx::Texture2D* textureOf(const std::vector<uint8_t>& rgba, int width, int height) {
  auto* texture = new gx::Texture2D();
  texture->initWithData(rgba.data(), static_cast<ssize_t>(rgba.size()), gx::Texture2D::PixelFormat::RGBA8888,
                        width, height, gx::Size(static_cast<float>(width), static_cast<float>(height)));
  texture->autorelease();
  return texture;
}

using gxtest::whiteTexture;

// 4 x 4 white texels: the left two columns at alpha 0.25, the right two opaque.
gx::Texture2D* halfTransparentTexture() {
  std::vector<uint8_t> rgba(4 * 4 * 4, 255);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 2; ++column) rgba[(row * 4 + column) * 4 + 3] = 64;
  }
  gx::Texture2D* texture = textureOf(rgba, 4, 4);
  texture->setAliasTexParameters();
  return texture;
}

}  // namespace

TEST(LayerScene, EveryNodeDrawsWhereItsGeometrySays) {
  gxtest::SceneHarness harness(5 * kCell, 3 * kCell);
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  harness.director()->setClearColor(Color4F(0, 0, 0, 1));
  gx::Scene* scene = harness.scene();

  // (0, 0) gradient from red at the top to blue at the bottom.
  auto* gradient = gx::LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
  gradient->setContentSize(gx::Size(kCell, kCell));
  addCell(scene, 0, 0)->addChild(gradient);

  // (1, 0) a dot of radius 20 at the centre.
  auto* dot = gx::DrawNode::create();
  dot->drawDot(Vec2(40, 40), 20, Color4F(0, 1, 0, 1));
  addCell(scene, 1, 0)->addChild(dot);

  // (2, 0) a segment of radius 8 with round caps.
  auto* segment = gx::DrawNode::create();
  segment->drawSegment(Vec2(10, 40), Vec2(70, 40), 8, Color4F(1, 1, 0, 1));
  addCell(scene, 2, 0)->addChild(segment);

  // (3, 0) a red square with a blue border 4 wide on each side of its edges.
  auto* polygon = gx::DrawNode::create();
  const Vec2 square[4] = {Vec2(20, 20), Vec2(60, 20), Vec2(60, 60), Vec2(20, 60)};
  polygon->drawPolygon(square, 4, Color4F(1, 0, 0, 1), 4, Color4F(0, 0, 1, 1));
  addCell(scene, 3, 0)->addChild(polygon);

  // (4, 0) a quadratic curve through (40, 57.5) and a cubic one through (40, 25).
  auto* curves = gx::DrawNode::create();
  curves->drawQuadBezier(Vec2(10, 40), Vec2(40, 75), Vec2(70, 40), 20, Color4F(1, 1, 1, 1));
  curves->drawCubicBezier(Vec2(10, 10), Vec2(10, 30), Vec2(70, 30), Vec2(70, 10), 20, Color4F(1, 1, 1, 1));
  addCell(scene, 4, 0)->addChild(curves);

  // (0, 1) nested stencils: only their overlap (30..50)² shows the child.
  auto* outer = gx::ClippingNode::create(solidRect(Vec2(10, 10), Vec2(50, 50)));
  auto* inner = gx::ClippingNode::create(solidRect(Vec2(30, 30), Vec2(70, 70)));
  inner->addChild(gx::LayerColor::create(Color4B(255, 0, 255, 255), kCell, kCell));
  outer->addChild(inner);
  addCell(scene, 0, 1)->addChild(outer);

  // (1, 1) an inverted stencil: everything but (20..60)².
  auto* inverted = gx::ClippingNode::create(solidRect(Vec2(20, 20), Vec2(60, 60)));
  inverted->setInverted(true);
  inverted->addChild(gx::LayerColor::create(Color4B(0, 255, 255, 255), kCell, kCell));
  addCell(scene, 1, 1)->addChild(inverted);

  // (2, 1) a scissor rectangle (20, 20, 40, 40).
  auto* scissor = gx::ClippingRectangleNode::create(gx::Rect(20, 20, 40, 40));
  scissor->addChild(gx::LayerColor::create(Color4B(255, 128, 0, 255), kCell, kCell));
  addCell(scene, 2, 1)->addChild(scissor);

  // (3, 1) a streak 10 wide from (10, 40) to (70, 40).
  auto* streak = gx::MotionStreak::create(1.0f, 1.0f, 10.0f, gx::Color3B(128, 255, 0), whiteTexture(2, 2));
  addCell(scene, 3, 1)->addChild(streak);

  // (4, 1) a render texture: blue, its left half red, a green band along its bottom.
  auto* target = gx::RenderTexture::create(64, 64);
  target->setPosition(Vec2(40, 40));  // its sprite covers (8..72)²
  addCell(scene, 4, 1)->addChild(target);
  target->beginWithClear(0, 0, 1, 1);
  gx::DrawNode* picture = gx::DrawNode::create();
  picture->drawSolidRect(Vec2(0, 0), Vec2(32, 64), Color4F(1, 0, 0, 1));
  picture->drawSolidRect(Vec2(0, 0), Vec2(64, 16), Color4F(0, 1, 0, 1));
  picture->visit();
  target->end();

  // (0, 2) an alpha-threshold stencil: a sprite over (10..70)² whose left half has alpha
  // 0.25; with a threshold of 0.5 only its right half (40..70) counts.
  gx::Sprite* stencilSprite = gx::Sprite::createWithTexture(halfTransparentTexture());
  stencilSprite->setScale(15);
  stencilSprite->setPosition(Vec2(40, 40));
  auto* alphaClip = gx::ClippingNode::create(stencilSprite);
  alphaClip->setAlphaThreshold(0.5f);
  alphaClip->addChild(gx::LayerColor::create(Color4B(255, 255, 255, 255), kCell, kCell));
  addCell(scene, 0, 2)->addChild(alphaClip);

  // (1, 2) a radial timer at 25 %: the upper right quarter of a 64-point sprite at (8..72)².
  auto* radial = gx::ProgressTimer::create(gx::Sprite::createWithTexture(whiteTexture(64, 64)));
  radial->setPosition(Vec2(40, 40));
  radial->setPercentage(25);
  addCell(scene, 1, 2)->addChild(radial);

  // (2, 2) a bar timer at 50 % growing rightwards from the left edge: (8..40) x (8..72).
  auto* bar = gx::ProgressTimer::create(gx::Sprite::createWithTexture(whiteTexture(64, 64)));
  bar->setType(gx::ProgressTimer::Type::BAR);
  bar->setMidpoint(Vec2(0, 0.5f));
  bar->setBarChangeRate(Vec2(1, 0));
  bar->setPosition(Vec2(40, 40));
  bar->setPercentage(50);
  addCell(scene, 2, 2)->addChild(bar);

  // The first frame enters the scene; the streak's update runs from the second on.
  harness.drawFrame();
  streak->setPosition(Vec2(10, 40));
  harness.drawFrame();
  streak->setPosition(Vec2(70, 40));
  harness.drawFrame();

  // Gradient colour at row y: blue at the bottom edge, red at the top.
  auto gradientAt = [](int y) {
    const float f = (static_cast<float>(y) + 0.5f) / kCell;
    return Pixel{static_cast<uint8_t>(std::lround(255 * f)), 0,
                 static_cast<uint8_t>(std::lround(255 * (1 - f))), 255};
  };
  const Pixel green{0, 255, 0, 255}, yellow{255, 255, 0, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  const Pixel magenta{255, 0, 255, 255}, cyan{0, 255, 255, 255}, orange{255, 128, 0, 255};
  const Pixel lime{128, 255, 0, 255}, white{255, 255, 255, 255};
  const std::vector<CellProbe> probes = {
      {"gradient bottom", 0, 0, 40, 2, gradientAt(2), 3},
      {"gradient middle", 0, 0, 40, 40, gradientAt(40), 3},
      {"gradient top", 0, 0, 40, 77, gradientAt(77), 3},
      {"dot centre", 1, 0, 40, 40, green, 3},
      {"dot inside rim", 1, 0, 54, 40, green, 3},
      {"dot outside rim", 1, 0, 64, 40, kBackground, 3},
      {"dot quad corner, outside the disc", 1, 0, 57, 57, kBackground, 3},
      {"segment body", 2, 0, 40, 45, yellow, 3},
      {"segment beyond its side", 2, 0, 40, 50, kBackground, 3},
      {"segment round cap", 2, 0, 4, 40, yellow, 3},
      {"segment cap corner cut", 2, 0, 3, 47, kBackground, 3},
      {"polygon fill", 3, 0, 40, 40, red, 3},
      {"polygon border on the edge", 3, 0, 20, 40, blue, 3},
      {"polygon border outside the edge", 3, 0, 17, 40, blue, 3},
      {"polygon border inside the edge", 3, 0, 22, 40, blue, 3},
      {"beyond the border", 3, 0, 13, 40, kBackground, 3},
      {"fill inside the border", 3, 0, 27, 40, red, 3},
      {"below both curves", 4, 0, 40, 40, kBackground, 3},
      {"nested overlap", 0, 1, 40, 40, magenta, 3},
      {"outer stencil only", 0, 1, 20, 20, kBackground, 3},
      {"inner stencil only", 0, 1, 60, 60, kBackground, 3},
      {"outside both stencils", 0, 1, 5, 75, kBackground, 3},
      {"inverted: inside the stencil", 1, 1, 40, 40, kBackground, 3},
      {"inverted: below it", 1, 1, 10, 10, cyan, 3},
      {"inverted: right of it", 1, 1, 70, 40, cyan, 3},
      {"inverted: above it", 1, 1, 40, 70, cyan, 3},
      {"scissor inside", 2, 1, 40, 40, orange, 3},
      {"scissor first pixel", 2, 1, 20, 20, orange, 3},
      {"scissor left of it", 2, 1, 19, 40, kBackground, 3},
      {"scissor right of it", 2, 1, 60, 40, kBackground, 3},
      {"scissor above it", 2, 1, 40, 60, kBackground, 3},
      // The streak's points have faded by 1/60 at most: up to 5 below the colour.
      {"streak middle", 3, 1, 40, 40, lime, 5},
      {"streak near its side", 3, 1, 40, 44, lime, 5},
      {"beyond the streak's side", 3, 1, 40, 47, kBackground, 3},
      {"render texture, left half", 4, 1, 24, 48, red, 0},
      {"render texture, right half", 4, 1, 56, 48, blue, 0},
      {"render texture, bottom band", 4, 1, 56, 12, green, 0},
      {"beyond the render texture", 4, 1, 76, 48, kBackground, 0},
      {"alpha stencil, opaque half", 0, 2, 55, 40, white, 3},
      {"alpha stencil, its last column", 0, 2, 69, 40, white, 3},
      {"alpha stencil, transparent half", 0, 2, 25, 40, kBackground, 3},
      {"alpha stencil, beyond it", 0, 2, 75, 40, kBackground, 3},
      {"radial, upper right", 1, 2, 56, 56, white, 0},
      {"radial, upper left", 1, 2, 24, 56, kBackground, 0},
      {"radial, lower right", 1, 2, 56, 24, kBackground, 0},
      {"radial, lower left", 1, 2, 24, 24, kBackground, 0},
      {"bar, left half", 2, 2, 20, 40, white, 0},
      {"bar, its last column", 2, 2, 39, 40, white, 0},
      {"bar, right half", 2, 2, 40, 40, kBackground, 0},
  };
  for (const CellProbe& probe : probes) {
    EXPECT_TRUE(gxtest::pixelNear(
        probe.label, harness.pixelAt(probe.column * kCell + probe.x, probe.row * kCell + probe.y),
        probe.expected, probe.tolerance));
  }

  // The 2-pixel curves cross these small windows around their computed midpoints.
  auto whiteIn = [&](int x0, int y0, int x1, int y1) {
    return harness.countPixels(4 * kCell + x0, y0, 4 * kCell + x1, y1, [](const Pixel& p) {
      return p.near(Pixel{255, 255, 255, 255}, 3);
    });
  };
  EXPECT_GT(whiteIn(39, 55, 42, 60), 0) << "the quadratic curve misses (40, 57.5)";
  EXPECT_GT(whiteIn(39, 23, 42, 28), 0) << "the cubic curve misses (40, 25)";

  // The captured screen decodes to exactly this frame (without its alpha).
  const std::string capturePath = gxtest::SceneHarness::outputPath("layer_scene_capture.png");
  bool captured = false;
  gx::utils::captureScreen([&](bool ok, const std::string&) { captured = ok; }, capturePath);
  harness.drawFrame();
  ASSERT_TRUE(captured);
  gx::Image image;
  ASSERT_TRUE(image.initWithImageFile(capturePath));
  const std::vector<uint8_t> topDown =
      host::flipRowsVertically(harness.frame().data(), harness.width(), harness.height(), 4);
  int mismatches = 0;
  for (int i = 0; i < harness.width() * harness.height(); ++i) {
    for (int c = 0; c < 3; ++c) mismatches += image.getData()[3 * i + c] != topDown[4 * i + c];
  }
  EXPECT_EQ(mismatches, 0);

  if (::testing::Test::HasFailure()) {
    harness.save(gxtest::SceneHarness::outputPath("layer_scene.png"));
  }
}
