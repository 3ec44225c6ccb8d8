// Sprite behaviour on real textures: the stand-in white texture, texture coordinates of
// plain, flipped and rotated rectangles, trimmed frames inside their untrimmed size, vertex
// colours under premultiplied opacity, and the visibility test kept between frames.
#include <gtest/gtest.h>

#include <vector>

#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"

using gx::Rect;
using gx::Size;
using gx::Sprite;
using gx::Vec2;

namespace {

// A texture of width x height opaque pixels of one colour.
gx::Texture2D* solidTexture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = r;
    pixels[i + 1] = g;
    pixels[i + 2] = b;
    pixels[i + 3] = 255;
  }
  auto* texture = new gx::Texture2D();
  texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                        gx::Texture2D::PixelFormat::RGBA8888, width, height,
                        Size(static_cast<float>(width), static_cast<float>(height)));
  texture->autorelease();
  return texture;
}

void expectUV(const gx::V3F_C4B_T2F& vertex, float u, float v, const char* which) {
  EXPECT_FLOAT_EQ(vertex.texCoords.u, u) << which;
  EXPECT_FLOAT_EQ(vertex.texCoords.v, v) << which;
}

class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(SpriteTest, AnEmptySpriteShowsTheWhiteStandInTexture) {
  Sprite* sprite = Sprite::create();
  ASSERT_NE(sprite, nullptr);
  gx::Texture2D* white = engine_.director()->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(sprite->getTexture(), white);
  EXPECT_EQ(white->getPixelsWide(), 2);
  EXPECT_TRUE(sprite->getTextureRect().equals(Rect::ZERO));
  EXPECT_TRUE(sprite->getContentSize().equals(Size::ZERO));
  EXPECT_TRUE(sprite->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
  // The same stand-in serves every sprite.
  EXPECT_EQ(Sprite::create()->getTexture(), white);
}

TEST_F(SpriteTest, TextureCoordinatesFollowFlipsAndRotation) {
  Sprite* plain = Sprite::createWithTexture(solidTexture(64, 32, 255, 0, 0), Rect(0, 0, 64, 32));
  const gx::V3F_C4B_T2F_Quad& quad = plain->getQuad();
  expectUV(quad.bl, 0, 1, "bottom-left");
  expectUV(quad.tr, 1, 0, "top-right");
  plain->setFlippedX(true);
  expectUV(quad.bl, 1, 1, "flipped bottom-left");
  expectUV(quad.tr, 0, 0, "flipped top-right");
  plain->setFlippedY(true);
  expectUV(quad.bl, 1, 0, "flipped both bottom-left");

  // A 20 x 10 image stored turned at (4, 8) of a 64 x 64 texture.
  Sprite* turned = Sprite::createWithTexture(solidTexture(64, 64, 0, 255, 0), Rect(4, 8, 20, 10), true);
  const gx::V3F_C4B_T2F_Quad& r = turned->getQuad();
  expectUV(r.bl, 4 / 64.f, 8 / 64.f, "rotated bottom-left");
  expectUV(r.br, 4 / 64.f, 28 / 64.f, "rotated bottom-right");
  expectUV(r.tl, 14 / 64.f, 8 / 64.f, "rotated top-left");
  expectUV(r.tr, 14 / 64.f, 28 / 64.f, "rotated top-right");
  // The quad keeps the image's own proportions.
  EXPECT_FLOAT_EQ(r.tr.vertices.x - r.bl.vertices.x, 20);
  EXPECT_FLOAT_EQ(r.tr.vertices.y - r.bl.vertices.y, 10);
}

TEST_F(SpriteTest, ATrimmedFrameSitsInsideItsUntrimmedSize) {
  gx::SpriteFrame* frame = gx::SpriteFrame::createWithTexture(
      solidTexture(128, 128, 0, 0, 255), Rect(0, 0, 50, 40), false, Vec2(10, -5), Size(100, 100));
  Sprite* sprite = Sprite::createWithSpriteFrame(frame);
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(sprite->getContentSize().equals(Size(100, 100)));
  EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(35, 25)));
  EXPECT_FLOAT_EQ(sprite->getQuad().bl.vertices.x, 35);
  EXPECT_FLOAT_EQ(sprite->getQuad().tr.vertices.y, 65);
  EXPECT_TRUE(sprite->isFrameDisplayed(frame));

  // Flipping mirrors the trim offset.
  sprite->setFlippedX(true);
  EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(15, 25)));

  // What the sprite reports as its frame describes the same rectangle.
  gx::SpriteFrame* shown = sprite->getSpriteFrame();
  EXPECT_TRUE(shown->getRect().equals(frame->getRect()));
  EXPECT_TRUE(shown->getOriginalSize().equals(Size(100, 100)));
}

TEST_F(SpriteTest, OpacityMultipliesTheColourOfPremultipliedTextures) {
  Sprite* sprite = Sprite::createWithTexture(solidTexture(4, 4, 255, 255, 255), Rect(0, 0, 4, 4));
  sprite->setOpacityModifyRGB(true);
  sprite->setColor(gx::Color3B(255, 128, 0));
  sprite->setOpacity(128);
  const gx::Color4B& colour = sprite->getQuad().tl.colors;
  EXPECT_EQ(colour, gx::Color4B(128, 64, 0, 128));

  sprite->setOpacityModifyRGB(false);
  EXPECT_EQ(sprite->getQuad().br.colors, gx::Color4B(255, 128, 0, 128));
}

