// Both TMX renderers on real pixels: orthogonal and isometric maps against what the
// tile-map editor's own rasteriser draws, the two renderers against each other (also
// scrolled), the fast renderer on layers beyond the reach of 16-bit indices, and what a
// scrolling frame of a large map uploads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "2d/FastTMXLayer.h"
#include "2d/FastTMXTiledMap.h"
#include "2d/Scene.h"
#include "2d/TMXLayer.h"
#include "2d/TMXTiledMap.h"
#include "base/Base64.h"
#include "platform/Image.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

using gxtest::Pixel;
using gxtest::SceneHarness;

// The renderers, by what the test needs of them: a map node made from a file or from text.
struct Renderer {
  const char* name;
  std::function<gx::Node*(const std::string& file)> fromFile;
  std::function<gx::Node*(const std::string& text, const std::string& folder)> fromText;
};

const Renderer kSpriteBatch{
    "sprite batch", [](const std::string& file) -> gx::Node* { return gx::TMXTiledMap::create(file); },
    [](const std::string& text, const std::string& folder) -> gx::Node* {
      return gx::TMXTiledMap::createWithXML(text, folder);
    }};
const Renderer kFast{
    "fast", [](const std::string& file) -> gx::Node* { return gx::experimental::TMXTiledMap::create(file); },
    [](const std::string& text, const std::string& folder) -> gx::Node* {
      return gx::experimental::TMXTiledMap::createWithXML(text, folder);
    }};

// Draws `map` (placed at `position`) in place of the map drawn before and returns the frame.
std::vector<uint8_t> drawAlone(SceneHarness& harness, gx::Node* map, const gx::Vec2& position) {
  constexpr int kMapTag = 27;
  harness.scene()->removeChildByTag(kMapTag);
  map->setPosition(position);
  harness.scene()->addChild(map, 0, kMapTag);
  harness.drawFrame();
  return harness.frame();
}

// Compares a frame with a reference image (rows top first), over the reference's opaque
// pixels: the rasteriser leaves the space around an isometric map transparent.
struct Comparison {
  int compared = 0;
  int differing = 0;
};

Comparison compareWithReference(const SceneHarness& harness, const std::string& referenceFile,
                                int tolerance) {
  gx::Image reference;
  EXPECT_TRUE(reference.initWithImageFile(gxtest::dataPath(referenceFile)));
  Comparison result;
  const int width = reference.getWidth();
  const int height = reference.getHeight();
  EXPECT_EQ(width, harness.width());
  EXPECT_EQ(height, harness.height());
  const unsigned char* data = reference.getData();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* expected = data + (static_cast<size_t>(y) * width + x) * 4;
      if (expected[3] != 255) continue;
      ++result.compared;
      const Pixel actual = harness.pixelAt(x, height - 1 - y);
      if (!actual.near(Pixel{expected[0], expected[1], expected[2], 255}, tolerance)) ++result.differing;
    }
  }
  return result;
}

class TMXMapRenderTest : public ::testing::TestWithParam<Renderer> {};

// The editor's rasteriser and the engine agree on every opaque pixel within 2 per channel,
// except at most 0.5% of them (edges where two rasterisers may round a pixel differently).
constexpr int kChannelTolerance = 2;
constexpr double kDifferingShare = 0.005;

TEST_P(TMXMapRenderTest, OrthogonalMapMatchesTheEditorsRasteriser) {
  SceneHarness harness(128, 96, SceneHarness::View::Flat2D);
  ASSERT_TRUE(harness.ok());
  gx::Node* map = GetParam().fromFile(gxtest::dataPath("tilemaps/ortho_base64.tmx"));
  ASSERT_NE(map, nullptr);
  drawAlone(harness, map, gx::Vec2::ZERO);
  const Comparison result = compareWithReference(harness, "tilemaps/ortho_reference.png", kChannelTolerance);
  EXPECT_EQ(result.compared, 128 * 96);
  EXPECT_LE(result.differing, result.compared * kDifferingShare) << GetParam().name;
  if (result.differing > 0)
    harness.save(SceneHarness::outputPath(std::string("ortho-") + GetParam().name + ".png"));
}

