// Node grids and their grids: an undeformed grid draws exactly what the subtree draws
// without it, a moved mesh moves the picture, the meshes' layout, flipping, reuse and draw
// counters, and the guards on positions and sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "2d/DrawNode.h"
#include "2d/Grid.h"
#include "2d/Layer.h"
#include "2d/NodeGrid.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"

using gx::Color4B;
using gx::Color4F;
using gx::Size;
using gx::Vec2;
using gx::Vec3;
using gxtest::Pixel;

namespace {

// Draws small pictures through node grids and compares the frames, or reads a grid's vertices,
// indices and texture coordinates directly. Grids take their extent from the window, so the
// fixture's harness must be up before one is created. The sides differ, so swapped axes show, and
// neither is a power of two, so a grid's own texture has to be larger than the window.
constexpr int kGridSurfaceWidth = 100;
constexpr int kGridSurfaceHeight = 60;

// gtest builds a new fixture for each test, so each one starts with its own harness and adds its
// own nodes to the scene.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without a
    // surface.
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    harness.director()->setClearColor(Color4F(0, 0, 0, 1));
  }

  // A node grid over two overlapping coloured quads and a half-transparent dot.
  gx::NodeGrid* addPicture() {
    // The back quad covers x 10 to 60 and y 10 to 40, the front one x 45 to 85 and y 25 to 50, so
    // they overlap and their order matters. The dot is centred on the back quad's top edge, so it
    // blends with both the quad and the background.
    gx::NodeGrid* grid = gx::NodeGrid::create();
    auto* back = gx::LayerColor::create(Color4B(200, 40, 10, 255), 50, 30);
    back->setPosition(Vec2(10, 10));
    auto* front = gx::LayerColor::create(Color4B(20, 90, 230, 255), 40, 25);
    front->setPosition(Vec2(45, 25));
    auto* dot = gx::DrawNode::create();
    dot->drawDot(Vec2(30, 40), 9, Color4F(0.1f, 0.9f, 0.3f, 0.5f));
    grid->addChild(back);
    grid->addChild(front);
    grid->addChild(dot);
    harness.scene()->addChild(grid);
    return grid;
  }

  // The largest channel difference between two frames.
  static int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    // Two bytes differ by at most 255, so 256 makes frames of unequal size fail whatever tolerance
    // is used here.
    return a.size() == b.size() ? largest : 256;
  }

  gxtest::SceneHarness harness{kGridSurfaceWidth, kGridSurfaceHeight};
};

}  // namespace

// Under the 2D projection one point is one pixel and the grab is read back texel for texel.
// The director's 3D projection puts the eye a little closer than the exact distance, which
// scales the picture by 0.16 % about the window's centre: the filtered grab then mixes up
// to a tenth of a neighbouring texel into edge pixels (at most 16 of 255 here), while the
// plain drawing snaps the same edges to whole pixels.
TEST_F(GridTest, AnUndeformedGridDrawsTheSamePixelsAsTheSubtreeAlone) {
  struct Case {
    gx::Director::Projection projection;
    int tolerance;
  };
  gx::NodeGrid* nodeGrid = addPicture();
  for (const Case& c : {Case{gx::Director::PROJECTION_2D, 1}, Case{gx::Director::PROJECTION_3D, 16}}) {
    harness.director()->setProjection(c.projection);
    // The second round still holds the tiled grid of the first. It is removed so that the
    // reference frame is the subtree alone, drawn under the projection just set.
    nodeGrid->setGrid(nullptr);
    harness.drawFrame();
    const std::vector<uint8_t> plain = harness.frame();

    for (bool tiled : {false, true}) {
      gx::GridBase* grid = tiled ? static_cast<gx::GridBase*>(gx::TiledGrid3D::create(Size(5, 3)))
                                 : static_cast<gx::GridBase*>(gx::Grid3D::create(Size(5, 3)));
      ASSERT_NE(grid, nullptr);
      grid->setActive(true);
      nodeGrid->setGrid(grid);
      harness.drawFrame();
      EXPECT_LE(largestDifference(plain, harness.frame()), c.tolerance)
          << (tiled ? "tiled grid, " : "grid, ")
          << (c.projection == gx::Director::PROJECTION_2D ? "2D" : "3D");
    }

    // Deactivated, the grid stays but the subtree draws directly again.
    nodeGrid->getGrid()->setActive(false);
    harness.drawFrame();
    // Both frames are drawn directly under the same projection, with no texture in between, so not
    // even a difference of 1 is allowed.
    EXPECT_EQ(largestDifference(plain, harness.frame()), 0);
  }
}

