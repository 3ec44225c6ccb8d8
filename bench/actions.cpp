// The action manager's frame with 1,000 nodes running three actions each, as a busy scene
// has them: a back-and-forth move, an endless turn, and an eased pulse of scale and opacity
// with a callback, all repeating forever. The frame must not allocate once it runs
// steadily: "allocs/frame" reports the heap allocations per update.
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include "2d/ActionBlinkFadeTint.h"
#include "2d/ActionEase.h"
#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionManager.h"
#include "2d/ActionTransform.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr gx::FiniteTimeAction* kEnd = nullptr;

struct Scene {
  gx::ActionManager* manager = new gx::ActionManager();
  std::vector<gx::Node*> nodes;
  long callbacks = 0;

  explicit Scene(int nodeCount) {
    gx::Director::getInstance();
    for (int i = 0; i < nodeCount; ++i) {
      gx::Node* node = gx::Node::create();
      node->retain();
      node->setPosition(static_cast<float>(i % 40) * 10, static_cast<float>(i / 40) * 10);
      nodes.push_back(node);
      // Durations differ per node so restarts fall on different frames.
      const float phase = 0.5f + static_cast<float>(i % 7) * 0.1f;
      auto* step = gx::MoveBy::create(phase, gx::Vec2(40, 10));
      manager->addAction(gx::RepeatForever::create(gx::Sequence::create(step, step->reverse(), kEnd)), node,
                         false);
      manager->addAction(gx::RepeatForever::create(gx::RotateBy::create(2 * phase, 360)), node, false);
      auto* pulse = gx::Spawn::create(gx::EaseSineInOut::create(gx::ScaleBy::create(phase, 1.5f)),
                                      gx::TintBy::create(phase, -60, 0, 60), kEnd);
      manager->addAction(
          gx::RepeatForever::create(gx::Sequence::create(pulse, gx::EaseBackOut::create(pulse->reverse()),
                                                         gx::CallFunc::create([this] { ++callbacks; }),
                                                         gx::DelayTime::create(0.1f), kEnd)),
          node, false);
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
  ~Scene() {
    manager->release();
    for (gx::Node* node : nodes) node->release();
  }
};

void BM_ActionManagerFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  // Reach the steady state: every repeat has wrapped at least once.
  for (int i = 0; i < 300; ++i) scene.manager->update(kFrame);

  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) scene.manager->update(kFrame);
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(gxbench::allocations() - allocationsBefore) /
                         static_cast<double>(state.iterations()));
  state.counters["actions"] = static_cast<double>(3 * scene.nodes.size());
  benchmark::DoNotOptimize(scene.callbacks);
}
BENCHMARK(BM_ActionManagerFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
