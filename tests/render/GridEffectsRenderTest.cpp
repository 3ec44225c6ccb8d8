// Grid effects on the real drawing path: a node grid over a picture (a red left half and a
// blue right half filling the window) runs an effect through the frame loop, and the frames
// read back show, at every frame's progress, what the effect's formulas put there; the
// StopGrid after the effect brings back exactly the picture drawn without a grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RenderTestHelpers.h"
#include "2d/ActionGrid3D.h"
#include "2d/ActionTiledGrid.h"
#include "2d/Layer.h"
#include "2d/NodeGrid.h"
#include "2d/Scene.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using gx::Color4B;
using gx::Size;
using gx::Vec2;
using gxtest::Pixel;

namespace {

constexpr int kEffectSurfaceWidth = 120;
constexpr int kEffectSurfaceHeight = 80;
using gxtest::kBlack;
using gxtest::kBlue;
using gxtest::kRed;
constexpr float kPi = 3.14159265f;

class GridEffectsRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    nodeGrid = gx::NodeGrid::create();
    auto* left =
        gx::LayerColor::create(Color4B(255, 0, 0, 255), kEffectSurfaceWidth / 2, kEffectSurfaceHeight);
    auto* right =
        gx::LayerColor::create(Color4B(0, 0, 255, 255), kEffectSurfaceWidth / 2, kEffectSurfaceHeight);
    right->setPosition(Vec2(kEffectSurfaceWidth / 2, 0));
    nodeGrid->addChild(left);
    nodeGrid->addChild(right);
    harness.scene()->addChild(nodeGrid);
    harness.drawFrame();
    plain = harness.frame();
  }

  // Runs `effect` followed by StopGrid, calling `probe` (progress) after every frame drawn
  // while the effect runs; then expects the plain picture back.
  template <class Probe>
  void runThenStop(gx::FiniteTimeAction* effect, Probe&& probe) {
    auto* sequence = gx::Sequence::create(effect, gx::StopGrid::create(), nullptr);
    nodeGrid->runAction(sequence);
    sequence->retain();
    int frames = 0;
    while (!sequence->isDone() && frames++ < 200) {
      harness.drawFrame();
      if (!sequence->isDone()) probe(sequence->getElapsed() / effect->getDuration());
    }
    sequence->release();
    EXPECT_FALSE(nodeGrid->getGrid()->isActive());
    harness.drawFrame();
    EXPECT_EQ(harness.frame(), plain) << "after StopGrid the picture is drawn as without a grid";
  }

  gxtest::SceneHarness harness{kEffectSurfaceWidth, kEffectSurfaceHeight, gxtest::SceneHarness::View::Flat2D};
  gx::NodeGrid* nodeGrid = nullptr;
  std::vector<uint8_t> plain;  // the picture without a grid
};

// The order in which the table's seeded TurnOffTiles switches its tiles off.
std::vector<unsigned> turnOffOrder() {
  std::ifstream in(gxtest::dataPath("effects/grid_effects.txt"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind >> name;
    if (kind != "order" || name != "TurnOffTiles") continue;
    std::vector<unsigned> order;
    for (unsigned tile; words >> tile;) order.push_back(tile);
    return order;
  }
  return {};
}

}  // namespace

TEST_F(GridEffectsRenderTest, TurnOffTilesBlanksTheShuffledShareOfTilesThenStopGridRestoresThePicture) {
  // 4 x 3 tiles of 30 x 26.67 points, seed 3: the order is the independent table's.
  const std::vector<unsigned> order = turnOffOrder();
  ASSERT_EQ(order.size(), 12u);
  int probedFrames = 0;
  runThenStop(gx::TurnOffTiles::create(1, Size(4, 3), 3), [&](float t) {
    const float share = 12 * t;
    if (std::fabs(share - std::round(share)) < 0.05f) return;  // too close to a tile's turn
    const auto off = static_cast<size_t>(share);
    for (size_t k = 0; k < order.size(); ++k) {
      const int column = static_cast<int>(order[k] / 3);
      const int row = static_cast<int>(order[k] % 3);
      const int x = column * 30 + 15;
      const int y = static_cast<int>((row + 0.5f) * kEffectSurfaceHeight / 3);
      const Pixel expected = k < off ? kBlack : (x < kEffectSurfaceWidth / 2 ? kRed : kBlue);
      EXPECT_TRUE(gxtest::pixelNear("tile", harness.pixelAt(x, y), expected, 2))
          << "t = " << t << ", tile (" << column << ", " << row << ")";
    }
    ++probedFrames;
  });
  EXPECT_GT(probedFrames, 30);
}

// FlipX3D moves the left corners to dx and the right ones to W − dx, dx = W − W·cos(t·π/2):
// the picture narrows about the middle and, past t = 0.5, shows mirrored.
TEST_F(GridEffectsRenderTest, FlipX3DNarrowsAndMirrorsThePictureThenStopGridRestoresIt) {
  int mirroredFrames = 0;
  runThenStop(gx::FlipX3D::create(1), [&](float t) {
    const float dx = kEffectSurfaceWidth - kEffectSurfaceWidth * std::cos(t * kPi * 0.5f);
    const float left = std::min(dx, kEffectSurfaceWidth - dx);
    const float right = std::max(dx, kEffectSurfaceWidth - dx);
    const bool mirrored = dx > kEffectSurfaceWidth / 2.0f;
    struct Probe {
      float from, to;
      Pixel colour;
    };
    const float middle = kEffectSurfaceWidth / 2.0f;
    const Probe probes[] = {
        {0, left, kBlack},
        {left, middle, mirrored ? kBlue : kRed},
        {middle, right, mirrored ? kRed : kBlue},
        {right, kEffectSurfaceWidth, kBlack},
    };
    for (const Probe& p : probes) {
      if (p.to - p.from < 8) continue;  // too narrow to sample away from its edges
      const int x = static_cast<int>((p.from + p.to) / 2);
      EXPECT_TRUE(gxtest::pixelNear("flip", harness.pixelAt(x, kEffectSurfaceHeight / 2), p.colour, 8))
          << "t = " << t << ", x = " << x;
    }
    if (mirrored) ++mirroredFrames;
  });
  EXPECT_GT(mirroredFrames, 10);
}
