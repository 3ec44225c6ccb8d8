// A thousand sprites of a format-3 sheet (trimmed, rotated and flipped frames) drawn headless
// through the real frame loop, plain and under a SpriteBatchNode, compared pixel by pixel
// with a reference painted on the CPU from the untrimmed, unrotated source images, which were
// written beside the sheet without any of its packing.
//
// Tolerance: every channel of every pixel within 2 of the reference. Sprites sit on whole
// pixels at scale 1, so each fragment samples one texel at its centre; the margin covers only
// the rasteriser's rounding of texture coordinates.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "platform/Image.h"
#include "renderer/TextureAtlas.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr int SPRITES = 1000;
constexpr int FRAME_W = 20;
constexpr int FRAME_H = 16;
constexpr int FRAMES = 8;
constexpr int TOLERANCE = 2;

// Where sprite i goes, which frame it shows and whether it is mirrored.
struct Placement {
  int left;  // lower-left corner of the untrimmed box, pixels
  int bottom;
  int frame;
  bool flippedX;
};

Placement placement(int i) {
  return {(i * 37) % (WIDTH - FRAME_W), (i * 53) % (HEIGHT - FRAME_H), (i * 5) % FRAMES, i % 3 == 0};
}

// The untrimmed source images, RGBA rows top-down, side by side.
struct Sources {
  int width = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int frame, int x, int yFromTop) const {
    return &rgba[(static_cast<size_t>(yFromTop) * static_cast<size_t>(width) +
                  static_cast<size_t>(frame * FRAME_W + x)) *
                 4];
  }
};

Sources loadSources() {
  Sources sources;
  auto* image = new gx::Image();
  if (image->initWithImageFile(gxtest::dataPath("sprite/sources.png")) && image->getHeight() == FRAME_H) {
    sources.width = image->getWidth();
    sources.rgba.assign(image->getData(), image->getData() + image->getDataLen());
  }
  image->release();
  return sources;
}

// Every pixel's alpha is 0 or 255, so painting is replacing: the last sprite over a pixel wins.
std::vector<uint8_t> paintReference(const Sources& sources) {
  std::vector<uint8_t> frame(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0);
  for (size_t i = 3; i < frame.size(); i += 4) frame[i] = 255;
  for (int i = 0; i < SPRITES; ++i) {
    const Placement p = placement(i);
    for (int y = 0; y < FRAME_H; ++y) {
      for (int x = 0; x < FRAME_W; ++x) {
        const int sourceX = p.flippedX ? FRAME_W - 1 - x : x;
        const uint8_t* texel = sources.at(p.frame, sourceX, FRAME_H - 1 - y);
        if (texel[3] == 0) continue;
        uint8_t* out =
            &frame[(static_cast<size_t>(p.bottom + y) * WIDTH + static_cast<size_t>(p.left + x)) * 4];
        out[0] = texel[0];
        out[1] = texel[1];
        out[2] = texel[2];
      }
    }
  }
  return frame;
}

gx::Sprite* makeSprite(int i) {
  const Placement p = placement(i);
  gx::Sprite* sprite = gx::Sprite::createWithSpriteFrameName("hero_" + std::to_string(p.frame) + ".png");
  if (sprite == nullptr) return nullptr;
  sprite->setFlippedX(p.flippedX);
  // Anchor in the middle of the 20 x 16 box: the box's corner lands on whole pixels.
  sprite->setPosition(static_cast<float>(p.left + FRAME_W / 2), static_cast<float>(p.bottom + FRAME_H / 2));
  return sprite;
}

// Counts pixels off by more than the tolerance, and describes the first.
int countMismatches(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                    std::string* first) {
  int mismatches = 0;
  for (size_t i = 0; i + 3 < expected.size() && i + 3 < actual.size(); i += 4) {
    bool off = false;
    for (int c = 0; c < 3; ++c) off |= std::abs(actual[i + c] - expected[i + c]) > TOLERANCE;
    if (off && mismatches++ == 0) {
      const size_t pixel = i / 4;
      *first = "at (" + std::to_string(pixel % WIDTH) + ", " + std::to_string(pixel / WIDTH) + "): got " +
               std::to_string(actual[i]) + "," + std::to_string(actual[i + 1]) + "," +
               std::to_string(actual[i + 2]) + " want " + std::to_string(expected[i]) + "," +
               std::to_string(expected[i + 1]) + "," + std::to_string(expected[i + 2]);
    }
  }
  return mismatches;
}

class SpriteSheetRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(gxtest::dataPath("sprite/sheet.plist"));
    sources_ = loadSources();
    ASSERT_EQ(sources_.width, FRAME_W * FRAMES);
    scene_ = engine_.scene();
  }

  void expectMatchesReference() {
    const std::vector<uint8_t> reference = paintReference(sources_);
    std::string first;
    const int mismatches = countMismatches(engine_.frame(), reference, &first);
    EXPECT_EQ(mismatches, 0) << "first " << first;
  }

  gxtest::SceneHarness engine_{WIDTH, HEIGHT, gxtest::SceneHarness::View::Flat2D};
  Sources sources_;
  gx::Scene* scene_ = nullptr;
};

TEST_F(SpriteSheetRenderTest, AThousandSpritesAreOneDrawCallAndMatchTheReference) {
  for (int i = 0; i < SPRITES; ++i) {
    gx::Sprite* sprite = makeSprite(i);
    ASSERT_NE(sprite, nullptr);
    scene_->addChild(sprite);
  }
  engine_.drawFrame();
  EXPECT_EQ(engine_.drawCalls(), 1);
  EXPECT_EQ(engine_.drawnVertices(), SPRITES * 6);
  expectMatchesReference();
}

TEST_F(SpriteSheetRenderTest, UnderABatchNodeTheyAreOneBatchCommandAndMatchTheReference) {
  gx::SpriteBatchNode* batch = gx::SpriteBatchNode::createWithTexture(
      gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_0.png")->getTexture(), 0);
  ASSERT_NE(batch, nullptr);
  scene_->addChild(batch);
  for (int i = 0; i < SPRITES; ++i) {
    gx::Sprite* sprite = makeSprite(i);
    ASSERT_NE(sprite, nullptr);
    batch->addChild(sprite);
  }
  EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), SPRITES);
  engine_.drawFrame();
  // The batch command is the frame's only draw: one call over all the atlas's quads.
  EXPECT_EQ(engine_.drawCalls(), 1);
  EXPECT_EQ(engine_.drawnVertices(), SPRITES * 6);
  expectMatchesReference();

  // Moving every sprite off and back again redraws the same picture from the atlas.
  for (gx::Node* child : batch->getChildren()) child->setPosition(child->getPosition() + gx::Vec2(1000, 0));
  engine_.drawFrame();
  EXPECT_EQ(engine_.pixelAt(WIDTH / 2, HEIGHT / 2).r, 0);
  for (gx::Node* child : batch->getChildren()) child->setPosition(child->getPosition() - gx::Vec2(1000, 0));
  engine_.drawFrame();
  expectMatchesReference();
}

}  // namespace