TEST_F(GridTest, MovingTheMeshMovesThePicture) {
  gx::NodeGrid* nodeGrid = gx::NodeGrid::create();
  auto* quad = gx::LayerColor::create(Color4B(255, 0, 0, 255), 20, 20);
  quad->setPosition(Vec2(10, 10));
  nodeGrid->addChild(quad);
  harness.scene()->addChild(nodeGrid);

  gx::Grid3D* grid = gx::Grid3D::create(Size(4, 2));
  grid->setActive(true);
  nodeGrid->setGrid(grid);
  // 4 x 2 cells have 5 x 3 points, so both loops include their upper bound. A point left out would
  // stretch the picture instead of shifting it.
  for (int i = 0; i <= 4; ++i) {
    for (int j = 0; j <= 2; ++j) {
      const Vec2 point(static_cast<float>(i), static_cast<float>(j));
      grid->setVertex(point, grid->getOriginalVertex(point) + Vec3(15, 0, 0));
    }
  }
  harness.drawFrame();
  auto isRed = [](const Pixel& p) { return p.r > 200 && p.g < 50; };
  // The quad spans x 10 to 30 and moves to 25 to 45: 26 and 44 lie just inside the new edges,
  // while 15 lies only in the old place.
  EXPECT_TRUE(isRed(harness.pixelAt(26, 20)));
  EXPECT_TRUE(isRed(harness.pixelAt(44, 20)));
  EXPECT_FALSE(isRed(harness.pixelAt(15, 20)));
  // 20 x 20 pixels: the exact count also rules out a stretched picture or a second copy elsewhere.
  EXPECT_EQ(harness.countPixels(0, 0, kGridSurfaceWidth, kGridSurfaceHeight, isRed), 400);
}

TEST_F(GridTest, AGridOfItsOwnTextureCoversTheWindowWithPowerOfTwoSides) {
  gx::Grid3D* grid = gx::Grid3D::create(Size(1, 1));
  ASSERT_NE(grid, nullptr);
  // 100 rounds up to 128 and 60 to 64.
  EXPECT_EQ(grid->getTexture()->getPixelsWide(), 128);
  EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 64);
  EXPECT_EQ(grid->getStep(), Vec2(kGridSurfaceWidth, kGridSurfaceHeight));
  // Points are numbered up each column: 0 is (0, 0), 1 is (0, 1), 2 is (1, 0) and 3 is (1, 1). The
  // cell's two triangles share the diagonal from 2 to 1.
  EXPECT_EQ(grid->getIndices(), (std::vector<GLushort>{0, 2, 1, 2, 3, 1}));
  // Point 1 is (0, 1): the top edge, at 60 of the texture's 64 rows.
  const std::vector<float>& texCoords = grid->getTexCoordinates();
  // Four points with two floats each: index 3 is point 1's vertical coordinate and index 4 is
  // point 2's horizontal one.
  ASSERT_EQ(texCoords.size(), 8u);
  EXPECT_FLOAT_EQ(texCoords[3], 60.0f / 64.0f);
  EXPECT_FLOAT_EQ(texCoords[4], 100.0f / 128.0f);

  grid->setTextureFlipped(true);
  // Flipping swaps top and bottom within the 60 rows in use, so point 0 gets 60/64 and not 1,
  // which would reach into the unused rows.
  EXPECT_FLOAT_EQ(grid->getTexCoordinates()[3], 0.0f);
  EXPECT_FLOAT_EQ(grid->getTexCoordinates()[1], 60.0f / 64.0f);
}

