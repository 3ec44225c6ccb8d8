// The TGA-driven tile map: quads from a 4 x 4 index image (uncompressed and run-length),
// the cells it draws, run-time changes, and maps it must refuse.
#include <gtest/gtest.h>

#include <string>

#include "2d/Scene.h"
#include "2d/TileMapAtlas.h"
#include "renderer/TextureAtlas.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

using gx::Color3B;
using gx::TileMapAtlas;
using gx::Vec2;
using gxtest::Pixel;
using gxtest::SceneHarness;

// The centre pixel of a 16-pixel cell, x from the left and y from the bottom.
Pixel cellPixel(const SceneHarness& harness, int x, int y) {
  return harness.pixelAt(x * 16 + 8, y * 16 + 8);
}

class TMXTileMapAtlasTest : public ::testing::Test {
 protected:
  TileMapAtlas* load(const char* map, int itemWidth = 16) {
    return TileMapAtlas::create(gxtest::dataPath("tilemaps/atlas_items.png"),
                                gxtest::dataPath(std::string("tilemaps/") + map), itemWidth, 16);
  }
  SceneHarness harness_{64, 64, SceneHarness::View::Flat2D};
};

TEST_F(TMXTileMapAtlasTest, DrawsOneQuadPerNonEmptyCellColumnByColumn) {
  TileMapAtlas* atlas = load("map.tga");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 7);
  EXPECT_EQ(atlas->getContentSize(), gx::Size(64, 64));
  // Column 0 holds cells (0, 0) and (0, 2): quads 0 and 1; column 1 starts at quad 2.
  const gx::V3F_C4B_T2F_Quad* quads = atlas->getTextureAtlas()->getQuads();
  EXPECT_EQ(quads[1].bl.vertices, gx::Vec3(0, 32, 0));
  EXPECT_EQ(quads[2].bl.vertices, gx::Vec3(16, 16, 0));
  // Red 5: item column 1 of item row 1, in a 64 x 32 image of 16-pixel items.
  EXPECT_FLOAT_EQ(quads[6].tl.texCoords.u, 0.25f);
  EXPECT_FLOAT_EQ(quads[6].tr.texCoords.u, 0.5f);
  EXPECT_FLOAT_EQ(quads[6].tl.texCoords.v, 0.5f);

  harness_.scene()->addChild(atlas);
  harness_.drawFrame();
  EXPECT_TRUE(cellPixel(harness_, 0, 0).near(Pixel{220, 40, 40, 255}, 1));   // red 1
  EXPECT_TRUE(cellPixel(harness_, 1, 1).near(Pixel{40, 60, 220, 255}, 1));   // red 3
  EXPECT_TRUE(cellPixel(harness_, 3, 2).near(Pixel{40, 200, 200, 255}, 1));  // red 5
  EXPECT_TRUE(cellPixel(harness_, 1, 0).near(Pixel{0, 0, 0, 255}, 0));       // empty
  EXPECT_EQ(harness_.drawCalls(), 1);

  // A non-empty cell takes a new item; an empty one and positions outside stay as they are.
  atlas->setTile(Color3B(2, 0, 0), Vec2(0, 0));
  atlas->setTile(Color3B(2, 0, 0), Vec2(1, 0));
  atlas->setTile(Color3B(2, 0, 0), Vec2(4, 0));
  EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)), Color3B(2, 0, 0));
  EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(0, 0, 0));
  harness_.drawFrame();
  EXPECT_TRUE(cellPixel(harness_, 0, 0).near(Pixel{40, 200, 40, 255}, 1));
  EXPECT_TRUE(cellPixel(harness_, 1, 0).near(Pixel{0, 0, 0, 255}, 0));

  for (const Vec2& outside : {Vec2(-1, 0), Vec2(4, 0), Vec2(0, 4)}) {
    EXPECT_EQ(atlas->getTileAt(outside), Color3B(0, 0, 0)) << outside.x << "," << outside.y;
  }
  // Without its map the atlas keeps drawing but has no cells.
  atlas->releaseMap();
  EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)), Color3B(0, 0, 0));
  harness_.drawFrame();
  EXPECT_TRUE(cellPixel(harness_, 0, 0).near(Pixel{40, 200, 40, 255}, 1));
}

TEST_F(TMXTileMapAtlasTest, RunLengthMapsReadAsUncompressedOnes) {
  TileMapAtlas* plain = load("map.tga");
  TileMapAtlas* packed = load("map_rle.tga");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(packed, nullptr);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(packed->getTileAt(Vec2(float(x), float(y))), plain->getTileAt(Vec2(float(x), float(y))));
    }
  }
  // Green and blue are kept, though they draw nothing.
  EXPECT_EQ(plain->getTileAt(Vec2(0, 0)), Color3B(1, 10, 20));
}

TEST_F(TMXTileMapAtlasTest, RefusesMapsItCannotReadAndItemsThatDoNotFit) {
  struct Case {
    const char* map;
    int itemWidth;
    const char* message;
  };
  const Case cases[] = {
      {"map32.tga", 16, "only 24-bit maps"},
      {"missing.tga", 16, "cannot read map"},
      {"ortho_base64.tmx", 16, "cannot read map"},
      // 100-pixel items in a 64-pixel image: no item in a row to count cells by.
      {"map.tga", 100, "narrower than one"},
  };
  for (const Case& test : cases) {
    gxtest::LogCapture logs;
    EXPECT_EQ(load(test.map, test.itemWidth), nullptr) << test.map;
    EXPECT_TRUE(logs.contains(test.message)) << test.map;
  }
}

}  // namespace
