// The grid action base: which grid a starting effect works on (fresh, reused or replaced),
// StopGrid and ReuseGrid, targets that are not node grids, reversing and cloning, and the
// guards that keep updates inside their grid.
#include <gtest/gtest.h>

#include <string>

#include "2d/ActionGrid3D.h"
#include "2d/ActionTiledGrid.h"
#include "2d/NodeGrid.h"
#include "base/AutoreleasePool.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"

using gx::Size;
using gx::Vec2;
using gx::Vec3;

namespace {

// Grids need a director with a window; none of these tests draws, so the suite shares one.
class ActionGridTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    harness = new gxtest::SceneHarness(120, 80, gxtest::SceneHarness::View::Flat2D);
  }
  static void TearDownTestSuite() {
    delete harness;
    harness = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(harness->ok()) << "no headless GL surface";
    nodeGrid = gx::NodeGrid::create();
    nodeGrid->retain();
  }
  void TearDown() override {
    nodeGrid->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }

  gx::Grid3D* grid3D() const { return dynamic_cast<gx::Grid3D*>(nodeGrid->getGrid()); }

  static gxtest::SceneHarness* harness;  // owned by the suite
  gx::NodeGrid* nodeGrid = nullptr;
};

gxtest::SceneHarness* ActionGridTest::harness = nullptr;

}  // namespace

TEST_F(ActionGridTest, AStartInstallsAFreshActiveGridOfTheEffectsKindAndSize) {
  gx::Waves3D* waves = gx::Waves3D::create(1, Size(4, 3), 2, 10);
  waves->startWithTarget(nodeGrid);
  waves->update(0.25f);
  gx::GridBase* first = nodeGrid->getGrid();
  ASSERT_NE(grid3D(), nullptr);
  EXPECT_TRUE(first->isActive());
  EXPECT_EQ(first->getGridSize(), Size(4, 3));
  EXPECT_FALSE(grid3D()->getNeedDepthTestForBlit());
  first->retain();

  // Without a reuse, the next effect deactivates the present grid and starts flat.
  gx::Waves3D* again = gx::Waves3D::create(1, Size(4, 3), 2, 10);
  again->startWithTarget(nodeGrid);
  EXPECT_NE(nodeGrid->getGrid(), first);
  EXPECT_FALSE(first->isActive());
  EXPECT_EQ(grid3D()->getOriginalVertex(Vec2(1, 1)).z, 0.0f);
  first->release();

  gx::FadeOutTRTiles::create(1, Size(5, 2))->startWithTarget(nodeGrid);
  auto* tiled = dynamic_cast<gx::TiledGrid3D*>(nodeGrid->getGrid());
  ASSERT_NE(tiled, nullptr);
  EXPECT_EQ(tiled->getGridSize(), Size(5, 2));

  gx::PageTurn3D::create(1, Size(3, 3))->startWithTarget(nodeGrid);
  ASSERT_NE(grid3D(), nullptr);
  EXPECT_TRUE(grid3D()->getNeedDepthTestForBlit()) << "the page is drawn with depth testing";
}

TEST_F(ActionGridTest, AReuseMakesTheNextEffectStartFromTheLastShapeOnce) {
  gx::Waves3D* first = gx::Waves3D::create(1, Size(4, 3), 2, 10);
  first->startWithTarget(nodeGrid);
  first->update(0.3f);
  const Vec3 shaped = grid3D()->getVertex(Vec2(2, 1));
  ASSERT_NE(shaped.z, 0.0f);

  gx::ReuseGrid::create(1)->startWithTarget(nodeGrid);
  EXPECT_EQ(nodeGrid->getGrid()->getReuseGrid(), 1);
  gx::GridBase* grid = nodeGrid->getGrid();
  gx::Waves3D* second = gx::Waves3D::create(1, Size(4, 3), 2, 10);
  second->startWithTarget(nodeGrid);
  EXPECT_EQ(nodeGrid->getGrid(), grid);
  EXPECT_EQ(grid3D()->getOriginalVertex(Vec2(2, 1)), shaped);
  EXPECT_EQ(grid->getReuseGrid(), 0);

  // The count is used up: the third starts on a fresh, flat grid.
  gx::Waves3D::create(1, Size(4, 3), 2, 10)->startWithTarget(nodeGrid);
  EXPECT_NE(nodeGrid->getGrid(), grid);
  EXPECT_EQ(grid3D()->getOriginalVertex(Vec2(2, 1)).z, 0.0f);
}