TEST_P(TMXMapRenderTest, IsometricMapMatchesTheEditorsRasteriser) {
  SceneHarness harness(192, 96, SceneHarness::View::Flat2D);
  ASSERT_TRUE(harness.ok());
  gx::Node* map = GetParam().fromFile(gxtest::dataPath("tilemaps/iso.tmx"));
  ASSERT_NE(map, nullptr);
  drawAlone(harness, map, gx::Vec2::ZERO);
  const Comparison result = compareWithReference(harness, "tilemaps/iso_reference.png", kChannelTolerance);
  EXPECT_GT(result.compared, 192 * 96 / 3);
  EXPECT_LE(result.differing, result.compared * kDifferingShare) << GetParam().name;
  if (result.differing > 0)
    harness.save(SceneHarness::outputPath(std::string("iso-") + GetParam().name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, TMXMapRenderTest, ::testing::Values(kSpriteBatch, kFast),
                         [](const ::testing::TestParamInfo<Renderer>& info) {
                           return std::string(info.param.name == kFast.name ? "Fast" : "SpriteBatch");
                         });

// A map of width x height cells of 16-pixel ortho tiles in base64 text, cells by `gid`.
std::string generatedMap(int width, int height, const std::function<uint32_t(int x, int y)>& gid) {
  std::string bytes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t value = gid(x, y);
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  }
  std::string text;
  static const char* alphabet = gx::alphabet;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = 0;
    const size_t count = std::min<size_t>(3, bytes.size() - i);
    for (size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) text.push_back(k <= count ? alphabet[(group >> (18 - 6 * k)) & 63] : '=');
  }
  char header[512];
  std::snprintf(
      header, sizeof(header),
      "<map orientation=\"orthogonal\" width=\"%d\" height=\"%d\" tilewidth=\"16\" tileheight=\"16\">"
      "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\" spacing=\"2\" margin=\"1\">"
      "<image source=\"ortho_tiles.png\"/></tileset>"
      "<layer name=\"big\" width=\"%d\" height=\"%d\"><data encoding=\"base64\">",
      width, height, width, height);
  return std::string(header) + text + "</data></layer></map>";
}

TEST(TMXRenderersTest, BothRenderersDrawTheSamePixelsAlsoScrolled) {
  SceneHarness harness(128, 96, SceneHarness::View::Flat2D);
  ASSERT_TRUE(harness.ok());
  // 200 x 200 cells, two in five drawn: within what one sprite batch holds.
  const std::string text =
      generatedMap(200, 200, [](int x, int y) { return (x + 2 * y) % 5 < 2 ? 1 + (x * 3 + y) % 8 : 0; });
  const std::string folder = gxtest::dataPath("tilemaps");
  for (const gx::Vec2& position : {gx::Vec2(0, 0), gx::Vec2(-1501, -1733), gx::Vec2(-3000, -3050)}) {
    const std::vector<uint8_t> batched = drawAlone(harness, kSpriteBatch.fromText(text, folder), position);
    const std::vector<uint8_t> fast = drawAlone(harness, kFast.fromText(text, folder), position);
    int lit = 0;
    for (size_t i = 0; i < fast.size(); i += 4) lit += fast[i] + fast[i + 1] + fast[i + 2] > 0 ? 1 : 0;
    EXPECT_GT(lit, 128 * 96 / 4) << position.x;
    EXPECT_EQ(batched, fast) << "scrolled to " << position.x << ", " << position.y;
  }
  for (const char* file : {"tilemaps/ortho_base64.tmx", "tilemaps/iso.tmx"}) {
    const std::vector<uint8_t> batched =
        drawAlone(harness, kSpriteBatch.fromFile(gxtest::dataPath(file)), gx::Vec2(-7, 5));
    const std::vector<uint8_t> fast =
        drawAlone(harness, kFast.fromFile(gxtest::dataPath(file)), gx::Vec2(-7, 5));
    EXPECT_EQ(batched, fast) << file;
  }
}