TEST_F(SpriteTest, BlendFollowsTheTexturesPremultipliedMark) {
  // Raw uploads are not premultiplied; decoded PNG files are.
  Sprite* raw = Sprite::createWithTexture(solidTexture(4, 4, 1, 2, 3));
  EXPECT_EQ(raw->getBlendFunc(), gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
  EXPECT_FALSE(raw->isOpacityModifyRGB());
}

TEST_F(SpriteTest, VisibilityIsTestedAgainOnlyWhenTheTransformChanged) {
  gx::Scene* scene = engine_.scene();
  Sprite* sprite = Sprite::createWithTexture(solidTexture(8, 8, 255, 255, 0));
  sprite->setPosition(-100, -100);
  scene->addChild(sprite);
  engine_.drawFrame();
  EXPECT_EQ(engine_.drawCalls(), 0);
  engine_.drawFrame();
  EXPECT_EQ(engine_.drawCalls(), 0);

  sprite->setPosition(32, 32);
  engine_.drawFrame();
  EXPECT_EQ(engine_.drawCalls(), 1);
  EXPECT_EQ(engine_.pixelAt(32, 32).r, 255);
  EXPECT_EQ(engine_.pixelAt(32, 32).b, 0);
}

// Sprites of one texture drawn one after another share one command and one draw; the sharing
// must stop wherever another command comes between them or the texture changes, or a sprite
// would be drawn before what the visit put under it, or with another sprite's texture.
TEST_F(SpriteTest, SpritesShareADrawOnlyWhereTheOrderAllows) {
  gx::Scene* scene = engine_.scene();
  gx::Texture2D* red = solidTexture(8, 8, 255, 0, 0);
  gx::Texture2D* blue = solidTexture(8, 8, 0, 0, 255);
  auto add = [scene](gx::Node* node, float x, float y) {
    node->setPosition(x, y);
    scene->addChild(node);
  };
  for (int i = 0; i < 4; ++i) add(Sprite::createWithTexture(red), 4.0f + 8 * i, 56);  // one draw
  // Red, then a green layer over it, then red again: red must end on top.
  add(Sprite::createWithTexture(red), 8, 8);
  add(gx::LayerColor::create(gx::Color4B(0, 255, 0, 255), 16, 16), 0, 0);
  add(Sprite::createWithTexture(red), 8, 8);
  // Red, then blue at the same place: blue on top, in its own colour.
  add(Sprite::createWithTexture(red), 40, 8);
  add(Sprite::createWithTexture(blue), 40, 8);
  engine_.drawFrame();

  EXPECT_TRUE(gxtest::pixelNear("the four in a row", engine_.pixelAt(28, 56), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(gxtest::pixelNear("red over the layer", engine_.pixelAt(8, 8), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(gxtest::pixelNear("the layer around it", engine_.pixelAt(14, 14), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(gxtest::pixelNear("blue over red", engine_.pixelAt(40, 8), {0, 0, 255, 255}, 0));
  // The row with the first red sprite, the layer, the next two red sprites, blue.
  EXPECT_EQ(engine_.drawCalls(), 4);
}

// A sprite that joined the run of the sprite before it keeps no command of its own; once the
// run breaks at it, it draws with one made then, in its own texture, and rejoins the run later.
TEST_F(SpriteTest, ASpriteThatJoinedARunDrawsAloneWhenTheRunBreaksThere) {
  gx::Scene* scene = engine_.scene();
  gx::Texture2D* red = solidTexture(8, 8, 255, 0, 0);
  gx::Texture2D* blue = solidTexture(8, 8, 0, 0, 255);
  blue->retain();  // no sprite holds it between the frames that show it
  Sprite* row[3];
  for (int i = 0; i < 3; ++i) {
    row[i] = Sprite::createWithTexture(red);
    row[i]->setPosition(4.0f + 8 * i, 32);
    scene->addChild(row[i]);
  }
  struct Frame {
    gx::Texture2D* middle;
    int drawCalls;
    uint8_t middleRed, middleBlue;
  };
  const Frame frames[] = {{red, 1, 255, 0}, {blue, 3, 0, 255}, {red, 1, 255, 0}, {blue, 3, 0, 255}};
  for (const Frame& frame : frames) {
    row[1]->setTexture(frame.middle);
    engine_.drawFrame();
    EXPECT_EQ(engine_.drawCalls(), frame.drawCalls);
    EXPECT_TRUE(gxtest::pixelNear("the first", engine_.pixelAt(4, 32), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(gxtest::pixelNear("the middle", engine_.pixelAt(12, 32),
                                  {frame.middleRed, 0, frame.middleBlue, 255}, 0));
    EXPECT_TRUE(gxtest::pixelNear("the last", engine_.pixelAt(20, 32), {255, 0, 0, 255}, 0));
  }
  blue->release();
}

TEST_F(SpriteTest, UnknownFramesAndFilesGiveNoSprite) {
  gxtest::LogCapture logs;
  EXPECT_EQ(Sprite::createWithSpriteFrameName("nobody.png"), nullptr);
  EXPECT_EQ(Sprite::create("no_such_image.png"), nullptr);
  EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
  EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
  Sprite* sprite = Sprite::create();
  sprite->setSpriteFrame(static_cast<gx::SpriteFrame*>(nullptr));
  sprite->setDisplayFrameWithAnimationName("no animation", 0);
  EXPECT_TRUE(logs.contains("no animation named"));
}

}  // namespace