// A reuse request that the next effect cannot honour (a grid of another size or kind) would
// have it address points or tiles the grid does not have: it gets a fresh grid instead.
TEST_F(ActionGridTest, AReusedGridOfAnotherSizeOrKindIsReplacedByAFreshOne) {
  struct Case {
    const char* name;
    gx::GridAction* next;
    Size size;
    bool tiled;
  };
  const Case cases[] = {
      {"smaller grid", gx::Waves3D::create(1, Size(2, 2), 1, 5), Size(2, 2), false},
      {"tiled grid", gx::WavesTiles3D::create(1, Size(4, 3), 1, 5), Size(4, 3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gx::Waves3D::create(1, Size(4, 3), 2, 10)->startWithTarget(nodeGrid);
    gx::ReuseGrid::create(1)->startWithTarget(nodeGrid);
    gx::GridBase* reused = nodeGrid->getGrid();

    gxtest::LogCapture log;
    c.next->startWithTarget(nodeGrid);
    c.next->update(0.25f);
    EXPECT_NE(nodeGrid->getGrid(), reused);
    EXPECT_EQ(nodeGrid->getGrid()->getGridSize(), c.size);
    EXPECT_EQ(dynamic_cast<gx::TiledGrid3D*>(nodeGrid->getGrid()) != nullptr, c.tiled);
    EXPECT_TRUE(nodeGrid->getGrid()->isActive());
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  }
}

TEST_F(ActionGridTest, StopGridAndReuseGridActOnlyOnAnActiveGrid) {
  gx::StopGrid::create()->startWithTarget(nodeGrid);  // no grid: nothing to stop
  EXPECT_EQ(nodeGrid->getGrid(), nullptr);

  gx::Waves3D::create(1, Size(4, 3), 2, 10)->startWithTarget(nodeGrid);
  gx::GridBase* grid = nodeGrid->getGrid();
  gx::StopGrid::create()->startWithTarget(nodeGrid);
  EXPECT_EQ(nodeGrid->getGrid(), grid) << "the stopped grid stays";
  EXPECT_FALSE(grid->isActive());

  gx::ReuseGrid::create(2)->startWithTarget(nodeGrid);
  EXPECT_EQ(grid->getReuseGrid(), 0) << "an inactive grid is not marked for reuse";
  gx::StopGrid::create()->startWithTarget(nodeGrid);
  EXPECT_FALSE(grid->isActive());
}

TEST_F(ActionGridTest, GridActionsOnANodeThatIsNotANodeGridChangeNothing) {
  gx::Node* node = gx::Node::create();
  gxtest::LogCapture log;
  gx::Waves3D* waves = gx::Waves3D::create(1, Size(4, 3), 2, 10);
  waves->startWithTarget(node);
  waves->update(0.5f);
  EXPECT_EQ(waves->getOriginalVertex(Vec2(1, 1)), Vec3::ZERO);
  waves->setVertex(Vec2(1, 1), Vec3(1, 2, 3));
  gx::TurnOffTiles* tiles = gx::TurnOffTiles::create(1, Size(2, 2), 4);
  tiles->startWithTarget(node);
  tiles->update(0.5f);
  tiles->turnOffTile(Vec2(0, 0));
  gx::StopGrid::create()->startWithTarget(node);
  gx::ReuseGrid::create(1)->startWithTarget(node);
  gx::StopGrid::create()->startWithTarget(nullptr);
  EXPECT_TRUE(log.contains("GridAction: the target is not a NodeGrid"));
  EXPECT_TRUE(log.contains("StopGrid: the target is not a NodeGrid"));
  EXPECT_TRUE(log.contains("ReuseGrid: the target is not a NodeGrid"));
}

TEST_F(ActionGridTest, AReverseRunsACopyOfTheEffectBackwards) {
  gx::Twirl* twirl = gx::Twirl::create(2, Size(4, 4), Vec2(60, 40), 1, 3);
  gx::ActionInterval* reverse = twirl->reverse();
  ASSERT_NE(dynamic_cast<gx::ReverseTime*>(reverse), nullptr);
  EXPECT_EQ(reverse->getDuration(), 2.0f);

  twirl->startWithTarget(nodeGrid);
  twirl->update(0.75f);
  const Vec3 forward = grid3D()->getVertex(Vec2(3, 1));
  reverse->startWithTarget(nodeGrid);
  reverse->update(0.25f);
  EXPECT_EQ(grid3D()->getVertex(Vec2(3, 1)), forward);
}

TEST_F(ActionGridTest, ClonesKeepTheCreationArgumentsAndDropWhatWasSetLater) {
  gx::Waves3D* waves = gx::Waves3D::create(3, Size(4, 3), 2, 10);
  waves->setAmplitudeRate(0.5f);
  gx::Waves3D* wavesCopy = waves->clone();
  EXPECT_EQ(wavesCopy->getDuration(), 3.0f);
  EXPECT_EQ(wavesCopy->getGridSize(), Size(4, 3));
  EXPECT_EQ(wavesCopy->getAmplitude(), 10.0f);
  EXPECT_EQ(wavesCopy->getAmplitudeRate(), 1.0f);

  gx::Lens3D* lens = gx::Lens3D::create(1, Size(4, 4), Vec2(60, 40), 50);
  lens->setPosition(Vec2(30, 20));
  lens->setLensEffect(2);
  gx::Lens3D* lensCopy = lens->clone();
  EXPECT_EQ(lensCopy->getPosition(), Vec2(30, 20)) << "a moved position is carried over";
  EXPECT_EQ(lensCopy->getLensEffect(), 0.7f);

  EXPECT_EQ(gx::FlipY3D::create(2)->clone()->getGridSize(), Size(1, 1));
}

TEST_F(ActionGridTest, FlipsAcceptOnlyAOneByOneGrid) {
  gx::FlipX3D* flip = gx::FlipX3D::create(1);
  EXPECT_FALSE(flip->initWithSize(Size(2, 1), 1));
  EXPECT_TRUE(flip->initWithSize(Size(1, 1), 1));
}

TEST_F(ActionGridTest, TheLensIsComputedAgainOnlyAfterItsPositionChanges) {
  gx::Lens3D* lens = gx::Lens3D::create(1, Size(4, 4), Vec2(60, 40), 50);
  lens->startWithTarget(nodeGrid);
  lens->update(0);
  const float raised = grid3D()->getVertex(Vec2(1, 2)).z;
  ASSERT_GT(raised, 0.0f);

  lens->setLensEffect(1.5f);
  lens->setConcave(true);
  lens->update(0.5f);
  EXPECT_EQ(grid3D()->getVertex(Vec2(1, 2)).z, raised);
  lens->setPosition(Vec2(60, 40));  // the same place: still nothing to do
  lens->update(0.5f);
  EXPECT_EQ(grid3D()->getVertex(Vec2(1, 2)).z, raised);

  lens->setPosition(Vec2(30, 40));
  lens->update(0.5f);
  EXPECT_EQ(grid3D()->getVertex(Vec2(1, 2)).z, 0.0f) << "the new centre: r = 0";
  EXPECT_LT(grid3D()->getVertex(Vec2(2, 2)).z, 0.0f) << "concave, with the new effect";
}

// A grid with more points than 16-bit indices address has no mesh: the effect leaves it
// alone instead of logging a refused access for every point every frame.
TEST_F(ActionGridTest, AnEffectOverAGridWithoutAMeshDoesNothing) {
  gx::Waves3D* waves = gx::Waves3D::create(1, Size(300, 300), 2, 10);
  gxtest::LogCapture log;
  waves->startWithTarget(nodeGrid);
  waves->update(0.5f);
  waves->update(0.75f);
  // The one line is the grid's refusal of a mesh when it is made; the updates log nothing.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("Grid3D: 300x300 cells need more points than 16-bit indices address"));
  EXPECT_TRUE(grid3D()->getIndices().empty());
}

TEST_F(ActionGridTest, ShuffleTilesHasNoDestinationsBeforeItStartsOrOutsideItsGrid) {
  gx::ShuffleTiles* shuffle = gx::ShuffleTiles::create(1, Size(3, 2), 5);
  gxtest::LogCapture log;
  EXPECT_EQ(shuffle->getDelta(Size(1, 1)), Size::ZERO);
  shuffle->startWithTarget(nodeGrid);
  EXPECT_EQ(shuffle->getDelta(Size(3, 0)), Size::ZERO);
  EXPECT_EQ(shuffle->getDelta(Size(-1, 0)), Size::ZERO);
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_TRUE(log.contains("ShuffleTiles: no destination for the tile at (1, 1)"));
  EXPECT_TRUE(log.contains("ShuffleTiles: no destination for the tile at (3, 0)"));
  EXPECT_TRUE(log.contains("ShuffleTiles: no destination for the tile at (-1, 0)"));

  // Every tile's destination is a cell of the grid, and no two tiles share one.
  std::vector<bool> taken(6, false);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) {
      const Size delta = shuffle->getDelta(Size(i, j));
      const int column = i + static_cast<int>(delta.width);
      const int row = j + static_cast<int>(delta.height);
      ASSERT_TRUE(column >= 0 && column < 3 && row >= 0 && row < 2);
      EXPECT_FALSE(taken[column * 2 + row]);
      taken[column * 2 + row] = true;
    }
  }
}

