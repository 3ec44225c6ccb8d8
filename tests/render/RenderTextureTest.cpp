// Render textures: their sizes and attachments, drawing between begin and end, reading the
// pixels back the right way up, saving (PNG decoding to what the texture shows on screen,
// JPEG by the name), auto draw without a frame's lag, a target begun twice in one frame, and
// the refusals: an end without a begin and targets that cannot be made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/DrawNode.h"
#include "2d/RenderTexture.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "host/GLES.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"

using gx::Color4F;
using gx::Rect;
using gx::Vec2;
using gxtest::Pixel;

namespace {

constexpr int kTextureSurfaceWidth = 128;
constexpr int kTextureSurfaceHeight = 96;

class RenderTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    harness.director()->setClearColor(Color4F(0, 0, 0, 1));
    writable = gxtest::SceneHarness::outputPath("render-texture/");
    gx::FileUtils::getInstance()->createDirectory(writable);
    gx::FileUtils::getInstance()->setWritablePath(writable);
  }

  // A 64 x 64 picture: blue, its left half red, a green band along its bottom 16 rows.
  static gx::DrawNode* picture() {
    gx::DrawNode* shapes = gx::DrawNode::create();
    shapes->drawSolidRect(Vec2(0, 0), Vec2(32, 64), Color4F(1, 0, 0, 1));
    shapes->drawSolidRect(Vec2(0, 0), Vec2(64, 16), Color4F(0, 1, 0, 1));
    return shapes;
  }

  // A 64 x 64 target showing the picture, centred at (x, y) in the scene.
  gx::RenderTexture* targetWithPicture(float x, float y) {
    gx::RenderTexture* target = gx::RenderTexture::create(64, 64);
    target->setPosition(Vec2(x, y));
    harness.scene()->addChild(target);
    target->beginWithClear(0, 0, 1, 1);
    picture()->visit();
    target->end();
    return target;
  }

  gxtest::SceneHarness harness{kTextureSurfaceWidth, kTextureSurfaceHeight};
  std::string writable;
};

}  // namespace

TEST_F(RenderTextureTest, SizesAreInPointsForTheTargetAndInPixelsForTheViewport) {
  gx::RenderTexture* target = gx::RenderTexture::create(100, 60);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->getTargetRect(), Rect(0, 0, 100, 60));
  EXPECT_EQ(target->getFullViewport(), Rect(0, 0, 100, 60));

  harness.director()->setContentScaleFactor(2);
  gx::RenderTexture* sharp = gx::RenderTexture::create(100, 60);
  harness.director()->setContentScaleFactor(1);
  ASSERT_NE(sharp, nullptr);
  EXPECT_EQ(sharp->getTargetRect(), Rect(0, 0, 100, 60));
  EXPECT_EQ(sharp->getFullViewport(), Rect(0, 0, 200, 120));
  EXPECT_EQ(sharp->getTexture()->getPixelsWide(), 200) << "non-power-of-two sizes are supported here";

  // The orthographic bounds: window pixels over texture pixels, inverted.
  gx::RenderTexture* small = gx::RenderTexture::create(64, 32);
  EXPECT_FLOAT_EQ(small->getProjectionBounds().x, 64.0f / kTextureSurfaceWidth);
  EXPECT_FLOAT_EQ(small->getProjectionBounds().y, 32.0f / kTextureSurfaceHeight);
}

TEST_F(RenderTextureTest, ADepthStencilFormatAttachesItsBufferAsDepthAndStencil) {
  struct Case {
    GLuint format;
    GLint depth, stencil;  // attachment object types
  };
  for (const Case& c : {Case{0x88F0, GL_RENDERBUFFER, GL_RENDERBUFFER},
                        Case{GL_DEPTH_COMPONENT16, GL_RENDERBUFFER, GL_NONE}, Case{0, GL_NONE, GL_NONE}}) {
    gx::RenderTexture* target =
        gx::RenderTexture::create(16, 16, gx::Texture2D::PixelFormat::RGBA8888, c.format);
    ASSERT_NE(target, nullptr) << c.format;
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glBindFramebuffer(GL_FRAMEBUFFER, target->getFramebuffer());
    GLint depth = -1, stencil = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencil);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    EXPECT_EQ(depth, c.depth) << c.format;
    EXPECT_EQ(stencil, c.stencil) << c.format;
  }
}

TEST_F(RenderTextureTest, WhatIsDrawnBetweenBeginAndEndShowsThroughTheSprite) {
  targetWithPicture(40, 40);  // the sprite covers (8..72)²
  harness.drawFrame();
  const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
  EXPECT_TRUE(gxtest::pixelNear("left half", harness.pixelAt(24, 48), red, 0));
  EXPECT_TRUE(gxtest::pixelNear("right half", harness.pixelAt(56, 48), blue, 0));
  EXPECT_TRUE(gxtest::pixelNear("bottom band, shown at the bottom", harness.pixelAt(56, 12), green, 0));
  EXPECT_TRUE(gxtest::pixelNear("outside the sprite", harness.pixelAt(80, 48), Pixel{0, 0, 0, 255}, 0));
}

