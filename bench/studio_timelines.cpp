// The editor's timelines: stepping a 500-node tree whose 1,000 timelines of 10 frames all stay
// inside their intervals (budget 0.15 ms a frame, no allocation), and createTimeline of that
// cached file (budget 3 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/AllocationCounter.h"
#include "bench/EditorFixtures.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"

namespace {

void BM_TimelinesStepInsideTheirIntervals(benchmark::State& state) {
  gxbench::DirectorSession session;
  if (!gxbench::startWithFixtures(state, session, "studio/", 64, 64)) return;
  gx::Node* root = gx::CSLoader::createNode("bench_timelines.csb");
  studio::timeline::ActionTimeline* action = gx::CSLoader::createTimeline("bench_timelines.csb");
  if (root == nullptr || action == nullptr) {
    state.SkipWithError("bench_timelines.csb does not load");
    return;
  }
  root->retain();
  action->retain();
  action->startWithTarget(root);
  action->gotoFrameAndPlay(0, 100, true);
  // A step of a tenth of a frame: every timeline stays inside its interval of 10 frames for
  // about a hundred steps, and the few that cross are the benchmark's honest share.
  const float delta = studio::timeline::ActionTimeline::kFrameInterval / 10;
  for (int i = 0; i < 20; ++i) action->step(delta);
  long allocations = 0;
  for (auto _ : state) {
    const long before = gxbench::allocations();
    action->step(delta);
    allocations += gxbench::allocations() - before;
  }
  state.counters["timelines"] = static_cast<double>(action->getTimelines().size());
  state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  action->release();
  root->release();
  gx::CSLoader::destroyInstance();
}
BENCHMARK(BM_TimelinesStepInsideTheirIntervals)->Unit(benchmark::kMicrosecond);

void BM_CreateTimelineOfACachedFile(benchmark::State& state) {
  gxbench::DirectorSession session;
  if (!gxbench::startWithFixtures(state, session, "studio/", 64, 64)) return;
  if (gx::CSLoader::createTimeline("bench_timelines.csb") == nullptr) {  // cached from here on
    state.SkipWithError("bench_timelines.csb does not load");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(gx::CSLoader::createTimeline("bench_timelines.csb"));
    state.PauseTiming();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    state.ResumeTiming();
  }
  gx::CSLoader::destroyInstance();
}
BENCHMARK(BM_CreateTimelineOfACachedFile)->Unit(benchmark::kMillisecond);

}  // namespace
