// The layers of both TMX renderers: which layers a map makes, where cells go, depth, and
// cells turned into sprites, changed and emptied at run time, checked on the layer's state
// and on the pixels it draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "2d/FastTMXLayer.h"
#include "2d/FastTMXTiledMap.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/TMXLayer.h"
#include "2d/TMXTiledMap.h"
#include "renderer/TextureAtlas.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

using gx::Vec2;
using gxtest::Pixel;
using gxtest::SceneHarness;

// A map over the 16-pixel ortho tiles (or the 1-pixel tiny tiles) with one layer per entry
// of `layers`, each "name|attributes|properties|gid,gid,...".
std::string mapText(const char* orientation, int width, int height, int tileWidth, int tileHeight,
                    const std::string& layers, bool tiny = false) {
  // The fixed buffer takes only the map's opening tag and its tileset, which are short. A test's
  // layers can run to thousands of characters, so they are joined on afterwards as a std::string.
  char header[512];
  std::snprintf(header, sizeof(header),
                "<map orientation=\"%s\" width=\"%d\" height=\"%d\" tilewidth=\"%d\" tileheight=\"%d\">%s",
                orientation, width, height, tileWidth, tileHeight,
                tiny ? "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"1\" tileheight=\"1\"><image "
                       "source=\"tiny_tiles.png\"/></tileset>"
                     : "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\" spacing=\"2\" "
                       "margin=\"1\">"
                       "<image source=\"ortho_tiles.png\"/></tileset>");
  return header + layers + "</map>";
}

// A layer of per-tile XML data from a GID function.
template <class Gid>
std::string layerText(const char* name, int width, int height, const std::string& attributes,
                      const std::string& properties, Gid gid) {
  // Attributes are pasted into the layer tag itself, such as visible="0", while properties become
  // child elements ahead of the data.
  std::string text = std::string("<layer name=\"") + name + "\" width=\"" + std::to_string(width) +
                     "\" height=\"" + std::to_string(height) + "\" " + attributes + ">";
  if (!properties.empty()) text += "<properties>" + properties + "</properties>";
  text += "<data>";
  // Cells are written row by row, the top row first, which is the order TMX expects. A GID of 0
  // leaves the cell empty.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) text += "<tile gid=\"" + std::to_string(gid(x, y)) + "\"/>";
  }
  return text + "</data></layer>";
}

// The same XML text can be given to either renderer, with the tilemaps folder passed along for the
// image named in the tileset. The 128 x 96 frame holds exactly 8 x 6 cells of 16 pixels, so an 8 x
// 6 map at the origin fills it. Each test gets its own fixture and so starts with its own scene.
class TMXLayerTest : public ::testing::Test {
 protected:
  gx::TMXTiledMap* spriteMap(const std::string& text) {
    return gx::TMXTiledMap::createWithXML(text, gxtest::dataPath("tilemaps"));
  }
  gx::experimental::TMXTiledMap* fastMap(const std::string& text) {
    return gx::experimental::TMXTiledMap::createWithXML(text, gxtest::dataPath("tilemaps"));
  }

  SceneHarness harness_{128, 96, SceneHarness::View::Flat2D};
};

TEST_F(TMXLayerTest, OnlyVisibleLayersWithTilesGetNodesNumberedInFileOrder) {
  const std::string text =
      mapText("orthogonal", 10, 10, 16, 16,
              layerText("hidden", 10, 10, "visible=\"0\"", "", [](int, int) { return 1; }) +
                  layerText("shown", 10, 10, "", "", [](int x, int y) { return x == y ? 2 : 0; }) +
                  layerText("empty", 10, 10, "", "", [](int, int) { return 0; }) +
                  layerText("last", 10, 10, "", "", [](int, int) { return 3; }));
  gx::TMXTiledMap* map = spriteMap(text);
  ASSERT_NE(map, nullptr);
  // Four layers are written but only "shown" and "last" become children.
  ASSERT_EQ(map->getChildrenCount(), 2);
  gx::TMXLayer* shown = map->getLayer("shown");
  ASSERT_NE(shown, nullptr);
  // The hidden layer takes no number, so "shown" is 0, "empty" uses up 1 and "last" is 2.
  EXPECT_EQ(shown->getTag(), 0);
  EXPECT_EQ(shown->getLocalZOrder(), 0);
  // A layer without tiles has no tileset and so no node; it still takes its number.
  EXPECT_EQ(map->getLayer("empty"), nullptr);
  EXPECT_EQ(map->getLayer("last")->getTag(), 2);
  EXPECT_EQ(map->getLayer("hidden"), nullptr);
  // A 10 x 10 layer starts with room for a third of its cells.
  EXPECT_EQ(shown->getTextureAtlas()->getCapacity(), 36);
  // Only the diagonal cells, where x equals y, hold a tile: 10 of 100.
  EXPECT_EQ(shown->getTextureAtlas()->getTotalQuads(), 10);
  EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 2");
  // The size printed is that of a tile, 16 x 16, not the layer's 10 x 10 cells.
  EXPECT_EQ(shown->getDescription(), "<TMXLayer | tag = 0, size = 16,16>");
}

