// The CCB reader: a .ccbi document of 1,000 nodes (sprites of one cached image and plain
// nodes) with 10 sequences read into a tree, against a goal of 5 ms a document; and starting
// one of its sequences (first frames, keyframe chains, base values of every node), against a
// goal of 1 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "base/AutoreleasePool.h"
#include "bench/EditorFixtures.h"
#include "editor-support/ccb/CCBAnimationManager.h"
#include "editor-support/ccb/CCBReader.h"
#include "editor-support/ccb/NodeLoaderLibrary.h"

namespace {

// Running keyframe chains keep their nodes alive: stop them before letting go of the tree.
void stopAll(gx::Node* node) {
  node->stopAllActions();
  for (gx::Node* child : node->getChildren()) stopAll(child);
}

gx::Node* readDocument(ccb::CCBReader** readerOut = nullptr) {
  auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance());
  reader->autorelease();
  if (readerOut != nullptr) *readerOut = reader;
  return reader->readNodeGraphFromFile("bench_1000.ccbi", nullptr, gx::Size(480, 320));
}

void BM_CcbiDocumentOf1000Nodes(benchmark::State& state) {
  gxbench::DirectorSession session;
  if (!gxbench::startWithFixtures(state, session, "ccb/", 256, 256)) return;
  gx::Node* warm = readDocument();  // the image is cached from here on
  if (warm == nullptr) {
    state.SkipWithError("bench_1000.ccbi does not read");
    return;
  }
  const int nodes = gxbench::countNodes(warm);
  for (auto _ : state) {
    benchmark::DoNotOptimize(readDocument());
    state.PauseTiming();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    state.ResumeTiming();
  }
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_CcbiDocumentOf1000Nodes)->Unit(benchmark::kMillisecond);

void BM_CcbiStartSequence(benchmark::State& state) {
  gxbench::DirectorSession session;
  if (!gxbench::startWithFixtures(state, session, "ccb/", 256, 256)) return;
  ccb::CCBReader* reader = nullptr;
  gx::Node* root = readDocument(&reader);
  if (root == nullptr) {
    state.SkipWithError("bench_1000.ccbi does not read");
    return;
  }
  root->retain();
  reader->retain();
  ccb::CCBAnimationManager* manager = reader->getAnimationManager();
  int sequence = 0;
  for (auto _ : state) {
    manager->runAnimationsForSequenceIdTweenDuration(sequence, 0);
    sequence = (sequence + 1) % 10;
    state.PauseTiming();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    state.ResumeTiming();
  }
  stopAll(root);
  reader->release();
  root->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_CcbiStartSequence)->Unit(benchmark::kMicrosecond);

}  // namespace
