// The engine's headline figure: whole frames of the real frame loop, headless, with N sprites
// of one sprite sheet that all move and rotate every frame (N = 1,000, 10,000, 50,000),
// drawn as plain sprites (the renderer batches their quad commands) and under sprite batch
// nodes (one batch command per node). Each run reports the frame's wall and main-thread CPU
// time, the draw calls and vertices the renderer counted, and the heap allocations per frame
// once the frame has reached its steady state (expected: 0).
#include <benchmark/benchmark.h>

#include <string>

#include "2d/SpriteFrameCache.h"
#include "AllocationCounter.h"
#include "MovingSprites.h"

namespace {

constexpr int kWarmUpFrames = 5;

void BM_FrameSprites(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool batched = state.range(1) != 0;
  gxbench::DirectorSession session;
  gxbench::MovingSprites scene;
  gx::SpriteFrameCache* frames = nullptr;
  if (session.start(gxbench::kSceneWidth, gxbench::kSceneHeight)) {
    frames = gx::SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile(GX_SOURCE_DIR "/tests/data/sprite/sheet.plist");
  }
  auto sheetSprite = [](int i) {
    return gx::Sprite::createWithSpriteFrameName("hero_" + std::to_string(i % 8) + ".png");
  };
  if (frames == nullptr || !scene.setUp(session, count, batched, sheetSprite, kWarmUpFrames)) {
    state.SkipWithError("no GL surface or no sprite sheet");
    gx::SpriteFrameCache::destroyInstance();
    return;
  }
  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) session.frame();
  const long allocations = gxbench::allocations() - allocationsBefore;

  state.SetLabel(batched ? "batch nodes" : "plain sprites");
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["draw_calls"] = static_cast<double>(scene.renderer()->getDrawnBatches());
  state.counters["vertices"] = static_cast<double>(scene.renderer()->getDrawnVertices());
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  gx::SpriteFrameCache::destroyInstance();
}
BENCHMARK(BM_FrameSprites)
    ->ArgNames({"sprites", "batched"})
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