TEST_F(TMXLayerTest, CellsArePlacedByTheMapsOrientation) {
  struct Case {
    const char* orientation;
    int tileWidth, tileHeight;
    Vec2 cell;
    Vec2 sprite;  // where the sprite-batch layer puts it
    Vec2 fast;    // where the fast layer puts it
  };
  // Rows count down from the top while y grows upwards: with 10 rows of 32 pixels, orthogonal row
  // 0 sits at 9 * 32 = 288 and row 9 at 0. On the isometric map a step in x moves a cell by (32,
  // -16) and a step in y by (-32, -16), so (2, 1) lies at 288 + 64 - 32 = 320 and 288 - 32 - 16 =
  // 240.
  const Case cases[] = {
      {"orthogonal", 32, 32, Vec2(0, 0), Vec2(0, 288), Vec2(0, 288)},
      {"orthogonal", 32, 32, Vec2(3, 9), Vec2(96, 0), Vec2(96, 0)},
      {"isometric", 64, 32, Vec2(0, 0), Vec2(288, 288), Vec2(288, 288)},
      {"isometric", 64, 32, Vec2(2, 1), Vec2(320, 240), Vec2(320, 240)},
      {"staggered", 32, 32, Vec2(1, 1), Vec2(48, 128), Vec2(1, 1)},
      {"hexagonal", 32, 32, Vec2(1, 0), Vec2(24, 272), Vec2(32 * 0.8660254f, 272)},
  };
  for (const Case& test : cases) {
    const std::string text = mapText(test.orientation, 10, 10, test.tileWidth, test.tileHeight,
                                     layerText("l", 10, 10, "", "", [](int, int) { return 1; }));
    gx::TMXLayer* layer = spriteMap(text)->getLayer("l");
    gx::experimental::TMXLayer* fast = fastMap(text)->getLayer("l");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(fast, nullptr);
    // For the staggered map the sprite-batch layer shifts odd rows by half a tile, 32 + 16 = 48,
    // and sets rows half a tile apart, 8 * 16 = 128. The fast layer hands the cell's own
    // coordinates back, so the two expectations differ there.
    EXPECT_EQ(layer->getPositionAt(test.cell), test.sprite) << test.orientation << " " << test.cell.x;
    // The fast layer spaces hexagonal columns by an irrational factor, half the square root of 3,
    // so its result is compared within a tolerance instead of exactly.
    const Vec2 fastPosition = fast->getPositionAt(test.cell);
    EXPECT_NEAR(fastPosition.x, test.fast.x, 1e-3) << test.orientation;
    EXPECT_NEAR(fastPosition.y, test.fast.y, 1e-3) << test.orientation;
  }
}

TEST_F(TMXLayerTest, DepthComesFromTheVertexZProperty) {
  const auto text = [](const char* value) {
    // Only column 0 has tiles, which gives one quad per row and makes a quad's index equal to its
    // row.
    return mapText(
        "orthogonal", 10, 10, 16, 16,
        layerText("l", 10, 10, "", std::string("<property name=\"cc_vertexz\" value=\"") + value + "\"/>",
                  [](int x, int) { return x == 0 ? 1 : 0; }));
  };
  gx::TMXLayer* fixed = spriteMap(text("-5"))->getLayer("l");
  // A number applies to the whole layer, so row 3 has the same depth as any other row.
  EXPECT_FLOAT_EQ(fixed->getTileAt(Vec2(0, 3))->getPositionZ(), -5.0f);
  gx::TMXLayer* automatic = spriteMap(text("automatic"))->getLayer("l");
  // With "automatic" the depth is the row minus the 10 rows of the layer, so lower rows come out
  // nearer than those above them.
  const gx::V3F_C4B_T2F_Quad* quads = automatic->getTextureAtlas()->getQuads();
  EXPECT_FLOAT_EQ(quads[0].bl.vertices.z, -10.0f);  // row 0
  EXPECT_FLOAT_EQ(quads[9].bl.vertices.z, -1.0f);   // row 9
}