TEST(TMXRenderersTest, ScrollingALargeMapUploadsOnlyTheVisibleCellsIndices) {
  SceneHarness harness(128, 96, SceneHarness::View::Flat2D);
  ASSERT_TRUE(harness.ok());
  const std::string text = generatedMap(200, 200, [](int x, int y) { return 1 + (x + y) % 8; });
  auto* map = gx::experimental::TMXTiledMap::createWithXML(text, gxtest::dataPath("tilemaps"));
  ASSERT_NE(map, nullptr);
  harness.scene()->addChild(map);
  gx::experimental::TMXLayer* layer = map->getLayer("big");
  ASSERT_NE(layer, nullptr);
  // In view: 8 x 6 cells, one more each way when the view straddles cells, and the row the
  // visible-area rounding adds.
  const int mostVisibleCells = (128 / 16 + 1) * (96 / 16 + 2);
  for (int frame = 0; frame < 5; ++frame) {
    map->setPosition(-1000.0f - 37 * frame, -1200.0f - 23 * frame);
    harness.drawFrame();
    EXPECT_GT(layer->getIndicesUploaded(), 0);
    EXPECT_LE(layer->getIndicesUploaded(), mostVisibleCells * 6) << "frame " << frame;
  }
  // A frame without movement uploads nothing and still draws.
  const std::vector<uint8_t> before = harness.frame();
  harness.drawFrame();
  EXPECT_EQ(harness.frame(), before);
  EXPECT_EQ(harness.drawCalls(), 1);
}

// Draws every cell as one pixel of its tile's colour: 140 x 130 cells is beyond what
// 16-bit indices reach (16,384 quads).
class ChunkedLayer : public gx::experimental::TMXLayer {
 public:
  explicit ChunkedLayer(bool wide) : _wide(wide) {}
  bool supports32BitIndices() const override {
    return _wide && gx::experimental::TMXLayer::supports32BitIndices();
  }

 private:
  bool _wide;
};

TEST(TMXRenderersTest, TheFastRendererDrawsLayersBeyondSixteenBitIndices) {
  constexpr int kWidth = 140, kHeight = 130;
  for (bool wide : {true, false}) {
    SceneHarness harness(kWidth, kHeight, SceneHarness::View::Flat2D);
    ASSERT_TRUE(harness.ok());
    // Pixel-sized cells over pixel-sized tiles: one of the four colours of tiny_tiles.png.
    std::string text = generatedMap(kWidth, kHeight, [](int x, int y) { return 1 + (x + 2 * y) % 4; });
    const auto replace = [&text](const std::string& from, const std::string& to) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
      }
    };
    replace("tilewidth=\"16\" tileheight=\"16\"", "tilewidth=\"1\" tileheight=\"1\"");
    replace(" spacing=\"2\" margin=\"1\"", "");
    replace("ortho_tiles.png", "tiny_tiles.png");
    gx::TMXMapInfo* info = gx::TMXMapInfo::createWithXML(text, gxtest::dataPath("tilemaps"));
    ASSERT_NE(info, nullptr);
    auto* layer = new ChunkedLayer(wide);
    ASSERT_TRUE(layer->initWithTilesetInfo(info->getTilesets().at(0), info->getLayers().at(0), info));
    layer->autorelease();
    layer->setupTiles();
    harness.scene()->addChild(layer);
    harness.drawFrame();

    static const Pixel kColours[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Cell rows count from the top; the frame's from the bottom.
        const Pixel expected = kColours[(x + 2 * (kHeight - 1 - y)) % 4];
        if (!harness.pixelAt(x, y).near(expected, 0)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << (wide ? "32-bit indices" : "16-bit chunks");
    EXPECT_EQ(harness.drawCalls(), wide ? 1 : 2);
  }
}

}  // namespace
