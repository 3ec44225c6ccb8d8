// What the id-based engine plays, mixed by OpenAL's loopback device: a static sound's level,
// a stream that loses no frame at its block boundaries, a looping and a non-looping stream,
// a position set on a static sound and on a stream. Streams are files of a fraction of a
// second under a lowered streaming threshold. Each case asks for a stated length of sound
// and runs frames of the scheduler between its chunks, so what it hears is the same on a fast
// and on a loaded machine; the checks read the shape of the samples (steps, turns, levels).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioEngine.h"
#include "audio/ios/AudioCache.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "support/TestData.h"

namespace {

using gx::experimental::AudioCache;
using gx::experimental::AudioEngine;
using State = AudioEngine::AudioState;

using gxtest::kCentreGain;
using gxtest::kGap;
using gxtest::kLoud;

// The stream fixture: a triangle of 16-bit steps of 4 per frame, 15000 frames up from -30000,
// 15000 down from 30000, at 44.1 kHz (the output's rate, so nothing is resampled).
constexpr const char* kTriangle = "stream_ramp.wav";
constexpr int kTriangleFrames = 30000;
constexpr int kHalf = 15000;
constexpr int kStep = 4;
// A centred mono source reaches each side of the stereo output at kCentreGain, so a step of 4
// is heard as about 2.4: every heard step is 2 or 3, a lost frame would make one of 4 or more,
// a repeated one of 0 or 1.
constexpr int kHeardStepLow = 2;
constexpr int kHeardStepHigh = 3;

class AudioEngineOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    gxtest::useLoopbackAudioOutput();
    listener = std::make_unique<gxtest::Listener>();
    ASSERT_TRUE(listener->ok()) << "no loopback device";
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("audio"));
  }
  void TearDown() override {
    AudioEngine::end();
    listener.reset();
    AudioCache::setStreamingThresholdForTesting(AudioCache::kStreamingThreshold);
    gx::FileUtils::destroyInstance();
  }

  // The left side of what was heard so far, as 16-bit steps.
  std::vector<int> heard() const {
    const gxtest::Samples& samples = listener->heard();
    std::vector<int> left(samples.frames());
    for (size_t i = 0; i < left.size(); ++i) left[i] = static_cast<int>(std::lround(samples.at(i, 0) * 32768.0f));
    return left;
  }
  static bool ended(int id) { return AudioEngine::getState(id) == State::ERROR; }
  static bool playing(int id) { return AudioEngine::getState(id) == State::PLAYING; }
  // One frame of the engine's scheduler: its update and what threads handed to the frame.
  static void frame() { gx::Director::getInstance()->getScheduler()->update(0.05f); }
  // Starts: the decode runs on a worker, the start comes through a frame.
  static void startPlaying(int id) { ASSERT_TRUE(gxtest::framesUntil([&] { return playing(id); })); }
  // Plays the instance to its end (its finish has run), then 0.15 s of silence after it.
  void playOut(int id) {
    startPlaying(id);
    ASSERT_TRUE(listener->listenUntil([&] { return ended(id); }, frame));
    listener->listen(0.15);
  }
  // The frames between the first and the last non-zero sample.
  static std::vector<int> sounding(const std::vector<int>& left) {
    auto first = std::find_if(left.begin(), left.end(), [](int v) { return v != 0; });
    auto last = std::find_if(left.rbegin(), left.rend(), [](int v) { return v != 0; }).base();
    return first < last ? std::vector<int>(first, last) : std::vector<int>();
  }
  // Frames where the triangle turns (the sign of its step changes), skipping the first and last
  // `edge` frames, where the source fades in and out.
  static std::vector<size_t> turns(const std::vector<int>& wave, size_t edge) {
    std::vector<size_t> found;
    int direction = 0;
    for (size_t i = edge + 1; i + edge < wave.size(); ++i) {
      const int step = wave[i] - wave[i - 1];
      if (step == 0) continue;
      const int now = step > 0 ? 1 : -1;
      if (direction != 0 && now != direction) found.push_back(i);
      direction = now;
    }
    return found;
  }
  // Every step away from the turns is one frame of the triangle; reports the first that is not.
  static void expectEveryStepOneFrame(const std::vector<int>& wave, size_t edge) {
    const std::vector<size_t> turning = turns(wave, edge);
    size_t bad = 0;
    for (size_t i = edge + 1; i + edge < wave.size(); ++i) {
      const bool nearTurn = std::any_of(turning.begin(), turning.end(), [&](size_t t) { return i + 2 >= t && i <= t + 2; });
      if (nearTurn) continue;
      const int step = std::abs(wave[i] - wave[i - 1]);
      if (step < kHeardStepLow || step > kHeardStepHigh) {
        if (bad++ < 5) ADD_FAILURE() << "step of " << step << " at frame " << i << " of " << wave.size();
      }
    }
    EXPECT_EQ(bad, 0u);
  }

  std::unique_ptr<gxtest::Listener> listener;
};