TEST_F(TMXLayerTest, SpriteBatchCellsBecomeSpritesAndChangeInCellOrder) {
  const std::string text =
      mapText("orthogonal", 8, 6, 16, 16,
              layerText("l", 8, 6, "", "", [](int x, int y) { return y == 0 && x != 3 ? 1 + x : 0; }));
  gx::TMXTiledMap* map = spriteMap(text);
  harness_.scene()->addChild(map);
  gx::TMXLayer* layer = map->getLayer("l");
  gx::TextureAtlas* atlas = layer->getTextureAtlas();
  // Row 0 has 8 cells and cell 3 is left empty.
  ASSERT_EQ(atlas->getTotalQuads(), 7);

  gx::Sprite* fifth = layer->getTileAt(Vec2(5, 0));
  ASSERT_NE(fifth, nullptr);
  // Asking again must return the same sprite, not make a second one for the cell.
  EXPECT_EQ(layer->getTileAt(Vec2(5, 0)), fifth);
  EXPECT_EQ(layer->getTileAt(Vec2(3, 0)), nullptr);
  // Column 8 is just past the last column, 7, and reads like an empty cell.
  EXPECT_EQ(layer->getTileAt(Vec2(8, 0)), nullptr);
  // Quads exist only for filled cells: 0, 1, 2 and 4 come first, so cell 5 has index 4.
  EXPECT_EQ(fifth->getAtlasIndex(), 4);

  // A new tile between cells 2 and 4 goes between their quads; the sprite moves up one.
  layer->setTileGID(8, Vec2(3, 0));
  EXPECT_EQ(atlas->getTotalQuads(), 8);
  EXPECT_EQ(fifth->getAtlasIndex(), 5);
  fifth->setColor(gx::Color3B(0, 0, 0));
  harness_.drawFrame();
  // Quad i starting at 16 * i shows that the atlas is in cell order with no gap or duplicate after
  // the insertion.
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(atlas->getQuads()[i].bl.vertices.x, 16.0f * i) << i;
  // Cell (3, 0) shows tile 8 (grey), the recoloured sprite its own cell, black.
  EXPECT_TRUE(harness_.pixelAt(3 * 16 + 10, 96 - 10).near(Pixel{120, 120, 120, 255}, 0));
  // Frame pixels count from the bottom, so 96 - 10 is 10 pixels below the top edge, inside row 0.
  EXPECT_TRUE(harness_.pixelAt(5 * 16 + 10, 96 - 10).near(Pixel{0, 0, 0, 255}, 0));

  // Emptying the sprite's cell removes the sprite and its quad.
  layer->setTileGID(0, Vec2(5, 0));
  EXPECT_EQ(layer->getTileGIDAt(Vec2(5, 0)), 0u);
  EXPECT_EQ(layer->getChildrenCount(), 0);
  EXPECT_EQ(atlas->getTotalQuads(), 7);
  // No sprite was ever made for this cell; removing it has to drop a bare quad.
  layer->removeTileAt(Vec2(0, 0));
  EXPECT_EQ(atlas->getTotalQuads(), 6);
  gx::TMXTileFlags flags;
  layer->setTileGID(2, Vec2(1, 1), gx::TMXFlipVertical);
  // The GID comes back without its flip bits, which are reported through the second argument.
  EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1), &flags), 2u);
  EXPECT_EQ(flags, gx::TMXFlipVertical);

  // Cell (1, 0) still held tile 2 up to here. After the release reads find nothing and writes are
  // ignored, but the quads stay: the 6 left above plus the flipped tile make 7.
  layer->releaseMap();
  EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 0u);
  EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), nullptr);
  layer->setTileGID(3, Vec2(2, 2));
  EXPECT_EQ(atlas->getTotalQuads(), 7);
}

