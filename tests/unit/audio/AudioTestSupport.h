// What the audio tests share: OpenAL Soft configured for the test's process (the null
// output for logic, the loopback device when a test listens to what was played), and the
// measures of the samples it heard.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {
class AudioDevice;
}

namespace gxtest {

// Must run before the first audio device opens in the process (ctest runs each case alone).
void useNullAudioOutput();
// Returns the path of the .wav file OpenAL will write; it is complete once the device closed.
std::string useWaveAudioOutput(const std::string& testName);
// OpenAL's loopback device at 44.1 kHz stereo: nothing is mixed until a Listener asks.
void useLoopbackAudioOutput();

// The simple audio front over a fresh session, finding the fixtures by their names; and its
// end, with the engine state a next case must not see.
void startSimpleAudio();
void endSimpleAudio();

// Runs frames of the director's scheduler (0.05 s each: the id-based engine's update and the
// main thread's queue) until `done` answers true; false when 60 s of real time pass first (a
// bound for a stuck engine, never a measure).
bool framesUntil(const std::function<bool()>& done);

// Holds the id-based engine's decode workers at the start of their read tasks until `open`,
// so that a test knows which decodes are running. Installed for its lifetime; it must outlive
// the engine's workers (end the engine first), and its destructor opens the latch.
class DecodeLatch {
 public:
  DecodeLatch();
  ~DecodeLatch();
  DecodeLatch(const DecodeLatch&) = delete;
  DecodeLatch& operator=(const DecodeLatch&) = delete;

  // Waits until `count` read tasks are held (false after 60 s).
  bool waitForHeld(int count);
  // Lets every held and later task through.
  void open();
  // Read tasks that reached the latch so far, and the files they read, in arrival order.
  int arrived();
  std::vector<std::string> files();

 private:
  void hold(const std::string& path);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int held_ = 0;
  std::vector<std::string> files_;
};

// Full path of a fixture in tests/data/audio.
std::string audioFixture(const std::string& name);
// Full path of an AAC fixture, made by ffmpeg as the tests are built (make_aac.py there).
std::string aacFixture(const std::string& name);

// Interleaved 16-bit samples, as floats in -1..1.
struct Samples {
  int channels = 0;
  int rate = 0;
  std::vector<float> values;

  size_t frames() const { return channels ? values.size() / static_cast<size_t>(channels) : 0; }
  float at(size_t frame, int channel) const {
    return values[frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
  }
};

// What the shared device plays, mixed on demand by the loopback device, a stated number of
// frames at a time: what a test hears depends on the frames it asks for, never on how fast
// the machine runs. Before each chunk it waits until the streaming threads have taken back
// the buffers the chunks before played and queued new ones, and have started what they
// queued, so no stream runs dry for a slow machine (waits on the sources' state, bounded by
// 60 s of real time for a stuck thread). Holds the device open while it lives.
class Listener {
 public:
  Listener();
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool ok() const { return device_ != nullptr; }
  // Mixes `seconds` more of sound; with `between`, in chunks of 10 ms, calling it after each
  // (the frames that go with the sound).
  void listen(double seconds);
  void listen(double seconds, const std::function<void()>& between);
  // Mixes in chunks of 10 ms, calling `between` after each, until `done` answers true; false
  // after `maxSeconds` of sound.
  bool listenUntil(const std::function<bool()>& done, const std::function<void()>& between,
                   double maxSeconds = 10);
  // Everything mixed so far: 16-bit stereo at 44.1 kHz.
  const Samples& heard() const { return heard_; }

 private:
  void renderChunk(int frames);

  std::shared_ptr<host::AudioDevice> device_;
  Samples heard_;
};

// The PCM of a 16-bit WAVE file (the wave output's or a fixture); empty when unreadable.
Samples readWaveSamples(const std::string& path);
// Samples of 16-bit PCM bytes.
Samples samplesOf(const unsigned char* pcm16, size_t bytes, int channels, int rate);

// Measures over one channel from frame `first` to `last` (exclusive; 0 = to the end).
float peak(const Samples& samples, int channel, size_t first = 0, size_t last = 0);
double energy(const Samples& samples, int channel, size_t first = 0, size_t last = 0);
// The normalised correlation of one channel of two sounds from frame `first` to `last`
// (exclusive): 1 for the same wave in phase, about 0 for unrelated ones.
double correlation(const Samples& a, const Samples& b, int channel, size_t first, size_t last);
// The frequency from the zero crossings of the loud part of the channel (Hz).
double zeroCrossingFrequency(const Samples& samples, int channel);
// Runs of frames louder than `threshold` on any channel, with at most `gapFrames` of quiet
// inside one: each is [first, last) in frames.
std::vector<std::pair<size_t, size_t>> soundingStretches(const Samples& samples, float threshold,
                                                         size_t gapFrames);
// What the output tests count as sound: louder than kLoud, with at most kGap frames (10 ms) of
// quiet inside one sound.
constexpr float kLoud = 0.02f;
constexpr size_t kGap = 441;
// The gain at which OpenAL Soft's stereo output puts a centred mono source on each side (its
// ambisonic stereo decoder, measured: not the 0.707 of a constant-power pan).
constexpr float kCentreGain = 0.596f;

}  // namespace gxtest