TEST_F(AudioEngineOutput, HalfTheVolumeHalvesTheLevel) {
  const int loud = AudioEngine::play2d("sine_1k_mono16.wav", false, 1.0f);
  playOut(loud);
  const int quiet = AudioEngine::play2d("sine_1k_mono16.wav", false, 0.5f);
  playOut(quiet);
  const gxtest::Samples& samples = listener->heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud / 4, kGap);
  ASSERT_EQ(sounds.size(), 2u);
  const float full = gxtest::peak(samples, 0, sounds[0].first, sounds[0].second);
  const float half = gxtest::peak(samples, 0, sounds[1].first, sounds[1].second);
  EXPECT_NEAR(half / full, 0.5f, 0.025f);
}

// AAC in both containers, decoded whole into the cache and then streamed (a threshold below
// their 8,820 bytes), one sound after another.
TEST_F(AudioEngineOutput, AacIsHeardWholeAndStreamedAtItsPitchAndLength) {
  for (int64_t threshold : {AudioCache::kStreamingThreshold, int64_t{4096}}) {
    AudioEngine::uncacheAll();
    AudioCache::setStreamingThresholdForTesting(threshold);
    for (const char* name : {"tone.m4a", "tone_aac.caf"}) playOut(AudioEngine::play2d(gxtest::aacFixture(name)));
  }
  const gxtest::Samples& samples = listener->heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud, kGap);
  ASSERT_EQ(sounds.size(), 4u);
  for (const auto& sound : sounds) {
    EXPECT_NEAR(static_cast<double>(sound.second - sound.first), 4410.0, 100.0) << sound.first;
    gxtest::Samples tone = samples;
    tone.values.assign(samples.values.begin() + static_cast<std::ptrdiff_t>(sound.first * 2),
                       samples.values.begin() + static_cast<std::ptrdiff_t>(sound.second * 2));
    EXPECT_NEAR(gxtest::zeroCrossingFrequency(tone, 0), 1000.0, 10.0) << sound.first;
  }
}

TEST_F(AudioEngineOutput, AStreamLosesNoFrameAtItsBlockBoundaries) {
  AudioCache::setStreamingThresholdForTesting(16384);
  const int id = AudioEngine::play2d(kTriangle);
  playOut(id);
  const std::vector<int> wave = sounding(heard());
  // The triangle once: its length, one turn at its top, and one frame a step everywhere else
  // (six boundaries between blocks of 4410 frames, the first where the thread reads on).
  EXPECT_NEAR(static_cast<double>(wave.size()), kTriangleFrames, 4.0);
  const std::vector<size_t> turning = turns(wave, 64);
  ASSERT_EQ(turning.size(), 1u);
  EXPECT_NEAR(static_cast<double>(turning[0]), kHalf, 4.0);
  expectEveryStepOneFrame(wave, 64);
}

TEST_F(AudioEngineOutput, ALoopingStreamStartsAgainFromItsFirstFrame) {
  AudioCache::setStreamingThresholdForTesting(16384);
  const int id = AudioEngine::play2d(kTriangle, true);
  startPlaying(id);
  // More than two rounds of the triangle (0.68 s each).
  listener->listen(1.6);
  AudioEngine::stop(id);
  listener->listen(0.1);
  const std::vector<int> wave = sounding(heard());
  ASSERT_GT(wave.size(), static_cast<size_t>(2 * kTriangleFrames));
  // Turns at the top of each round and at the bottom where it starts again, exactly a half
  // triangle apart: a restart from any other frame would move them.
  const std::vector<size_t> turning = turns(wave, 64);
  ASSERT_GE(turning.size(), 3u);
  for (size_t i = 1; i < turning.size(); ++i)
    EXPECT_NEAR(static_cast<double>(turning[i] - turning[i - 1]), kHalf, 2.0) << i;
  expectEveryStepOneFrame(wave, 64);
}

