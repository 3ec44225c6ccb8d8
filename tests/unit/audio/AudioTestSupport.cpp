/*
 * Points OpenAL Soft at a configuration written for the test, paces the mixing and the scheduler's
 * frames, and measures the sound that comes out. The environment is set before a device opens; a
 * `Listener` then pulls sound from the loopback device in chunks, each one once no streaming
 * source is behind, and appends it to what it has heard. The decode latch is shared by the test's
 * thread and the decode workers under one mutex and one condition variable. The test's own waits
 * share one real-time bound, so a stuck thread cannot hang them.
 */
#include "AudioTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/SimpleAudioEngine.h"
#include "audio/ios/AudioCache.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/AudioDecoder.h"
#include "host/AudioDevice.h"
#include "host/AudioSession.h"
#include "platform/FileUtils.h"
#include "support/TestData.h"

namespace gxtest {

// How long a wait for another thread's event lasts before the thread counts as stuck: long, as
// a sanitizer build on a loaded machine may leave a worker unscheduled for seconds.
constexpr auto kStuckAfter = std::chrono::seconds(60);

namespace {

// OpenAL Soft's configuration for tests: no device effects, the samples as they were mixed.
const char* const kCommonConfig =
    "sample-type = int16\n"
    "frequency = 44100\n"
    "channels = stereo\n"
    "hrtf = false\n"
    "dither = false\n"
    "output-limiter = false\n";

void writeConfig(const std::string& name, const std::string& text) {
  const std::string path = scratchDir("audio-config-" + name) + "/alsoft.conf";
  std::ofstream(path) << text;
  setenv("ALSOFT_CONF", path.c_str(), 1);
  // Nothing from the machine or the user may change what a test hears.
  unsetenv("ALSOFT_DRIVERS");
}

constexpr int kLoopbackRate = 44100;
constexpr int kChunkFrames = 441;  // 10 ms: less than any stream keeps queued

// The defaults stand when a query fails, as for a source deleted by its own thread meanwhile; such
// a source has no streaming type and so never counts as behind.
struct SourceState {
  ALint type = AL_UNDETERMINED;
  ALint state = AL_INITIAL;
  ALint queued = 0;
  ALint processed = 0;
};

// Whether some source of the current context is in a state `matches` takes.
bool anySource(const std::function<bool(const SourceState&)>& matches) {
  // No current context (an interruption took it): nothing to look at.
  if (alcGetCurrentContext() == nullptr) return false;
  // Source names are small numbers; every source the engines made lies below this.
  for (ALuint name = 1; name < 2048; ++name) {
    // Names may have gaps, and querying one that is no source would raise an OpenAL error in the
    // engine's context.
    if (!alIsSource(name)) continue;
    SourceState source;
    alGetSourcei(name, AL_SOURCE_TYPE, &source.type);
    alGetSourcei(name, AL_SOURCE_STATE, &source.state);
    alGetSourcei(name, AL_BUFFERS_QUEUED, &source.queued);
    alGetSourcei(name, AL_BUFFERS_PROCESSED, &source.processed);
    if (matches(source)) return true;
  }
  return false;
}

// Waits until `condition` holds: an event of another thread, bounded for a stuck one.
bool waitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kStuckAfter;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A stream's thread is behind while a buffer it played waits to be taken back, or what it
// queued waits to be started.
bool behind(const SourceState& source) {
  // Only streams are refilled by a thread. Paused and stopped ones do not count either: their
  // played buffers may stay queued for good, and waiting for them would last until the bound.
  if (source.type != AL_STREAMING) return false;
  return (source.state == AL_PLAYING && source.processed > 0) ||
         (source.state == AL_INITIAL && source.queued > 0);
}

// With 100 frames, a `last` of 0 or 150 gives 100, and 40 stays 40.
size_t endOf(const Samples& samples, size_t last) {
  return last == 0 || last > samples.frames() ? samples.frames() : last;
}

}  // namespace

void useNullAudioOutput() {
  writeConfig("null", std::string("drivers = null\n") + kCommonConfig);
}

std::string useWaveAudioOutput(const std::string& testName) {
  const std::string output = scratchDir("audio-out-" + testName) + "/out.wav";
  // The common keys must come before `[wave]`, since keys after a section's header belong to that
  // section.
  writeConfig(testName, std::string("drivers = wave\n") + kCommonConfig + "[wave]\nfile = " + output + "\n");
  return output;
}

void useLoopbackAudioOutput() {
  writeConfig("loopback", kCommonConfig);
  host::AudioDevice::useLoopback(kLoopbackRate);
}

// ---------------------------------------------------------------------------------------------
// Listener
// ---------------------------------------------------------------------------------------------

Listener::Listener() : device_(host::AudioDevice::acquire()) {
  heard_.channels = 2;
  heard_.rate = kLoopbackRate;
}

Listener::~Listener() {
  // Let go here rather than by the member's own destruction, which would come only after the
  // loopback mode is switched off.
  device_.reset();
  host::AudioDevice::useLoopback(0);
}

// Mixes the exact length, with a shorter last chunk: 0.012 s is 529 frames, mixed as 441 and 88.
void Listener::listen(double seconds) {
  int64_t frames = std::llround(seconds * kLoopbackRate);
  while (frames > 0) {
    const int chunk = static_cast<int>(std::min<int64_t>(frames, kChunkFrames));
    renderChunk(chunk);
    frames -= chunk;
  }
}

void Listener::listen(double seconds, const std::function<void()>& between) {
  listenUntil([] { return false; }, between, seconds);
}

// The length is rounded to whole chunks: 0.3 s is 30 of them, so `between` runs 30 times. `done`
// is asked before each chunk, so nothing is mixed if it already holds, and once more at the end,
// so that the last chunk counts.
bool Listener::listenUntil(const std::function<bool()>& done, const std::function<void()>& between,
                           double maxSeconds) {
  const int64_t chunks = std::llround(maxSeconds * kLoopbackRate / kChunkFrames);
  for (int64_t i = 0; i < chunks && !done(); ++i) {
    renderChunk(kChunkFrames);
    between();
  }
  return done();
}


void Listener::renderChunk(int frames) {
  if (!device_) return;
  // The result is not looked at: after the bound the chunk is mixed anyway, and a stuck stream
  // shows as silence or missing sound.
  waitUntil([] { return !anySource(behind); });
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
  device_->renderSamples(pcm.data(), frames);
  for (int16_t value : pcm) heard_.values.push_back(static_cast<float>(value) / 32768.0f);
}

void startSimpleAudio() {
  host::AudioSession::shared().reset();
  gx::FileUtils::getInstance()->addSearchPath(dataPath("audio"));
  SimpleAudio::SimpleAudioEngine::getInstance();
}

// The engine goes first, then the objects it may have left in the autorelease pool, and only then
// the file utilities and the session.
void endSimpleAudio() {
  SimpleAudio::SimpleAudioEngine::end();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  gx::FileUtils::destroyInstance();
  host::AudioSession::shared().reset();
}

bool framesUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kStuckAfter;
  gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
  while (std::chrono::steady_clock::now() < deadline) {
    // The update comes before the question, so at least one frame runs even if `done` already
    // holds.
    scheduler->update(0.05f);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

DecodeLatch::DecodeLatch() {
  gx::experimental::AudioCache::setDecodeHookForTesting([this](const std::string& path) { hold(path); });
}

DecodeLatch::~DecodeLatch() {
  // Opening first releases the workers blocked in `hold`; clearing the hook alone would leave them
  // waiting.
  open();
  gx::experimental::AudioCache::setDecodeHookForTesting(nullptr);
}

// Runs on a worker's thread. The arrival is counted before the wait, and also when the latch is
// already open. `notify_all` is needed because the test and the held workers wait on the same
// variable, and a single wake-up could go to another worker.
void DecodeLatch::hold(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++held_;
  files_.push_back(path);
  changed_.notify_all();
  changed_.wait(lock, [this] { return open_; });
}

bool DecodeLatch::waitForHeld(int count) {
  std::unique_lock<std::mutex> lock(mutex_);
  // `held_` never goes down, so `count` is the total since the latch was made, not the number
  // blocked now.
  return changed_.wait_for(lock, kStuckAfter, [&] { return held_ >= count; });
}

void DecodeLatch::open() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = true;
  changed_.notify_all();
}

int DecodeLatch::arrived() {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

std::vector<std::string> DecodeLatch::files() {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_;
}

std::string audioFixture(const std::string& name) {
  return dataPath("audio/" + name);
}

std::string aacFixture(const std::string& name) {
  return std::string(GX_TEST_BINARY_DIR) + "/data/audio/" + name;
}

Samples samplesOf(const unsigned char* pcm16, size_t bytes, int channels, int rate) {
  Samples samples;
  samples.channels = channels;
  samples.rate = rate;
  // An odd last byte is dropped. The copy below avoids reading 16-bit values from an address that
  // may not be aligned for them.
  samples.values.resize(bytes / 2);
  for (size_t i = 0; i < samples.values.size(); ++i) {
    int16_t value = 0;
    std::memcpy(&value, pcm16 + 2 * i, 2);
    samples.values[i] = static_cast<float>(value) / 32768.0f;
  }
  return samples;
}

Samples readWaveSamples(const std::string& path) {
  host::WaveSamples wave;
  if (!host::readWaveFile(path, wave) || wave.bitsPerSample != 16) return {};
  return samplesOf(wave.bytes.get(), wave.size, wave.channels, wave.sampleRate);
}

float peak(const Samples& samples, int channel, size_t first, size_t last) {
  float loudest = 0.0f;
  for (size_t i = first; i < endOf(samples, last); ++i)
    loudest = std::max(loudest, std::fabs(samples.at(i, channel)));
  return loudest;
}

// A sum, not a mean: it grows with the length, so only stretches of equal length compare.
double energy(const Samples& samples, int channel, size_t first, size_t last) {
  double sum = 0.0;
  for (size_t i = first; i < endOf(samples, last); ++i)
    sum += samples.at(i, channel) * samples.at(i, channel);
  return sum;
}

// Dividing by both energies takes the gain out: a wave against itself at half volume still gives
// 1. Silence gives 0 instead of a division by zero. A `last` of 0 does not mean the end here; the
// result is then 0.
double correlation(const Samples& a, const Samples& b, int channel, size_t first, size_t last) {
  last = std::min({last, a.frames(), b.frames()});
  double product = 0.0;
  for (size_t i = first; i < last; ++i) product += a.at(i, channel) * b.at(i, channel);
  const double scale = std::sqrt(energy(a, channel, first, last) * energy(b, channel, first, last));
  return scale > 0.0 ? product / scale : 0.0;
}

double zeroCrossingFrequency(const Samples& samples, int channel) {
  // Only where the tone is well above silence: the edges of a clip and the quiet around it
  // would add crossings of noise.
  const float threshold = peak(samples, channel) * 0.25f;
  size_t first = samples.frames(), last = 0;
  for (size_t i = 0; i < samples.frames(); ++i) {
    if (std::fabs(samples.at(i, channel)) < threshold) continue;
    first = std::min(first, i);
    last = i;
  }
  int crossings = 0;
  size_t firstCrossing = 0, lastCrossing = 0;
  for (size_t i = first + 1; i <= last && i < samples.frames(); ++i) {
    // Zero counts as positive, so a sample of exactly 0 between two signs makes one crossing, not
    // two.
    if ((samples.at(i - 1, channel) < 0) != (samples.at(i, channel) < 0)) {
      if (crossings == 0) firstCrossing = i;
      lastCrossing = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  // Two crossings per period, between the first and the last crossing.
  const double periods = (crossings - 1) / 2.0;
  // For example, 201 crossings are 100 periods; over 4410 frames at 44100 Hz that gives 1000 Hz.
  return periods * samples.rate / static_cast<double>(lastCrossing - firstCrossing);
}

std::vector<std::pair<size_t, size_t>> soundingStretches(const Samples& samples, float threshold,
                                                         size_t gapFrames) {
  std::vector<std::pair<size_t, size_t>> stretches;
  size_t quiet = 0;
  bool inside = false;
  for (size_t i = 0; i < samples.frames(); ++i) {
    bool loud = false;
    for (int c = 0; c < samples.channels; ++c) loud = loud || std::fabs(samples.at(i, c)) > threshold;
    if (loud) {
      if (!inside) stretches.emplace_back(i, i + 1);
      inside = true;
      quiet = 0;
      // The end follows the last loud frame, so trailing quiet is left out. With a gap of 2, loud
      // frames 0 and 3 form one stretch [0, 4), while 0 and 4 form [0, 1) and [4, 5).
      stretches.back().second = i + 1;
    } else if (inside && ++quiet > gapFrames) {
      inside = false;
    }
  }
  return stretches;
}

}  // namespace gxtest
