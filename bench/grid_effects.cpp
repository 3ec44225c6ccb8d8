// One frame of each grid effect over a 32 x 24 grid: the update that moves the grid's 825
// points (3D effects) or 768 tiles (tiled effects) for the frame's progress. The grids lie
// over a 960 x 640 texture of our own on a headless GL context; each effect starts on its
// grid through the reuse rule (a reuse count of 1), as an effect that follows ReuseGrid does,
// so no window is needed. An effect's frame must not allocate: "allocs/frame" reports the
// heap allocations per update once it runs.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"

#include "2d/ActionGrid3D.h"
#include "2d/ActionTiledGrid.h"
#include "2d/NodeGrid.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "host/GLSurface.h"
#include "host/Host.h"
#include "renderer/Texture2D.h"

namespace {

constexpr int kTextureWidth = 1024;
constexpr int kTextureHeight = 1024;
const gx::Size kGrid(32, 24);
const gx::Size kPicture(960, 640);  // the part of the texture the grid covers, in pixels
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDuration = 3.0f;

struct Effect {
  const char* name;
  bool tiled;
  std::function<gx::GridAction*()> make;
  // A lens computes its shape once; moving it every frame makes it compute every frame.
  bool movingLens = false;
};

const std::vector<Effect>& effects() {
  using gx::Size;
  using gx::Vec2;
  static const std::vector<Effect> all = {
      {"Waves3D", false, [] { return gx::Waves3D::create(kDuration, kGrid, 5, 40); }},
      {"FlipX3D", false, [] { return gx::FlipX3D::create(kDuration); }},
      {"FlipY3D", false, [] { return gx::FlipY3D::create(kDuration); }},
      {"Lens3D", false, [] { return gx::Lens3D::create(kDuration, kGrid, Vec2(480, 320), 240); }},
      {"Lens3D/moving", false, [] { return gx::Lens3D::create(kDuration, kGrid, Vec2(480, 320), 240); },
       true},
      {"Ripple3D", false, [] { return gx::Ripple3D::create(kDuration, kGrid, Vec2(480, 320), 240, 4, 160); }},
      {"Shaky3D", false, [] { return gx::Shaky3D::create(kDuration, kGrid, 5, false); }},
      {"Liquid", false, [] { return gx::Liquid::create(kDuration, kGrid, 4, 20); }},
      {"Waves", false, [] { return gx::Waves::create(kDuration, kGrid, 4, 20, true, true); }},
      {"Twirl", false, [] { return gx::Twirl::create(kDuration, kGrid, Vec2(480, 320), 1, 2.5f); }},
      {"PageTurn3D", false, [] { return gx::PageTurn3D::create(kDuration, kGrid); }},
      {"ShakyTiles3D", true, [] { return gx::ShakyTiles3D::create(kDuration, kGrid, 5, false); }},
      {"ShatteredTiles3D", true, [] { return gx::ShatteredTiles3D::create(kDuration, kGrid, 5, false); }},
      {"ShuffleTiles", true, [] { return gx::ShuffleTiles::create(kDuration, kGrid, 25); }},
      {"FadeOutTRTiles", true, [] { return gx::FadeOutTRTiles::create(kDuration, kGrid); }},
      {"FadeOutBLTiles", true, [] { return gx::FadeOutBLTiles::create(kDuration, kGrid); }},
      {"FadeOutUpTiles", true, [] { return gx::FadeOutUpTiles::create(kDuration, kGrid); }},
      {"FadeOutDownTiles", true, [] { return gx::FadeOutDownTiles::create(kDuration, kGrid); }},
      {"TurnOffTiles", true, [] { return gx::TurnOffTiles::create(kDuration, kGrid, 25); }},
      {"WavesTiles3D", true, [] { return gx::WavesTiles3D::create(kDuration, kGrid, 4, 120); }},
      {"JumpTiles3D", true, [] { return gx::JumpTiles3D::create(kDuration, kGrid, 2, 30); }},
      {"SplitRows", true, [] { return gx::SplitRows::create(kDuration, 24); }},
      {"SplitCols", true, [] { return gx::SplitCols::create(kDuration, 32); }},
  };
  return all;
}

// A headless GL context and the picture texture the grids lie over, made once for the whole
// program (every effect's benchmark uses them) and kept until it ends.
class Picture {
 public:
  static Picture* get() {
    static Picture* picture = [] {
      auto* made = new Picture();
      return made->setUp() ? made : nullptr;
    }();
    return picture;
  }

  // A node grid holding an active grid of the effect's kind and size, marked for one reuse,
  // with the effect started on it.
  gx::GridAction* start(const Effect& effect, gx::NodeGrid* nodeGrid) {
    gx::GridAction* action = effect.make();
    const gx::Size size = action->getGridSize();
    gx::GridBase* grid = effect.tiled
                             ? static_cast<gx::GridBase*>(gx::TiledGrid3D::create(size, texture_, false))
                             : static_cast<gx::GridBase*>(gx::Grid3D::create(size, texture_, false));
    grid->setActive(true);
    grid->setReuseGrid(1);
    nodeGrid->setGrid(grid);
    action->startWithTarget(nodeGrid);
    return action;
  }

 private:
  bool setUp() {
    host::initialize();
    surface_ = host::GLSurface::create(64, 64);
    if (!surface_) return false;
    gx::Director::getInstance();
    std::vector<uint8_t> pixels(static_cast<size_t>(kTextureWidth) * kTextureHeight * 4, 128);
    texture_ = new gx::Texture2D();
    return texture_->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                  gx::Texture2D::PixelFormat::RGBA8888, kTextureWidth, kTextureHeight,
                                  kPicture);
  }

  std::unique_ptr<host::GLSurface> surface_;
  gx::Texture2D* texture_ = nullptr;  // one reference, kept for the program's life
};

void runEffect(benchmark::State& state, const Effect& effect) {
  Picture* picture = Picture::get();
  if (picture == nullptr) {
    state.SkipWithError("no GL context");
    return;
  }
  gx::NodeGrid* nodeGrid = gx::NodeGrid::create();
  nodeGrid->retain();
  gx::GridAction* action = picture->start(effect, nodeGrid);
  action->retain();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();

  // Frames run through the effect's duration and start over, as a repeated effect would.
  float elapsed = 0;
  auto* lens = effect.movingLens ? dynamic_cast<gx::Lens3D*>(action) : nullptr;
  auto frame = [&] {
    elapsed += kFrame;
    if (elapsed > kDuration) elapsed = 0;
    if (lens != nullptr) lens->setPosition(gx::Vec2(480 + 60 * elapsed, 320));
    action->update(elapsed / kDuration);
  };
  for (int i = 0; i < 10; ++i) frame();

  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) frame();
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(gxbench::allocations() - allocationsBefore) /
                         static_cast<double>(state.iterations()));
  state.counters["cells"] = action->getGridSize().width * action->getGridSize().height;
  action->release();
  nodeGrid->release();
}

// One benchmark per effect, named after it.
const bool registered = [] {
  for (const Effect& effect : effects()) {
    benchmark::RegisterBenchmark((std::string("BM_GridEffect/") + effect.name).c_str(),
                                 [&effect](benchmark::State& state) { runEffect(state, effect); })
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