TEST_F(TMXLayerTest, ATilesetWithoutAWholeColumnSkipsItsTilesAndTheMapStillLoads) {
  // Tiles of 100 pixels in a 72-pixel image: no column, no rectangle, no quad.
  std::string text =
      mapText("orthogonal", 4, 4, 16, 16, layerText("l", 4, 4, "", "", [](int, int) { return 1; }));
  text.replace(text.find("tilewidth=\"16\" tileheight=\"16\" spacing"), 31,
               "tilewidth=\"100\" tileheight=\"100\" spacing");
  gx::TMXTiledMap* map = spriteMap(text);
  ASSERT_NE(map, nullptr);
  // The layer node is there although its cells name tile 1; they just add no quad.
  EXPECT_EQ(map->getLayer("l")->getTextureAtlas()->getTotalQuads(), 0);
  EXPECT_EQ(map->getLayer("l")->getTileAt(Vec2(1, 1)), nullptr);
  gx::experimental::TMXTiledMap* fast = fastMap(text);
  ASSERT_NE(fast, nullptr);
  harness_.scene()->addChild(fast);
  harness_.drawFrame();
  EXPECT_EQ(harness_.drawCalls(), 0);
}

TEST_F(TMXLayerTest, FastLayersDrawOneCommandPerVisibleDepth) {
  // 20 rows of 4-pixel cells, all in view; tiles one pixel wide.
  const auto text = [](const std::string& properties) {
    // The map covers 80 x 80 pixels of the 128 x 96 frame, so no row is culled and the draw count
    // depends on depth alone.
    return mapText("orthogonal", 20, 20, 4, 4,
                   layerText("l", 20, 20, "", properties, [](int, int) { return 2; }), true);
  };
  gx::experimental::TMXTiledMap* plain = fastMap(text(""));
  harness_.scene()->addChild(plain);
  harness_.drawFrame();
  EXPECT_EQ(harness_.drawCalls(), 1);
  // Left in the scene, this map would add its own draw to the count below.
  plain->removeFromParent();

  harness_.scene()->addChild(fastMap(text("<property name=\"cc_vertexz\" value=\"automatic\"/>")));
  harness_.drawFrame();
  // Automatic depth gives every row its own z, hence one draw for each of the 20 rows.
  EXPECT_EQ(harness_.drawCalls(), 20);
}

TEST_F(TMXLayerTest, FastCellsTurnIntoSpritesAndBack) {
  const std::string text =
      mapText("orthogonal", 8, 6, 16, 16,
              layerText("l", 8, 6, "", "", [](int x, int y) { return y == 0 ? 1 + x : 0; }));
  gx::experimental::TMXTiledMap* map = fastMap(text);
  harness_.scene()->addChild(map);
  gx::experimental::TMXLayer* layer = map->getLayer("l");
  EXPECT_EQ(map->getDescription(), "<FastTMXTiledMap | Tag = -1, Layers = 1");
  harness_.drawFrame();
  // Kept as the reference for tile 2, which is put into another cell further down.
  const Pixel tile2 = harness_.pixelAt(16 + 10, 96 - 10);
  EXPECT_TRUE(tile2.near(Pixel{40, 160, 40, 255}, 0));

  // The sprite draws in place of the quad; the cell still reads as its GID.
  gx::Sprite* sprite = layer->getTileAt(Vec2(1, 0));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), sprite);
  EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 2);
  sprite->setColor(gx::Color3B(0, 0, 0));
  harness_.drawFrame();
  EXPECT_TRUE(harness_.pixelAt(16 + 10, 96 - 10).near(Pixel{0, 0, 0, 255}, 0));

  // Removal has to clear both the sprite and the GID the cell still reported while the sprite
  // stood for it.
  layer->removeTileAt(Vec2(1, 0));
  EXPECT_EQ(layer->getChildrenCount(), 0);
  EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 0);
  // These changes come after frames were drawn, so the layer must refresh what it has already
  // built: one fills an empty cell, the other replaces tile 1 in place.
  layer->setTileGID(2, Vec2(1, 2));
  layer->setTileGID(8, Vec2(0, 0));
  harness_.drawFrame();
  // Row 2 starts 32 pixels below the top, hence the further 32 taken off.
  EXPECT_TRUE(harness_.pixelAt(16 + 10, 96 - 32 - 10).near(tile2, 0));
  EXPECT_TRUE(harness_.pixelAt(10, 96 - 10).near(Pixel{120, 120, 120, 255}, 0));
}

}  // namespace
