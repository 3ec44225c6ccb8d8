// What the simple audio engine actually plays, as OpenAL's wave output writes it: the pitch
// and level of an effect, the effects volume, panning, a looping music track and its stop,
// and effects after an interruption. The output renders in real time, so each case plays
// short clips, waits for them, and ends the engine (which closes the file) before reading.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/SimpleAudioEngine.h"
#include "base/AutoreleasePool.h"
#include "host/AudioSession.h"
#include "platform/FileUtils.h"
#include "support/TestData.h"

namespace {

using SimpleAudio::SimpleAudioEngine;

constexpr float kLoud = 0.02f;  // louder than this is sound, quieter is silence
constexpr size_t kGap = 441;    // 10 ms of quiet inside one sound
// The gain at which OpenAL Soft's stereo output puts a centred mono source on each side
// (its ambisonic stereo decoder, measured: not the 0.707 of a constant-power pan).
constexpr float kCentreGain = 0.596f;

class SimpleAudioOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    output = gxtest::useWaveAudioOutput(::testing::UnitTest::GetInstance()->current_test_info()->name());
    gxtest::startSimpleAudio();
    audio = SimpleAudioEngine::getInstance();
  }
  void TearDown() override { gxtest::endSimpleAudio(); }
  // Ends the engine, which closes the device and completes the file, and reads it.
  gxtest::Samples heard() {
    SimpleAudioEngine::end();
    gxtest::Samples samples = gxtest::readWaveSamples(output);
    EXPECT_EQ(samples.channels, 2);
    EXPECT_EQ(samples.rate, 44100);
    return samples;
  }
  static gxtest::Samples stretch(const gxtest::Samples& all, std::pair<size_t, size_t> range) {
    gxtest::Samples part;
    part.channels = all.channels;
    part.rate = all.rate;
    part.values.assign(all.values.begin() + static_cast<std::ptrdiff_t>(range.first * 2),
                       all.values.begin() + static_cast<std::ptrdiff_t>(range.second * 2));
    return part;
  }

  std::string output;
  SimpleAudioEngine* audio = nullptr;
};

TEST_F(SimpleAudioOutput, AnEffectIsHeardAtItsPitchAndLevel) {
  ASSERT_NE(audio->playEffect("sine_1k_mono16.wav"), 267312043u);
  gxtest::sleepMilliseconds(300);
  const gxtest::Samples samples = heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud, kGap);
  ASSERT_EQ(sounds.size(), 1u);
  const gxtest::Samples effect = stretch(samples, sounds[0]);
  EXPECT_NEAR(static_cast<double>(effect.frames()), 4410.0, 100.0);
  for (int channel : {0, 1}) {
    EXPECT_NEAR(gxtest::zeroCrossingFrequency(effect, channel), 1000.0, 10.0) << channel;
    // The fixture's half-scale sine, at the centre's gain on each side.
    EXPECT_NEAR(gxtest::peak(effect, channel), 0.5f * kCentreGain, 0.5f * kCentreGain * 0.05f) << channel;
  }
}

// AAC in both containers, as a preloaded effect (decoded whole into a buffer) and as the
// music track (streamed by its player), one sound after another.
TEST_F(SimpleAudioOutput, AacIsHeardAsEffectAndMusicAtItsPitchAndLength) {
  for (const char* name : {"tone.m4a", "tone_aac.caf"}) {
    const std::string path = gxtest::aacFixture(name);
    audio->preloadEffect(path.c_str());
    audio->playEffect(path.c_str());
    gxtest::sleepMilliseconds(250);
    audio->playBackgroundMusic(path.c_str(), false);
    gxtest::sleepMilliseconds(250);
  }
  const gxtest::Samples samples = heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud, kGap);
  ASSERT_EQ(sounds.size(), 4u);
  for (const auto& sound : sounds) {
    const gxtest::Samples tone = stretch(samples, sound);
    EXPECT_NEAR(static_cast<double>(tone.frames()), 4410.0, 100.0) << sound.first;
    EXPECT_NEAR(gxtest::zeroCrossingFrequency(tone, 0), 1000.0, 10.0) << sound.first;
  }
}

TEST_F(SimpleAudioOutput, HalfTheEffectsVolumeHalvesThePeak) {
  audio->playEffect("sine_1k_mono16.wav");
  gxtest::sleepMilliseconds(250);
  audio->setEffectsVolume(0.5f);
  audio->playEffect("sine_1k_mono16.wav");
  gxtest::sleepMilliseconds(250);
  const gxtest::Samples samples = heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud, kGap);
  ASSERT_EQ(sounds.size(), 2u);
  const float full = gxtest::peak(stretch(samples, sounds[0]), 0);
  const float half = gxtest::peak(stretch(samples, sounds[1]), 0);
  EXPECT_NEAR(half / full, 0.5f, 0.025f);
}

TEST_F(SimpleAudioOutput, PanPutsTheEffectOnItsSide) {
  audio->playEffect("sine_1k_mono16.wav", false, 1.0f, -1.0f, 1.0f);
  gxtest::sleepMilliseconds(250);
  audio->playEffect("sine_1k_mono16.wav", false, 1.0f, 1.0f, 1.0f);
  gxtest::sleepMilliseconds(250);
  const gxtest::Samples samples = heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud, kGap);
  ASSERT_EQ(sounds.size(), 2u);
  const gxtest::Samples left = stretch(samples, sounds[0]);
  const gxtest::Samples right = stretch(samples, sounds[1]);
  EXPECT_GE(gxtest::energy(left, 0), 3.0 * gxtest::energy(left, 1));
  EXPECT_GE(gxtest::energy(right, 1), 3.0 * gxtest::energy(right, 0));
}

TEST_F(SimpleAudioOutput, ALoopingTrackGoesOnUntilItsStop) {
  audio->playBackgroundMusic("music_loop.wav", true);
  gxtest::sleepMilliseconds(350);
  audio->stopBackgroundMusic();
  // Long enough that a loaded machine's output thread still writes silence after the stop.
  gxtest::sleepMilliseconds(500);
  const gxtest::Samples samples = heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud, kGap);
  ASSERT_FALSE(sounds.empty());
  // The 0.15 s track heard at least twice over, without a gap, at its pitch.
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_GE(sounds[0].second - sounds[0].first, static_cast<size_t>(2 * 0.15 * 44100));
  EXPECT_NEAR(gxtest::zeroCrossingFrequency(stretch(samples, sounds[0]), 0), 1000.0, 10.0);
  // Silence after the stop: the last sound ends well before the file does.
  EXPECT_LT(sounds.back().second + static_cast<size_t>(0.05 * 44100), samples.frames());
}

TEST_F(SimpleAudioOutput, EffectsAreHeardAgainAfterAnInterruption) {
  audio->playEffect("sine_1k_mono16.wav");
  gxtest::sleepMilliseconds(250);
  host::AudioSession::shared().beginInterruption();
  gxtest::sleepMilliseconds(50);
  host::AudioSession::shared().endInterruption();
  ASSERT_NE(audio->playEffect("sine_1k_mono16.wav"), 267313068u);
  gxtest::sleepMilliseconds(250);
  const gxtest::Samples samples = heard();
  EXPECT_EQ(gxtest::soundingStretches(samples, kLoud, kGap).size(), 2u);
}

}  // namespace
