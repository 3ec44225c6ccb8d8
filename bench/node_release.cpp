// Freeing N distinct sprites that a frame lets go of (N = 4,000, 16,000, 32,000), in the real
// frame loop: a function the frame runs takes the holder of the sprites out with their last
// references, after visiting it in that frame (the idiom that bakes a tree into a render
// texture and drops it) or without a visit. The time is what freeing costs the frame: the call
// that lets them go, and the part of the clear after the frame is drawn that frees them; what a
// visit adds besides is drawing the sprites, which is not timed.
#include <benchmark/benchmark.h>

#include <chrono>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "MovingSprites.h"
#include "Smoke.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Notes when it is freed: let go just before and just after the sprites, its two instances
// bracket the part of the clear that frees them.
class FreeingMark : public gx::Ref {
 public:
  explicit FreeingMark(Clock::time_point* at) : _at(at) {}
  ~FreeingMark() override { *_at = Clock::now(); }

 private:
  Clock::time_point* _at;
};

// A holder of `count` sprites of the sheet, each its own object; the holder's reference is the
// caller's and the holder holds the sprites' last references.
gx::Node* holderOfSprites(int count) {
  gx::Node* holder = gx::Node::create();
  holder->retain();
  for (int i = 0; i < count; ++i) {
    gx::Sprite* sprite = gx::Sprite::createWithSpriteFrameName(i % 2 == 0 ? "hero_0.png" : "hero_1.png");
    sprite->setPosition(static_cast<float>((i * 37) % gxbench::kSceneWidth),
                        static_cast<float>((i * 53) % gxbench::kSceneHeight));
    holder->addChild(sprite);
  }
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  return holder;
}

void BM_FreeSpritesLetGoInAFrame(benchmark::State& state) {
  const int count = gxbench::fullOrBrief(static_cast<int>(state.range(0)), 100);
  const bool visited = state.range(1) != 0;
  gxbench::DirectorSession session;
  if (!session.start(gxbench::kSceneWidth, gxbench::kSceneHeight)) {
    state.SkipWithError("no GL surface");
    return;
  }
  gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(GX_SOURCE_DIR "/tests/data/sprite/sheet.plist");
  gx::Director* director = session.director();
  session.frame();

  for (auto _ : state) {
    gx::Node* holder = holderOfSprites(count);
    double lettingGo = 0;
    Clock::time_point firstFreed;
    Clock::time_point lastFreed;
    director->getScheduler()->performFunctionInMainThread([&] {
      if (visited) holder->visit();
      const Clock::time_point start = Clock::now();
      (new FreeingMark(&firstFreed))->release();
      holder->removeAllChildren();
      holder->release();
      (new FreeingMark(&lastFreed))->release();
      lettingGo = secondsBetween(start, Clock::now());
    });
    session.frame();
    state.SetIterationTime(lettingGo + secondsBetween(firstFreed, lastFreed));
  }
  state.SetLabel(visited ? "visited in the frame" : "not visited");
  state.SetItemsProcessed(state.iterations() * count);
  gx::SpriteFrameCache::destroyInstance();
}
BENCHMARK(BM_FreeSpritesLetGoInAFrame)
    ->ArgNames({"sprites", "visited"})
    ->ArgsProduct({{4000, 16000, 32000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
