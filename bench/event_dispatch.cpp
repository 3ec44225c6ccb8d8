// Touch delivery over a scene with 1,000 nodes that each carry a one-by-one touch listener: a
// touch that nobody swallows visits every listener in scene-graph order. Steady state (the
// order already sorted), a dispatch must not allocate: "allocs/dispatch" reports the heap
// allocations per delivered event.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include "base/AutoreleasePool.h"
#include "base/Event.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/Touch.h"

namespace {

// A flat scene: the dispatcher reads the tree only through its scene graph, so the nodes here
// are plain records behind gx::Node pointers.
struct BenchNode {
  std::vector<BenchNode*> children;
  int localZ = 0;
};

BenchNode* asBench(gx::Node* node) {
  return reinterpret_cast<BenchNode*>(node);
}
gx::Node* asNode(BenchNode* node) {
  return reinterpret_cast<gx::Node*>(node);
}

class BenchSceneGraph : public gx::EventDispatcher::SceneGraph {
 public:
  gx::Node* getRunningScene() override { return asNode(scene); }
  ssize_t getChildrenCount(gx::Node* node) override {
    return static_cast<ssize_t>(asBench(node)->children.size());
  }
  gx::Node* getChildAt(gx::Node* node, ssize_t index) override {
    return asNode(asBench(node)->children[index]);
  }
  int getLocalZOrder(gx::Node* node) override { return asBench(node)->localZ; }
  float getGlobalZOrder(gx::Node*) override { return 0.0f; }
  bool isRunning(gx::Node*) override { return true; }

  BenchNode* scene = nullptr;
};

struct Scene {
  explicit Scene(int listenerCount) : nodes(listenerCount) {
    graph.scene = &root;
    gx::EventDispatcher::setSceneGraph(&graph);
    dispatcher = new gx::EventDispatcher();
    dispatcher->setEnabled(true);
    for (BenchNode& node : nodes) root.children.push_back(&node);
  }
  ~Scene() {
    dispatcher->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    gx::EventDispatcher::setSceneGraph(nullptr);
  }

  BenchNode root;
  std::vector<BenchNode> nodes;
  BenchSceneGraph graph;
  gx::EventDispatcher* dispatcher = nullptr;
};

void reportAllocations(benchmark::State& state, long before, int dispatchesPerIteration) {
  state.counters["allocs/dispatch"] =
      benchmark::Counter(static_cast<double>(gxbench::allocations() - before) /
                         static_cast<double>(state.iterations() * dispatchesPerIteration));
}

// Every listener hears the touch begin and declines it.
void BM_TouchBeganOverNodeListeners(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  int heard = 0;
  for (BenchNode& node : scene.nodes) {
    auto* listener = gx::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&heard](gx::Touch*, gx::Event*) {
      ++heard;
      return false;
    };
    scene.dispatcher->addEventListenerWithSceneGraphPriority(listener, asNode(&node));
  }
  gx::Touch touch;
  touch.setTouchInfo(0, 10.0f, 10.0f);
  gx::EventTouch event;
  event.setEventCode(gx::EventTouch::EventCode::BEGAN);
  event.setTouches({&touch});
  scene.dispatcher->dispatchEvent(&event);  // sorts once

  const long before = gxbench::allocations();
  for (auto _ : state) scene.dispatcher->dispatchEvent(&event);
  reportAllocations(state, before, 1);
  benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_TouchBeganOverNodeListeners)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A whole touch: every listener claims it without swallowing, hears it move and end.
void BM_TouchClaimMoveEndOverNodeListeners(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  int heard = 0;
  for (BenchNode& node : scene.nodes) {
    auto* listener = gx::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&heard](gx::Touch*, gx::Event*) {
      ++heard;
      return true;
    };
    listener->onTouchMoved = [&heard](gx::Touch*, gx::Event*) { ++heard; };
    listener->onTouchEnded = [&heard](gx::Touch*, gx::Event*) { ++heard; };
    scene.dispatcher->addEventListenerWithSceneGraphPriority(listener, asNode(&node));
  }
  gx::Touch touch;
  touch.setTouchInfo(0, 10.0f, 10.0f);
  gx::EventTouch event;
  event.setTouches({&touch});
  auto cycle = [&] {
    for (auto code : {gx::EventTouch::EventCode::BEGAN, gx::EventTouch::EventCode::MOVED,
                      gx::EventTouch::EventCode::ENDED}) {
      event.setEventCode(code);
      scene.dispatcher->dispatchEvent(&event);
    }
  };
  cycle();  // sorts once and gives every claimed-touch list its room

  const long before = gxbench::allocations();
  for (auto _ : state) cycle();
  reportAllocations(state, before, 3);
  benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_TouchClaimMoveEndOverNodeListeners)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
