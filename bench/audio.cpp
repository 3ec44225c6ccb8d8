// Playing a sound effect whose buffer is loaded, on the main thread, over OpenAL's null
// output: the platform side's playEffect (the buffer manager's lookup by full path, a source
// taken round-robin, its properties set, the start), and the same call through the front,
// which first resolves the name through the file utilities. "allocs/play" reports the heap
// allocations per call: the platform side must make none.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include "audio/SimpleAudioEngine.h"
#include "audio/ios/SimpleAudioEngine_objc.h"
#include "platform/FileUtils.h"

namespace {

const char* const kEffect = "sine_1k_mono16.wav";

// The front with the effect preloaded; OpenAL on its null output, so no device is needed.
SimpleAudio::SimpleAudioEngine* preparedFront() {
  setenv("ALSOFT_DRIVERS", "null", 1);
  gx::FileUtils::getInstance()->addSearchPath(GX_SOURCE_DIR "/tests/data/audio");
  SimpleAudio::SimpleAudioEngine* front = SimpleAudio::SimpleAudioEngine::getInstance();
  front->preloadEffect(kEffect);
  return front;
}

void reportAllocations(benchmark::State& state, long before) {
  state.counters["allocs/play"] = benchmark::Counter(static_cast<double>(gxbench::allocations() - before),
                                                     benchmark::Counter::kAvgIterations);
}

void BM_PlayEffectOfALoadedBuffer(benchmark::State& state) {
  preparedFront();
  const std::string path = gx::FileUtils::getInstance()->fullPathForFilename(kEffect);
  SimpleAudio::ios::SimpleAudioEngine* platform = SimpleAudio::ios::SimpleAudioEngine::sharedEngine();
  const long before = gxbench::allocations();
  for (auto _ : state) benchmark::DoNotOptimize(platform->playEffect(path, false, 1.0f, 0.0f, 1.0f));
  reportAllocations(state, before);
  SimpleAudio::SimpleAudioEngine::end();
}
BENCHMARK(BM_PlayEffectOfALoadedBuffer);

void BM_PlayEffectThroughTheFront(benchmark::State& state) {
  SimpleAudio::SimpleAudioEngine* front = preparedFront();
  const long before = gxbench::allocations();
  for (auto _ : state) benchmark::DoNotOptimize(front->playEffect(kEffect));
  reportAllocations(state, before);
  SimpleAudio::SimpleAudioEngine::end();
}
BENCHMARK(BM_PlayEffectThroughTheFront);

}  // namespace