TEST_F(RenderTextureTest, NewImageRunsTopDownWhenFlipped) {
  gx::RenderTexture* target = targetWithPicture(40, 40);
  harness.drawFrame();
  for (bool flip : {true, false}) {
    gx::Image* image = target->newImage(flip);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 64);
    const uint8_t* firstRow = image->getData();
    const uint8_t* lastRow = image->getData() + 63 * 64 * 4;
    // The green band is the bottom of the picture: the last row top-down, the first bottom-up.
    const uint8_t* band = flip ? lastRow : firstRow;
    const uint8_t* top = flip ? firstRow : lastRow;
    EXPECT_EQ(band[4 * 40 + 1], 255) << flip;
    EXPECT_EQ(top[4 * 40 + 2], 255) << flip;
    EXPECT_EQ(top[4 * 40 + 1], 0) << flip;
    image->release();
  }
}

TEST_F(RenderTextureTest, ASavedPngDecodesToThePixelsTheSpriteShows) {
  gx::RenderTexture* target = targetWithPicture(40, 40);
  std::vector<std::string> saved;
  ASSERT_TRUE(target->saveToFile("target.png", true, [&](gx::RenderTexture* from, const std::string& path) {
    EXPECT_EQ(from, target);
    saved.push_back(path);
  }));
  EXPECT_TRUE(saved.empty()) << "saving waits for the renderer";
  harness.drawFrame();
  ASSERT_EQ(saved, std::vector<std::string>{writable + "target.png"});

  gx::Image image;
  ASSERT_TRUE(image.initWithImageFile(saved[0]));
  ASSERT_EQ(image.getWidth(), 64);
  ASSERT_EQ(image.getHeight(), 64);
  ASSERT_EQ(image.getRenderFormat(), gx::Texture2D::PixelFormat::RGBA8888);
  int mismatches = 0;
  for (int row = 0; row < 64; ++row) {
    for (int column = 0; column < 64; ++column) {
      // Row 0 of the file is the top of the sprite, at scene y = 8 + 63.
      const Pixel onScreen = harness.pixelAt(8 + column, 8 + 63 - row);
      const uint8_t* p = image.getData() + (row * 64 + column) * 4;
      mismatches += !onScreen.near(Pixel{p[0], p[1], p[2], p[3]}, 0);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(RenderTextureTest, SavesAreEachCarriedOutOnceAndAJpgNameGivesAJpeg) {
  gx::RenderTexture* target = targetWithPicture(40, 40);
  int firstCalls = 0, secondCalls = 0;
  target->saveToFile("first.png", true, [&](gx::RenderTexture*, const std::string&) { ++firstCalls; });
  target->saveToFile("SECOND.JPG", true, [&](gx::RenderTexture*, const std::string&) { ++secondCalls; });
  harness.drawFrame();
  harness.drawFrame();
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 1);
  gx::Image png, jpeg;
  ASSERT_TRUE(png.initWithImageFile(writable + "first.png"));
  ASSERT_TRUE(jpeg.initWithImageFile(writable + "SECOND.JPG"));
  EXPECT_EQ(png.getFileType(), gx::Image::Format::PNG);
  EXPECT_EQ(jpeg.getFileType(), gx::Image::Format::JPG);
}

TEST_F(RenderTextureTest, AutoDrawRedrawsTheOtherChildrenBeforeTheSpriteShows) {
  // At the origin, so that the children (visited with the target's transform) land in the
  // texture where they are; the sprite's upper-right quarter is on screen at (0..32)².
  gx::RenderTexture* target = gx::RenderTexture::create(64, 64);
  target->setAutoDraw(true);
  target->setClearFlags(GL_COLOR_BUFFER_BIT);
  target->setClearColor(Color4F(0, 0, 1, 1));
  gx::DrawNode* child = gx::DrawNode::create();
  child->drawSolidRect(Vec2(0, 0), Vec2(64, 64), Color4F(1, 0, 0, 1));
  target->addChild(child);
  harness.scene()->addChild(target);
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("child", harness.pixelAt(16, 16), Pixel{255, 0, 0, 255}, 0));

  // A change of the child shows in the very frame it is drawn.
  child->clear();
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("cleared each frame", harness.pixelAt(16, 16), Pixel{0, 0, 255, 255}, 0));
}

TEST_F(RenderTextureTest, ATargetBegunTwiceInAFrameDrawsEachPartOnce) {
  gx::RenderTexture* target = gx::RenderTexture::create(64, 64);
  harness.scene()->addChild(target);
  gx::DrawNode* shape = gx::DrawNode::create();
  shape->drawSolidRect(Vec2(0, 0), Vec2(10, 10), Color4F(1, 0, 0, 1));
  shape->retain();
  harness.drawFrame();
  gx::Renderer* renderer = harness.director()->getRenderer();
  const ssize_t spriteOnly = renderer->getDrawnBatches();

  target->clear(0, 0, 1, 1);
  target->begin();
  shape->visit();
  target->end();
  harness.drawFrame();
  EXPECT_EQ(renderer->getDrawnBatches(), spriteOnly + 1) << "the shape was drawn more than once";
  shape->release();
}

TEST_F(RenderTextureTest, RefusedCallsLeaveTheFrameIntact) {
  gx::RenderTexture* target = targetWithPicture(40, 40);
  target->end();  // no begin: refused
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("still drawn", harness.pixelAt(24, 48), Pixel{255, 0, 0, 255}, 0));
  EXPECT_EQ(gx::RenderTexture::create(0, 10), nullptr);
  EXPECT_EQ(gx::RenderTexture::create(1 << 20, 10), nullptr);
}
