// Plays an input as a game plays a sound file, through both engines over OpenAL's loopback
// device: the simple engine preloads it as an effect and plays it, and plays it as background
// music; the id-based engine plays it twice from one cache entry, whole from the cache or,
// with the streaming threshold lowered to 4 KiB, by its streaming player. A few buffers
// are mixed with the engines' frames in between, so that players start, queue, refill and end;
// then everything is stopped and forgotten, and both engines end, as a game's end takes them
// down: the music player's decode thread, the streams' threads and the decode workers are
// joined before the input returns. A thread left running into the next input would hold the
// buffers on its stack while the fuzzer counts the input's allocations and looks for leaks.
// Each input is a file of its own name, so nothing of an input ever reads the next one's bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FuzzSupport.h"
#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/ios/AudioCache.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/AudioDevice.h"
#include "host/RunLoop.h"

namespace gxfuzz {

// The loopback device, opened once: it mixes only the frames asked for, on this thread.
inline host::AudioDevice* loopbackAudio() {
  static const std::shared_ptr<host::AudioDevice> device = [] {
    host::AudioDevice::useLoopback(44100);
    // Inputs of more than 4 KiB of sound stream (a game's long files), smaller ones play whole.
    gx::experimental::AudioCache::setStreamingThresholdForTesting(4096);
    return host::AudioDevice::acquire();
  }();
  return device.get();
}

// Mixes `chunks` chunks of 10 ms, running one engine frame after each and giving the decode and
// streaming threads a moment; stops early once `done` answers true.
template <class Done>
void mixAudio(int chunks, Done done) {
  host::AudioDevice* device = loopbackAudio();
  std::vector<int16_t> pcm(441 * 2);
  gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
  for (int i = 0; i < chunks && !done(); ++i) {
    if (device != nullptr) device->renderSamples(pcm.data(), 441);
    scheduler->update(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

inline void playSound(const uint8_t* data, size_t size, const std::string& extension) {
  using gx::experimental::AudioEngine;
  quietLog();
  loopbackAudio();
  static int count = 0;
  const std::string path = scratchFile("input-" + std::to_string(count++) + extension, data, size);

  SimpleAudio::SimpleAudioEngine* simple = SimpleAudio::SimpleAudioEngine::getInstance();
  simple->preloadEffect(path.c_str());
  simple->playEffect(path.c_str(), false, 1.5f, -0.5f, 0.8f);
  simple->playBackgroundMusic(path.c_str(), true);

  const int once = AudioEngine::play2d(path, false, 0.7f);
  const int looping = AudioEngine::play2d(path, true);
  auto started = [&] {
    return AudioEngine::getState(once) != AudioEngine::AudioState::INITIALIZING &&
           AudioEngine::getState(looping) != AudioEngine::AudioState::INITIALIZING;
  };
  // The decode runs on a worker; bounded, for a worker that never answers.
  mixAudio(200, started);
  if (AudioEngine::getState(looping) == AudioEngine::AudioState::PLAYING) {
    AudioEngine::setCurrentTime(looping, AudioEngine::getDuration(looping) / 2);
  }
  mixAudio(12, [] { return false; });

  AudioEngine::stopAll();
  AudioEngine::uncache(path);
  simple->stopBackgroundMusic(true);
  simple->stopAllEffects();
  simple->unloadEffect(path.c_str());
  mixAudio(2, [] { return false; });
  SimpleAudio::SimpleAudioEngine::end();
  AudioEngine::end();
  // Notices the threads posted before they were joined reach the frame and find their
  // players gone.
  host::RunLoop::main().runFrameTasks();
  std::filesystem::remove(path);
  endFrame();
}

}  // namespace gxfuzz