// Sizes no grid can have: an empty or enormous grid is refused, one with more points than
// 16-bit indices address is made without a mesh, and the effects that order their tiles at the start order none rather than sizing arrays
// from the request.
TEST_F(ActionGridTest, EffectsOfImpossibleSizesDoNothing) {
  const struct {
    Size size;
    bool made;  // the grid exists, without a mesh; else none was made
  } cases[] = {
      {Size(-2, 3), false}, {Size(0.5f, 4), false}, {Size(1e9f, 1e9f), false}, {Size(300, 300), true}};
  for (const auto& c : cases) {
    const Size& size = c.size;
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    nodeGrid->setGrid(nullptr);
    gxtest::LogCapture log;
    for (gx::GridAction* action :
         {static_cast<gx::GridAction*>(gx::ShuffleTiles::create(1, size, 3)),
          static_cast<gx::GridAction*>(gx::TurnOffTiles::create(1, size, 3)),
          static_cast<gx::GridAction*>(gx::Twirl::create(1, size, Vec2(1, 1), 1, 2))}) {
      action->startWithTarget(nodeGrid);
      action->update(0.5f);
      action->update(1);
    }
    gx::GridBase* grid = nodeGrid->getGrid();
    if (c.made) {
      ASSERT_NE(grid, nullptr);
      EXPECT_EQ(grid->getGridSize(), size);
      EXPECT_TRUE(log.contains("cells need more points than 16-bit indices address"));
    } else {
      EXPECT_EQ(grid, nullptr);
      EXPECT_TRUE(log.contains("GridAction: no grid of"));
    }
  }
}
