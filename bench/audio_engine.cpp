// The id-based audio engine's work on the main thread, over OpenAL's null output: starting an
// instance of a file already decoded (the engine's checks, a source taken, the player made and
// started at once), and the 20 Hz update with 32 live instances (a state read per source).
#include <chrono>
#include <cstdlib>
#include <thread>

#include <benchmark/benchmark.h>

#include "audio/AudioEngine.h"
#include "audio/ios/AudioEngineImpl.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"

namespace {

using gx::experimental::AudioEngine;

const char* const kSound = "sine_1k_mono16.wav";

// Runs frames until the instance plays (its file is decoded on a worker).
bool waitUntilPlaying(int id) {
  gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
  for (int frame = 0; frame < 2000; ++frame) {
    scheduler->update(0.05f);
    if (AudioEngine::getState(id) == AudioEngine::AudioState::PLAYING) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The engine with the sound decoded and one looping instance of it playing.
bool prepare() {
  setenv("ALSOFT_DRIVERS", "null", 1);
  gx::FileUtils::getInstance()->addSearchPath(GX_SOURCE_DIR "/tests/data/audio");
  return waitUntilPlaying(AudioEngine::play2d(kSound, true));
}

void BM_Play2dOfACachedFile(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("the sound did not start");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int id = AudioEngine::play2d(kSound);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(id);
    AudioEngine::stop(id);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  AudioEngine::end();
}
BENCHMARK(BM_Play2dOfACachedFile)->UseManualTime();

void BM_UpdateWith32LiveInstances(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("the sound did not start");
    return;
  }
  for (int i = 1; i < 32; ++i) AudioEngine::play2d(kSound, true);
  gx::experimental::AudioEngineImpl* engine = AudioEngine::getImpl();
  for (auto _ : state) engine->update(0.05f);
  state.counters["instances"] = static_cast<double>(engine->sourcesInUse());
  AudioEngine::end();
}
BENCHMARK(BM_UpdateWith32LiveInstances);

}  // namespace
