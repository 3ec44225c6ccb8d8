// The interpolation curves, and what a fader does to its target at and after the end.
#include "audio/ios/CDPropertyModifier.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/ios/CDAudioManager.h"
#include "base/AutoreleasePool.h"

namespace {

using namespace SimpleAudio::ios;

// Type 3 stands for a number with no curve behind it: it gives 0 below the end and the end value
// from 1 on. The S-curve's 0.15625 at 0.25 is 3t² - 2t³, that is 0.1875 - 0.03125.
TEST(CDFloatInterpolator, CurvesGiveTheirValues) {
  const struct {
    int type;
    float start, end, t, expected, tolerance;
  } cases[] = {
      {kIT_Linear, 0, 1, 0.25f, 0.25f, 0},
      {kIT_SCurve, 0, 1, 0.5f, 0.5f, 0},
      {kIT_SCurve, 0, 1, 0.25f, 0.15625f, 0},
      {kIT_Exponential, 0, 1, 0.0f, 0.0f, 0},
      {kIT_Exponential, 0, 1, 0.5f, 0.030f, 0.0005f},
      {kIT_Exponential, 1, 0, 0.5f, 0.031f, 0.0005f},
      {3, 0, 1, 0.5f, 0.0f, 0},
      // From 1 on, the end value itself, whatever the curve.
      {kIT_Exponential, 0, 0.8f, 1.0f, 0.8f, 0},
      {3, 0.2f, 0.7f, 1.5f, 0.7f, 0},
  };
  for (const auto& entry : cases) {
    const CDFloatInterpolator interpolator(entry.type, entry.start, entry.end);
    // A tolerance of 0 turns EXPECT_NEAR into an exact comparison, so only the two mid-curve
    // exponential rows allow any rounding.
    EXPECT_NEAR(interpolator.interpolate(entry.t), entry.expected, entry.tolerance)
        << "type " << entry.type << " at " << entry.t;
  }
}

class CDPropertyModifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gxtest::useNullAudioOutput();
    engine = new CDSoundEngine();
    ASSERT_TRUE(engine->loadBuffer(0, gxtest::audioFixture("sine_1k_mono16.wav")));
  }
  void TearDown() override {
    // The pool goes first, so that source objects it still holds let go of their sources while the
    // engine is alive.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    engine->release();
  }
  CDSoundEngine* engine = nullptr;
};

TEST_F(CDPropertyModifierTest, AtTheEndAFaderSetsTheEndValueAndStopsItsSource) {
  CDSoundSource* source = engine->soundSourceForSound(0, 0);
  // The fixture lasts only 0.1 s. Looping keeps it from ending by itself, so that the stop seen
  // below can only come from the fader.
  source->setLooping(true);
  source->play();
  auto* fader = new CDSoundSourceFader(source, kIT_Linear, 1.0f, 0.2f);
  // Halfway from 1.0 to 0.2 is 1.0 - 0.8 * 0.5 = 0.6. The stop flag is not set yet and the end is
  // not reached, so the sound goes on.
  fader->modify(0.5f);
  EXPECT_FLOAT_EQ(source->gain(), 0.6f);
  EXPECT_TRUE(source->isPlaying());
  fader->setStopTargetWhenComplete(true);
  fader->modify(1.3f);
  EXPECT_FLOAT_EQ(source->gain(), 0.2f);
  EXPECT_FALSE(source->isPlaying());
  fader->setEndValue(0.9f);
  EXPECT_FLOAT_EQ(fader->endValue(), 0.9f);
  // The new end value 0.9 plays no part here: below 1 an unknown curve gives 0.
  fader->setInterpolationType(3);
  fader->modify(0.5f);
  EXPECT_FLOAT_EQ(source->gain(), 0.0f);
  fader->release();
}

TEST_F(CDPropertyModifierTest, ThePannerAndPitchBenderMoveTheirProperty) {
  CDSoundSource* source = engine->soundSourceForSound(0, 0);
  auto* panner = new CDSoundSourcePanner(source, kIT_Linear, -1.0f, 1.0f);
  // -1 + 2 * 0.75 = 0.5.
  panner->modify(0.75f);
  EXPECT_FLOAT_EQ(source->pan(), 0.5f);
  auto* bender = new CDSoundSourcePitchBender(source, kIT_SCurve, 1.0f, 2.0f);
  bender->modify(1.0f);
  EXPECT_FLOAT_EQ(source->pitch(), 2.0f);
  panner->release();
  bender->release();
}

TEST_F(CDPropertyModifierTest, TheEngineFaderStopsEverySound) {
  // The state starts as AL_PLAYING below, so a query that fails cannot pass for a stopped sound.
  const ALuint playing = engine->playSound(0, 0, 1, 0, 1, true);
  auto* fader = new CDSoundEngineFader(engine, kIT_Linear, 1.0f, 0.0f);
  fader->setStopTargetWhenComplete(true);
  fader->modify(0.5f);
  EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
  fader->modify(1.0f);
  EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
  ALint state = AL_PLAYING;
  alGetSourcei(playing, AL_SOURCE_STATE, &state);
  EXPECT_NE(state, AL_PLAYING);
  fader->release();
}

TEST_F(CDPropertyModifierTest, TheMusicFaderPausesItsTrack) {
  auto* track = new CDLongAudioSource();
  track->load(gxtest::audioFixture("music_loop.wav"));
  track->setNumberOfLoops(-1);
  track->play();
  ASSERT_TRUE(track->isPlaying());
  // Unlike the source fader, which stops its target, this one leaves the track paused at the end.
  // A quarter of the way from 1 to 0 gives 0.75.
  auto* fader = new CDLongAudioSourceFader(track, kIT_Linear, 1.0f, 0.0f);
  fader->setStopTargetWhenComplete(true);
  fader->modify(0.25f);
  EXPECT_FLOAT_EQ(track->volume(), 0.75f);
  fader->modify(1.0f);
  EXPECT_FLOAT_EQ(track->volume(), 0.0f);
  EXPECT_TRUE(track->paused());
  EXPECT_FALSE(track->isPlaying());
  fader->release();
  track->release();
}

}  // namespace
