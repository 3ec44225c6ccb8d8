// What the simple audio engine actually plays, mixed by OpenAL's loopback device: the pitch
// and level of an effect, the effects volume, panning, a looping music track and its stop,
// and effects after an interruption. Each case asks for a stated length of sound, so what it
// hears is the same on a fast and on a loaded machine.
#include <memory>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/SimpleAudioEngine.h"
#include "base/AutoreleasePool.h"
#include "host/AudioSession.h"
#include "platform/FileUtils.h"
#include "support/TestData.h"

namespace {

using SimpleAudio::SimpleAudioEngine;

using gxtest::kCentreGain;
using gxtest::kGap;
using gxtest::kLoud;

class SimpleAudioOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    gxtest::useLoopbackAudioOutput();
    listener = std::make_unique<gxtest::Listener>();
    ASSERT_TRUE(listener->ok()) << "no loopback device";
    gxtest::startSimpleAudio();
    audio = SimpleAudioEngine::getInstance();
  }
  void TearDown() override {
    gxtest::endSimpleAudio();
    listener.reset();
  }
  const gxtest::Samples& heard() const { return listener->heard(); }
  static gxtest::Samples stretch(const gxtest::Samples& all, std::pair<size_t, size_t> range) {
    gxtest::Samples part;
    part.channels = all.channels;
    part.rate = all.rate;
    part.values.assign(all.values.begin() + static_cast<std::ptrdiff_t>(range.first * 2),
                       all.values.begin() + static_cast<std::ptrdiff_t>(range.second * 2));
    return part;
  }

  std::unique_ptr<gxtest::Listener> listener;
  SimpleAudioEngine* audio = nullptr;
};

TEST_F(SimpleAudioOutput, AnEffectIsHeardAtItsPitchAndLevel) {
  ASSERT_NE(audio->playEffect("sine_1k_mono16.wav"), 267312043u);
  listener->listen(0.3);
  const gxtest::Samples& samples = heard();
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
    listener->listen(0.25);
    audio->playBackgroundMusic(path.c_str(), false);
    listener->listen(0.25);
  }
  const gxtest::Samples& samples = heard();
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
  listener->listen(0.25);
  audio->setEffectsVolume(0.5f);
  audio->playEffect("sine_1k_mono16.wav");
  listener->listen(0.25);
  const gxtest::Samples& samples = heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud, kGap);
  ASSERT_EQ(sounds.size(), 2u);
  const float full = gxtest::peak(stretch(samples, sounds[0]), 0);
  const float half = gxtest::peak(stretch(samples, sounds[1]), 0);
  EXPECT_NEAR(half / full, 0.5f, 0.025f);
}

TEST_F(SimpleAudioOutput, PanPutsTheEffectOnItsSide) {
  audio->playEffect("sine_1k_mono16.wav", false, 1.0f, -1.0f, 1.0f);
  listener->listen(0.25);
  audio->playEffect("sine_1k_mono16.wav", false, 1.0f, 1.0f, 1.0f);
  listener->listen(0.25);
  const gxtest::Samples& samples = heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud, kGap);
  ASSERT_EQ(sounds.size(), 2u);
  const gxtest::Samples left = stretch(samples, sounds[0]);
  const gxtest::Samples right = stretch(samples, sounds[1]);
  EXPECT_GE(gxtest::energy(left, 0), 3.0 * gxtest::energy(left, 1));
  EXPECT_GE(gxtest::energy(right, 1), 3.0 * gxtest::energy(right, 0));
}

TEST_F(SimpleAudioOutput, ALoopingTrackGoesOnUntilItsStop) {
  // The music's thread has started its source when the play returns, and stopped it when the
  // stop returns: 0.35 s of sound between them.
  audio->playBackgroundMusic("music_loop.wav", true);
  listener->listen(0.35);
  audio->stopBackgroundMusic();
  listener->listen(0.5);
  const gxtest::Samples& samples = heard();
  const auto sounds = gxtest::soundingStretches(samples, kLoud, kGap);
  ASSERT_FALSE(sounds.empty());
  // The 0.15 s track heard more than twice over (all of the 0.35 s but the fade of its first
  // frames), without a gap, at its pitch.
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_NEAR(static_cast<double>(sounds[0].second - sounds[0].first), 0.35 * 44100, 0.01 * 44100);
  EXPECT_NEAR(gxtest::zeroCrossingFrequency(stretch(samples, sounds[0]), 0), 1000.0, 10.0);
  // Silence after the stop: the last sound ends well before the file does.
  EXPECT_LT(sounds.back().second + static_cast<size_t>(0.05 * 44100), samples.frames());
}

TEST_F(SimpleAudioOutput, EffectsAreHeardAgainAfterAnInterruption) {
  audio->playEffect("sine_1k_mono16.wav");
  listener->listen(0.25);
  host::AudioSession::shared().beginInterruption();
  listener->listen(0.05);
  host::AudioSession::shared().endInterruption();
  ASSERT_NE(audio->playEffect("sine_1k_mono16.wav"), 267313068u);
  listener->listen(0.25);
  const gxtest::Samples& samples = heard();
  EXPECT_EQ(gxtest::soundingStretches(samples, kLoud, kGap).size(), 2u);
}

}  // namespace
