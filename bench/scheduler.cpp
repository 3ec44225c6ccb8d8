// One scheduler frame as a busy game has it: 1,000 per-frame update callbacks spread over the
// three priority lists and 200 timers, half of them firing every frame. The frame must not
// allocate once it runs steadily: "allocs/frame" reports the heap allocations per update.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"

namespace {

// A per-frame client: what a node's update does at the least.
struct Updatable {
  float total = 0.0f;
  void update(float dt) { total += dt; }
};

// A timer client.
class Ticker : public gx::Ref {
 public:
  void tick(float elapsed) { total += elapsed; }
  float total = 0.0f;
};

void BM_SchedulerUpdate(benchmark::State& state) {
  const int updateCount = static_cast<int>(state.range(0));
  const int timerCount = static_cast<int>(state.range(1));

  auto* scheduler = new gx::Scheduler();
  std::vector<Updatable> updatables(updateCount);
  std::vector<std::unique_ptr<Ticker>> tickers;
  for (int i = 0; i < updateCount; ++i) {
    // Most at priority 0 as nodes register; some before and after.
    const int priority = i % 10 == 0 ? -(i % 7) - 1 : (i % 10 == 1 ? (i % 5) + 1 : 0);
    scheduler->scheduleUpdate(&updatables[i], priority, false);
  }
  for (int i = 0; i < timerCount; ++i) {
    tickers.push_back(std::make_unique<Ticker>());
    const float interval = i % 2 == 0 ? 0.0f : 0.1f;
    scheduler->schedule(GX_SCHEDULE_SELECTOR(Ticker::tick), tickers.back().get(), interval, false);
  }
  // Reach the steady state: every timer has started counting.
  for (int i = 0; i < 3; ++i) scheduler->update(1.0f / 60.0f);

  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) scheduler->update(1.0f / 60.0f);
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(gxbench::allocations() - allocationsBefore) /
                         static_cast<double>(state.iterations()));

  scheduler->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_SchedulerUpdate)->Args({1000, 200})->Unit(benchmark::kMicrosecond);

// The cross-thread queue: one function handed over and run per frame.
void BM_SchedulerQueuedFunction(benchmark::State& state) {
  auto* scheduler = new gx::Scheduler();
  int ran = 0;
  for (auto _ : state) {
    scheduler->performFunctionInMainThread([&ran] { ++ran; });
    scheduler->update(1.0f / 60.0f);
  }
  benchmark::DoNotOptimize(ran);
  scheduler->release();
}
BENCHMARK(BM_SchedulerQueuedFunction);

}  // namespace