TEST_F(GridTest, FlippingRebuildsTheMeshOnlyWhenTheValueChanges) {
  gx::Grid3D* grid = gx::Grid3D::create(Size(2, 2));
  // This deformation is a marker: a rebuild of the mesh would overwrite it.
  grid->setVertex(Vec2(1, 1), Vec3(1, 2, 3));
  grid->setTextureFlipped(false);
  EXPECT_EQ(grid->getVertex(Vec2(1, 1)), Vec3(1, 2, 3)) << "an unchanged flag keeps the deformation";
  grid->setGridSize(Size(4, 4));
  // 24 is 2 x 2 cells with 6 indices each; a rebuild for 4 x 4 would give 96.
  EXPECT_EQ(grid->getIndices().size(), 24u) << "setGridSize stores only";
  // The old size goes back first, because the flip below does rebuild and (1, 1) must again be the
  // window's centre, (50, 30).
  grid->setGridSize(Size(2, 2));
  grid->setTextureFlipped(true);
  EXPECT_EQ(grid->getVertex(Vec2(1, 1)), grid->getOriginalVertex(Vec2(1, 1)));
  EXPECT_EQ(grid->getVertex(Vec2(1, 1)), Vec3(kGridSurfaceWidth / 2.0f, kGridSurfaceHeight / 2.0f, 0));
}

TEST_F(GridTest, ReuseCopiesTheShapeOncePerCount) {
  gx::TiledGrid3D* grid = gx::TiledGrid3D::create(Size(2, 2));
  // A copy: changing it leaves the grid alone until setTile, which writes the current tile and not
  // the original one.
  gx::Quad3 moved = grid->getOriginalTile(Vec2(1, 0));
  moved.bl.z = 7;
  grid->setTile(Vec2(1, 0), moved);

  grid->reuse();
  EXPECT_EQ(grid->getOriginalTile(Vec2(1, 0)).bl.z, 0) << "a count of 0 copies nothing";

  grid->setReuseGrid(2);
  grid->reuse();
  // reuse makes the current shape the new original and takes one off the count, so 2 allows two
  // calls.
  EXPECT_EQ(grid->getOriginalTile(Vec2(1, 0)).bl.z, 7);
  EXPECT_EQ(grid->getReuseGrid(), 1);
  grid->reuse();
  EXPECT_EQ(grid->getReuseGrid(), 0);
}

TEST_F(GridTest, OnlyTiledBlitsCountTheirDraws) {
  gx::NodeGrid* nodeGrid = gx::NodeGrid::create();
  nodeGrid->addChild(gx::LayerColor::create(Color4B(255, 0, 0, 255), 10, 10));
  harness.scene()->addChild(nodeGrid);
  gx::Renderer* renderer = harness.director()->getRenderer();
  // The baseline without a grid; the later frames are measured against these counts.
  harness.drawFrame();
  const ssize_t childBatches = renderer->getDrawnBatches();
  const ssize_t childVertices = renderer->getDrawnVertices();

  gx::Grid3D* grid = gx::Grid3D::create(Size(3, 2));
  grid->setActive(true);
  nodeGrid->setGrid(grid);
  harness.drawFrame();
  EXPECT_EQ(renderer->getDrawnBatches(), childBatches);
  EXPECT_EQ(renderer->getDrawnVertices(), childVertices);

  gx::TiledGrid3D* tiled = gx::TiledGrid3D::create(Size(3, 2));
  tiled->setActive(true);
  nodeGrid->setGrid(tiled);
  harness.drawFrame();
  EXPECT_EQ(renderer->getDrawnBatches(), childBatches + 1);
  // 3 x 2 tiles with 6 indices each add 36.
  EXPECT_EQ(renderer->getDrawnVertices(), childVertices + 6 * 3 * 2);
}

