// Scrolling a 200 x 200 TMX map, whole frames headless, with each renderer: the sprite-batch
// layers (every tile a quad in a batch, all of them transformed and drawn each frame) and
// the fast layers (quads kept on the GPU, only the visible cells' indices written when the
// view moves). The map's 40,000 cells of 16-pixel tiles lie in three layers of every third
// row (a sprite batch holds at most 16,384 quads); the map moves every frame across a
// 960 x 640 view. Reports the frame's time, the draw calls and, for the fast renderer,
// the indices uploaded per frame.
#include <benchmark/benchmark.h>

#include <string>

#include "2d/FastTMXLayer.h"
#include "2d/FastTMXTiledMap.h"
#include "2d/Scene.h"
#include "2d/TMXTiledMap.h"
#include "HeadlessFrame.h"
#include "renderer/Renderer.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kCells = 200;
constexpr int kLayers = 3;
constexpr int kWarmUpFrames = 5;

// The map: layer k holds the rows y with y % 3 == k, tiles cycling through the tileset.
std::string mapText() {
  std::string text =
      "<map orientation=\"orthogonal\" width=\"200\" height=\"200\" tilewidth=\"16\" tileheight=\"16\">"
      "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\" spacing=\"2\" margin=\"1\">"
      "<image source=\"ortho_tiles.png\"/></tileset>";
  for (int layer = 0; layer < kLayers; ++layer) {
    text += "<layer name=\"rows" + std::to_string(layer) + "\" width=\"200\" height=\"200\"><data>";
    for (int y = 0; y < kCells; ++y) {
      for (int x = 0; x < kCells; ++x) {
        text += "<tile gid=\"" + std::to_string(y % kLayers == layer ? 1 + (x + y) % 8 : 0) + "\"/>";
      }
    }
    text += "</data></layer>";
  }
  return text + "</map>";
}

class ScrollingMap {
 public:
  bool setUp(bool fast) {
    if (!session_.start(kWidth, kHeight)) return false;
    const std::string folder = GX_SOURCE_DIR "/tests/data/tilemaps";
    map_ = fast ? static_cast<gx::Node*>(gx::experimental::TMXTiledMap::createWithXML(mapText(), folder))
                : static_cast<gx::Node*>(gx::TMXTiledMap::createWithXML(mapText(), folder));
    if (map_ == nullptr || map_->getChildrenCount() != kLayers) return false;
    gx::Scene* scene = gx::Scene::create();
    scene->addChild(map_);
    session_.director()->runWithScene(scene);
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    return true;
  }

  // Moves the map diagonally, back and forth across the part beyond the view.
  void frame() {
    ++tick_;
    const int span = kCells * 16 - kWidth;
    const int step = (tick_ * 7) % (2 * span);
    const float offset = static_cast<float>(step < span ? step : 2 * span - step);
    map_->setPosition(-offset, -offset * (kCells * 16 - kHeight) / span);
    session_.frame();
  }

  int indicesUploaded() const {
    int total = 0;
    for (gx::Node* child : map_->getChildren()) {
      if (auto* layer = dynamic_cast<gx::experimental::TMXLayer*>(child))
        total += layer->getIndicesUploaded();
    }
    return total;
  }

  gx::Renderer* renderer() const { return session_.director()->getRenderer(); }

 private:
  gxbench::DirectorSession session_;
  gx::Node* map_ = nullptr;  // held by the scene
  int tick_ = 0;
};

void BM_ScrollTileMap(benchmark::State& state) {
  const bool fast = state.range(0) != 0;
  ScrollingMap map;
  if (!map.setUp(fast)) {
    state.SkipWithError("no GL surface or no map");
    return;
  }
  for (auto _ : state) map.frame();
  state.SetLabel(fast ? "fast layers" : "sprite-batch layers");
  state.counters["draw_calls"] = static_cast<double>(map.renderer()->getDrawnBatches());
  if (fast) state.counters["indices_per_frame"] = static_cast<double>(map.indicesUploaded());
}
BENCHMARK(BM_ScrollTileMap)->ArgName("fast")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