TEST_F(AudioEngineOutput, ANonLoopingStreamPlaysOnceThenIsSilent) {
  AudioCache::setStreamingThresholdForTesting(16384);
  const int id = AudioEngine::play2d(kTriangle);
  playOut(id);
  listener->listen(0.3);
  const gxtest::Samples& samples = listener->heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud, kGap);
  // One triangle (loud except around its zero crossings, which the gap bridges), then silence.
  ASSERT_GE(sounds.size(), 1u);
  EXPECT_LE(sounds.back().second - sounds.front().first, static_cast<size_t>(kTriangleFrames));
  EXPECT_LT(sounds.back().second + static_cast<size_t>(0.2 * 44100), samples.frames());
}

// Setting the position moves the output there: from the frame of the time on, the rest of the
// triangle (the output may have reached the source before or after the move).
TEST_F(AudioEngineOutput, SetCurrentTimeOnAStaticSoundMovesTheOutput) {
  const int id = AudioEngine::play2d(kTriangle);
  startPlaying(id);
  ASSERT_TRUE(AudioEngine::setCurrentTime(id, 0.5f));
  playOut(id);
  const std::vector<int> wave = sounding(heard());
  ASSERT_FALSE(wave.empty());
  size_t moved = 0;
  for (size_t i = 1; i < wave.size(); ++i) {
    if (std::abs(wave[i] - wave[i - 1]) > 50) moved = i;
  }
  // Frame 22050 is on the falling side: 30000 - 4 × 7050 = 1800, heard at 0.596 of it.
  EXPECT_NEAR(wave[moved], 1800 * kCentreGain, 8.0);
  EXPECT_NEAR(static_cast<double>(wave.size() - moved), kTriangleFrames - 22050, 8.0);
  expectEveryStepOneFrame(std::vector<int>(wave.begin() + static_cast<std::ptrdiff_t>(moved), wave.end()), 64);
}

// A stream's position is taken by its next refill: whenever that comes (the output thread may
// mix in bursts), the three starting blocks have played before it and the file goes on from
// the frame of the time, with no frame lost on either side.
TEST_F(AudioEngineOutput, AStreamGoesOnFromTheTimeSetAtItsNextRefill) {
  AudioCache::setStreamingThresholdForTesting(16384);
  // Looping: the stream's thread is still reading whenever the time is set.
  const int id = AudioEngine::play2d(kTriangle, true);
  startPlaying(id);
  ASSERT_TRUE(AudioEngine::setCurrentTime(id, 0.5f));
  listener->listen(0.7);
  AudioEngine::stop(id);
  listener->listen(0.1);
  const std::vector<int> wave = sounding(heard());
  constexpr size_t kEdge = 128;
  ASSERT_GT(wave.size(), 2 * kEdge);
  std::vector<size_t> jumps;
  for (size_t i = kEdge; i + kEdge < wave.size(); ++i) {
    if (std::abs(wave[i] - wave[i - 1]) > 50) jumps.push_back(i);
  }
  ASSERT_EQ(jumps.size(), 1u);
  const size_t moved = jumps[0];
  EXPECT_GE(moved, 3u * 4410u);
  // Frame 22050 is on the falling side: 30000 - 4 × 7050 = 1800.
  EXPECT_NEAR(wave[moved], 1800 * kCentreGain, 8.0);
  expectEveryStepOneFrame(std::vector<int>(wave.begin(), wave.begin() + static_cast<std::ptrdiff_t>(moved)), 64);
  expectEveryStepOneFrame(std::vector<int>(wave.begin() + static_cast<std::ptrdiff_t>(moved), wave.end()), 64);
}

}  // namespace
