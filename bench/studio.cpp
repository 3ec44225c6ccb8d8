// The editor's node files: a 500-node .csb tree (sprites of one cached sheet and plain nodes)
// built by the loader, against a budget of 5 ms a tree; and a 1 MB binary JSON document bound
// and walked in place, without allocating, against RapidJSON parsing the same document as JSON
// text (budget 3 ms, and faster than the parse).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include <rapidjson/document.h>

#include "2d/SpriteFrameCache.h"
#include "bench/AllocationCounter.h"
#include "bench/EditorFixtures.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/loader/CSLoader.h"

namespace {

void BM_CsbTreeOf500Nodes(benchmark::State& state) {
  gxbench::DirectorSession session;
  if (!gxbench::startWithFixtures(state, session, "studio/", 256, 256)) return;
  gx::CSLoader* loader = gx::CSLoader::getInstance();
  gx::Node* warm = loader->createNodeWithFlatBuffersFile("bench_500.csb");  // the sheet is cached from here on
  const int nodes = gxbench::countNodes(warm);
  for (auto _ : state) {
    gx::Node* tree = loader->createNodeWithFlatBuffersFile("bench_500.csb");
    benchmark::DoNotOptimize(tree);
    state.PauseTiming();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    state.ResumeTiming();
  }
  state.counters["nodes"] = nodes;
  gx::CSLoader::destroyInstance();
}
BENCHMARK(BM_CsbTreeOf500Nodes)->Unit(benchmark::kMillisecond);

size_t walk(const studio::CocoLoader& loader, const studio::stExpCocoNode* node) {
  size_t total = static_cast<size_t>(node->GetType(&loader)) + std::strlen(node->GetValue(&loader)) +
                 std::strlen(node->GetName(&loader));
  const studio::stExpCocoNode* children = node->GetChildArray(&loader);
  for (int i = 0; i < node->GetChildNum(); ++i) total += walk(loader, &children[i]);
  return total;
}

void BM_BinaryJsonBindAndWalk(benchmark::State& state) {
  const std::string file = gxbench::readFile(gxbench::fixture("studio/binjson/big.bin"));
  long allocations = 0;
  for (auto _ : state) {
    const long before = gxbench::allocations();
    studio::CocoLoader loader;
    if (!loader.ReadCocoBinBuff(file.data(), file.size())) {
      state.SkipWithError("big.bin does not bind");
      return;
    }
    benchmark::DoNotOptimize(walk(loader, loader.GetRootNode()));
    allocations += gxbench::allocations() - before;
  }
  state.counters["bytes"] = static_cast<double>(file.size());
  state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BinaryJsonBindAndWalk)->Unit(benchmark::kMillisecond);

void BM_RapidJsonParseOfTheSameDocument(benchmark::State& state) {
  const std::string text = gxbench::readFile(gxbench::fixture("studio/binjson/big.json"));
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(document.IsObject());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RapidJsonParseOfTheSameDocument)->Unit(benchmark::kMillisecond);

}  // namespace