TEST_F(GridTest, ATargetIsDrawnInsideTheGridBeforeTheChildren) {
  gx::NodeGrid* nodeGrid = gx::NodeGrid::create();
  auto* target = gx::LayerColor::create(Color4B(255, 0, 0, 255), 30, 30);
  auto* child = gx::LayerColor::create(Color4B(0, 255, 0, 255), 30, 30);
  child->setPosition(Vec2(15, 15));
  nodeGrid->setTarget(target);
  nodeGrid->setTarget(target);  // the same target again stays alive
  nodeGrid->addChild(child);
  harness.scene()->addChild(nodeGrid);
  harness.drawFrame();
  // A second frame shows that the target is still alive and drawn after the first.
  harness.drawFrame();
  // The target covers 0 to 30 and the child 15 to 45 on both axes, so (5, 5) shows only the target
  // and (20, 20) whichever was drawn last.
  EXPECT_TRUE(gxtest::pixelNear("target only", harness.pixelAt(5, 5), Pixel{255, 0, 0, 255}, 0));
  EXPECT_TRUE(gxtest::pixelNear("child over target", harness.pixelAt(20, 20), Pixel{0, 255, 0, 255}, 0));
  EXPECT_EQ(nodeGrid->getTarget(), target);
}

TEST_F(GridTest, PositionsOutsideTheGridAreRefused) {
  gx::Grid3D* grid = gx::Grid3D::create(Size(2, 2));
  // Points run from 0 to 2 on each axis, so 3 is the first position outside.
  grid->setVertex(Vec2(3, 0), Vec3(9, 9, 9));
  grid->setVertex(Vec2(-1, 0), Vec3(9, 9, 9));
  // Numbered up the columns, (0, 3) would land on the entry of point (1, 0), which is (50, 0, 0).
  // The zero vector shows that each axis is checked, not just the final index.
  EXPECT_EQ(grid->getOriginalVertex(Vec2(0, 3)), Vec3::ZERO);
  EXPECT_EQ(grid->getVertex(Vec2(2, 2)), Vec3(kGridSurfaceWidth, kGridSurfaceHeight, 0))
      << "the last point is inside";

  gx::TiledGrid3D* tiled = gx::TiledGrid3D::create(Size(2, 2));
  // Tiles are counted by cell, not by point, so here 2 is already outside.
  tiled->setTile(Vec2(2, 0), gx::Quad3{});
  EXPECT_EQ(tiled->getOriginalTile(Vec2(0, 2)).tr, Vec3::ZERO);
  EXPECT_EQ(tiled->getTile(Vec2(1, 1)).tr, Vec3(kGridSurfaceWidth, kGridSurfaceHeight, 0));
}

TEST_F(GridTest, GridsThatCannotBeMadeOrIndexedAreRefused) {
  EXPECT_EQ(gx::Grid3D::create(Size(0, 4)), nullptr);
  EXPECT_EQ(gx::GridBase::create(Size(2, 2), nullptr, false), nullptr);
  // 300 x 300 cells need 90,601 points: more than 16-bit indices address.
  gx::Grid3D* huge = gx::Grid3D::create(Size(300, 300));
  ASSERT_NE(huge, nullptr);
  // Creation still succeeds; the empty index list is what marks a mesh too large to draw.
  EXPECT_TRUE(huge->getIndices().empty());
  gx::TiledGrid3D* manyTiles = gx::TiledGrid3D::create(Size(200, 100));
  ASSERT_NE(manyTiles, nullptr);
  // Tiles share no corners: 200 x 100 tiles need 80,000 vertices, although the shared points of a
  // plain grid that size would fit.
  EXPECT_TRUE(manyTiles->getIndices().empty());
  // The largest case that fits: 16,384 tiles with 4 corners are 65,536 vertices, numbered 0 to
  // 65,535.
  EXPECT_EQ(gx::TiledGrid3D::create(Size(128, 128))->getIndices().size(), 6u * 128 * 128);

  gx::NodeGrid* nodeGrid = gx::NodeGrid::create();
  nodeGrid->addChild(gx::LayerColor::create(Color4B(255, 0, 0, 255), 10, 10));
  harness.scene()->addChild(nodeGrid);
  huge->setActive(true);
  nodeGrid->setGrid(huge);
  harness.drawFrame();  // grabs, and draws no mesh
  // The red quad covers this pixel, so it would be red if the subtree were drawn straight to the
  // window.
  EXPECT_LT(harness.pixelAt(5, 5).r, 50);
}
