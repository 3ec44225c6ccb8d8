// Every grid effect against tests/data/effects/grid_effects.txt: the points of its grid (3D
// effects) or the corners of its tiles (tiled effects) after update(t) at t = 0, 0.5 and 1.
// The table is computed by make_tables.py beside it from the effects' formulas in single
// precision, with the C library's generator reproduced there, so a wrong formula, a wrong
// loop order, a wrong number of random draws or a wrong seed shows as a mismatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "2d/ActionGrid3D.h"
#include "2d/ActionTiledGrid.h"
#include "2d/NodeGrid.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using gx::Size;
using gx::Vec2;

namespace {

// The table's window: one point per pixel.
constexpr int kWidth = 120;
constexpr int kHeight = 80;
constexpr float kTimes[] = {0.0f, 0.5f, 1.0f};

struct Case {
  std::function<gx::GridAction*()> make;
  int seed = -1;  // seeded into the generator before the start, or -1
};

const std::map<std::string, Case>& cases() {
  static const std::map<std::string, Case> all = {
      {"Waves3D", {[] { return gx::Waves3D::create(1, Size(4, 3), 2, 10); }}},
      {"FlipX3D", {[] { return gx::FlipX3D::create(1); }}},
      {"FlipY3D", {[] { return gx::FlipY3D::create(1); }}},
      {"Lens3D", {[] { return gx::Lens3D::create(1, Size(4, 4), Vec2(60, 40), 50); }}},
      {"Ripple3D", {[] { return gx::Ripple3D::create(1, Size(4, 4), Vec2(60, 40), 50, 2, 8); }}},
      {"Shaky3D", {[] { return gx::Shaky3D::create(1, Size(4, 3), 3, true); }, 11}},
      {"Shaky3D-range0", {[] { return gx::Shaky3D::create(1, Size(2, 2), 0, true); }, 11}},
      {"Liquid", {[] { return gx::Liquid::create(1, Size(4, 3), 2, 6); }}},
      {"Waves", {[] { return gx::Waves::create(1, Size(4, 3), 2, 7, true, true); }}},
      {"Twirl", {[] { return gx::Twirl::create(1, Size(4, 4), Vec2(60, 40), 1, 2); }}},
      {"PageTurn3D", {[] { return gx::PageTurn3D::create(1, Size(4, 3)); }}},
      {"ShakyTiles3D", {[] { return gx::ShakyTiles3D::create(1, Size(4, 3), 2, true); }, 5}},
      {"ShatteredTiles3D", {[] { return gx::ShatteredTiles3D::create(1, Size(4, 3), 4, false); }, 9}},
      {"ShatteredTiles3D-range0", {[] { return gx::ShatteredTiles3D::create(1, Size(2, 2), 0, true); }, 9}},
      {"ShuffleTiles", {[] { return gx::ShuffleTiles::create(1, Size(4, 3), 7); }}},
      {"FadeOutTRTiles", {[] { return gx::FadeOutTRTiles::create(1, Size(4, 3)); }}},
      {"FadeOutBLTiles", {[] { return gx::FadeOutBLTiles::create(1, Size(4, 3)); }}},
      {"FadeOutUpTiles", {[] { return gx::FadeOutUpTiles::create(1, Size(4, 3)); }}},
      {"FadeOutDownTiles", {[] { return gx::FadeOutDownTiles::create(1, Size(4, 3)); }}},
      {"TurnOffTiles", {[] { return gx::TurnOffTiles::create(1, Size(4, 3), 3); }}},
      {"WavesTiles3D", {[] { return gx::WavesTiles3D::create(1, Size(4, 3), 2, 9); }}},
      {"JumpTiles3D", {[] { return gx::JumpTiles3D::create(1, Size(4, 3), 2, 5); }}},
      {"SplitRows", {[] { return gx::SplitRows::create(1, 3); }}},
      {"SplitCols", {[] { return gx::SplitCols::create(1, 4); }}},
  };
  return all;
}

// One expected grid point or tile: its place and its coordinates.
struct Row {
  Vec2 position;
  std::vector<float> coords;  // x, y, z of a point, or the twelve of a tile's corners
};

// Rows of the table by case and time.
using Table = std::map<std::string, std::map<float, std::vector<Row>>>;

Table readTable() {
  Table table;
  std::ifstream in(gxtest::dataPath("effects/grid_effects.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, name, word;
    words >> kind >> name;
    if (kind != "point" && kind != "tile") continue;
    float time = 0, i = 0, j = 0;
    words >> time >> i >> j;
    Row row{Vec2(i, j), {}};
    // "nan" is read by strtof, which the stream's own number parsing does not do.
    while (words >> word) row.coords.push_back(std::strtof(word.c_str(), nullptr));
    table[name][time].push_back(row);
  }
  return table;
}

std::vector<float> coordinatesOf(gx::GridBase* grid, const Vec2& position) {
  if (auto* tiled = dynamic_cast<gx::TiledGrid3D*>(grid)) {
    const gx::Quad3 q = tiled->getTile(position);
    return {q.bl.x, q.bl.y, q.bl.z, q.br.x, q.br.y, q.br.z, q.tl.x, q.tl.y, q.tl.z, q.tr.x, q.tr.y, q.tr.z};
  }
  const gx::Vec3 v = static_cast<gx::Grid3D*>(grid)->getVertex(position);
  return {v.x, v.y, v.z};
}

bool near(float actual, float expected) {
  if (std::isnan(expected)) return std::isnan(actual);
  return std::fabs(actual - expected) <= 1e-3f * std::max(1.0f, std::fabs(expected));
}

}  // namespace

TEST(ActionGridEffectsTest, EveryEffectMovesItsGridAsTheTableSays) {
  gxtest::SceneHarness harness(kWidth, kHeight, gxtest::SceneHarness::View::Flat2D);
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  const Table table = readTable();
  ASSERT_EQ(table.size(), cases().size()) << "the table and the cases name the same effects";

  for (const auto& [name, c] : cases()) {
    SCOPED_TRACE(name);
    auto expected = table.find(name);
    ASSERT_NE(expected, table.end());
    gx::NodeGrid* nodeGrid = gx::NodeGrid::create();
    gx::GridAction* action = c.make();
    ASSERT_NE(action, nullptr);
    if (c.seed >= 0) std::srand(static_cast<unsigned int>(c.seed));
    action->startWithTarget(nodeGrid);
    ASSERT_NE(nodeGrid->getGrid(), nullptr);
    EXPECT_TRUE(nodeGrid->getGrid()->isActive());

    for (float t : kTimes) {
      action->update(t);
      const std::vector<Row>& rows = expected->second.at(t);
      int mismatches = 0;
      for (const Row& row : rows) {
        const std::vector<float> actual = coordinatesOf(nodeGrid->getGrid(), row.position);
        ASSERT_EQ(actual.size(), row.coords.size());
        for (size_t k = 0; k < actual.size(); ++k) {
          if (near(actual[k], row.coords[k]) || ++mismatches > 3) continue;
          ADD_FAILURE() << "t = " << t << ", (" << row.position.x << ", " << row.position.y << ") coordinate "
                        << k << ": " << actual[k] << ", expected " << row.coords[k];
        }
      }
      EXPECT_EQ(mismatches, 0) << "t = " << t;
    }
  }
}
