// The effects engine over OpenAL's null output: how sources are taken from groups, the
// buffer table, levels, group flags and the refusals.
#include "audio/ios/CDSoundEngine.h"

#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/ios/CDOpenALSupport.h"
#include "base/AutoreleasePool.h"
#include "host/NotificationCenter.h"

namespace {

using namespace SimpleAudio::ios;

// A fresh engine with buffer 0 loaded from a fixture; the null output mixes in real time,
// so a looping sound stays playing.
class CDSoundEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gxtest::useNullAudioOutput();
    engine = new CDSoundEngine();
    ASSERT_TRUE(engine->functioning());
    ASSERT_TRUE(engine->loadBuffer(0, gxtest::audioFixture("sine_1k_mono16.wav")));
  }
  void TearDown() override {
    // Source objects handed out by the engine sit in the pool. Clearing it first lets them unlock
    // their sources before the engine is released.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    if (engine != nullptr) engine->release();
  }
  // The arguments after the group are pitch, pan, gain and loop. The result is an OpenAL source
  // name, or CD_PLAY_REFUSED or CD_NO_FREE_SOURCE when nothing starts.
  ALuint playLooping(int group = 0) { return engine->playSound(0, group, 1.0f, 0.0f, 1.0f, true); }
  bool playing(ALuint source) {
    // OpenAL leaves the output alone when a query fails, so an invalid source reads as not
    // playing.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  CDSoundEngine* engine = nullptr;
};

TEST_F(CDSoundEngineTest, SuccessivePlaysRotateThroughTheGroupAndThe33rdTakesTheFirstSource) {
  ASSERT_EQ(engine->sourceTotal(), CD_MAX_SOURCES);
  ASSERT_EQ(engine->sourceGroupTotal(), 1);
  std::vector<ALuint> sources;
  // Every play loops, so all 32 sources are still busy at the 33rd. The default group is
  // interruptible, and the search wraps round to the first source and restarts it.
  for (int play = 0; play < 33; ++play) sources.push_back(playLooping());
  for (int play = 1; play < 32; ++play) EXPECT_NE(sources[static_cast<size_t>(play)], sources[0]) << play;
  EXPECT_EQ(sources[32], sources[0]);
  EXPECT_TRUE(playing(sources[32]));
}

TEST_F(CDSoundEngineTest, ANonInterruptibleGroupWithEverySourcePlayingRefuses) {
  // Group 0 gets two sources and group 1 the other thirty. Two plays are then enough to fill group
  // 0, and the idle sources of group 1 are not borrowed.
  ASSERT_TRUE(engine->defineSourceGroups({2, 30}));
  engine->setSourceGroupNonInterruptible(0, true);
  const ALuint first = playLooping();
  const ALuint second = playLooping();
  ASSERT_NE(first, second);
  EXPECT_EQ(playLooping(), CD_NO_FREE_SOURCE);
  EXPECT_EQ(playLooping(), CD_NO_FREE_SOURCE);
  // The search starts where it stood: the first source again, once it is free.
  engine->stopSound(first);
  EXPECT_EQ(playLooping(), first);
}

TEST_F(CDSoundEngineTest, AGroupWhoseSourcesAreAllLockedRefuses) {
  ASSERT_TRUE(engine->defineSourceGroups({2, 30}));
  // Neither source is playing and the group may be interrupted, yet the play below is refused: a
  // source held by an object is locked, whatever its state.
  CDSoundSource* held[2] = {engine->soundSourceForSound(0, 0), engine->soundSourceForSound(0, 0)};
  ASSERT_NE(held[0], nullptr);
  ASSERT_NE(held[1], nullptr);
  // Without this the pool would own the only reference, and clearing it would free both sources at
  // once.
  for (CDSoundSource* source : held) source->retain();
  EXPECT_EQ(playLooping(), CD_NO_FREE_SOURCE);
  // Letting one go unlocks its source.
  const ALuint freed = held[0]->sourceId();
  held[0]->release();
  // The release above gave back only the test's own reference. The pool's is the last one, so the
  // source is unlocked here, not before.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  EXPECT_EQ(playLooping(), freed);
  held[1]->release();
}

TEST_F(CDSoundEngineTest, TheBufferTableGrowsBySixteens) {
  ASSERT_EQ(engine->bufferTotal(), 64);
  std::vector<short> silence(100, 0);
  // 64 is the first id past the initial table, which grows to 64 + 16 = 80 entries. Id 80 is again
  // one past the end and takes it to 96. The 100 shorts of silence are the 200 bytes passed as
  // size.
  EXPECT_TRUE(engine->loadBufferFromData(64, silence.data(), AL_FORMAT_MONO16, 200, 22050));
  EXPECT_EQ(engine->bufferTotal(), 80);
  EXPECT_TRUE(engine->loadBufferFromData(80, silence.data(), AL_FORMAT_MONO16, 200, 22050));
  EXPECT_EQ(engine->bufferTotal(), 96);
  EXPECT_TRUE(engine->validateBufferId(64));
  EXPECT_FALSE(engine->loadBufferFromData(-1, silence.data(), AL_FORMAT_MONO16, 200, 22050));
  // Null data marks the slot failed.
  EXPECT_FALSE(engine->loadBufferFromData(5, nullptr, AL_FORMAT_MONO16, 200, 22050));
  EXPECT_FALSE(engine->validateBufferId(5));
  // A failed slot is refused with CD_PLAY_REFUSED, not with CD_NO_FREE_SOURCE, which tells of a
  // lack of sources.
  EXPECT_EQ(engine->playSound(5, 0, 1, 0, 1, false), CD_PLAY_REFUSED);
}

TEST_F(CDSoundEngineTest, BufferQueriesFollowTheLoadedFormat) {
  std::vector<unsigned char> second(88200, 0);
  ASSERT_TRUE(engine->loadBufferFromData(1, second.data(), AL_FORMAT_STEREO16, 88200, 22050));
  // A stereo 16-bit frame takes 4 bytes, so 88200 bytes are 22050 frames, one second at 22050 Hz.
  EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), 1.0f);
  EXPECT_EQ(engine->bufferSizeInBytes(1), 88200);
  EXPECT_EQ(engine->bufferFrequencyInHertz(1), 22050);
  EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(0), 0.1f);
  // One id below the table, one inside it but never loaded, the first one past its end and one far
  // beyond. All the queries answer -1 and leave the table as it is.
  for (int invalid : {-1, 2, 64, 1000}) {
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(invalid), -1.0f) << invalid;
    EXPECT_EQ(engine->bufferSizeInBytes(invalid), -1) << invalid;
    EXPECT_EQ(engine->bufferFrequencyInHertz(invalid), -1) << invalid;
  }
}

TEST_F(CDSoundEngineTest, UnloadingStopsTheSourcesOfTheBufferAndEmptiesTheSlot) {
  const ALuint source = playLooping();
  ASSERT_TRUE(playing(source));
  // Unloading while the sound still loops: OpenAL does not delete a buffer that is attached to a
  // source, so the source has to be stopped and detached first.
  EXPECT_TRUE(engine->unloadBuffer(0));
  EXPECT_FALSE(playing(source));
  EXPECT_FALSE(engine->validateBufferId(0));
  EXPECT_EQ(playLooping(), CD_PLAY_REFUSED);
  EXPECT_FALSE(engine->unloadBuffer(64));
  EXPECT_FALSE(engine->unloadBuffer(-1));
  // The slot takes a new load.
  EXPECT_TRUE(engine->loadBuffer(0, gxtest::audioFixture("sine_mono8.wav")));
  EXPECT_NE(playLooping(), CD_PLAY_REFUSED);
}

TEST_F(CDSoundEngineTest, MutingKeepsTheMasterGainForUnmuting) {
  engine->setMasterGain(0.5f);
  EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
  engine->setMute(true);
  ALfloat listener = -1.0f;
  // The listener's gain is what is really heard, while masterGain() reports the remembered level.
  // Muting sets only the first to 0.
  alGetListenerf(AL_GAIN, &listener);
  EXPECT_FLOAT_EQ(listener, 0.0f);
  EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
  engine->setMasterGain(0.8f);  // remembered while muted
  alGetListenerf(AL_GAIN, &listener);
  EXPECT_FLOAT_EQ(listener, 0.0f);
  engine->setMute(false);
  alGetListenerf(AL_GAIN, &listener);
  EXPECT_FLOAT_EQ(listener, 0.8f);
  // The same round trip with no change of level in between: the gain set before muting comes back.
  engine->setMasterGain(0.5f);
  engine->setMute(true);
  engine->setMute(false);
  EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
}

TEST_F(CDSoundEngineTest, TheGroupFlagStopsTheGroupAndRefusesPlaysUntilCleared) {
  const ALuint source = playLooping();
  ASSERT_TRUE(playing(source));
  // True is the value that silences the group and false lets it play again, the reverse of
  // setEnabled on the engine.
  engine->setSourceGroupEnabled(0, true);
  EXPECT_TRUE(engine->sourceGroupEnabled(0));
  EXPECT_FALSE(playing(source));
  EXPECT_EQ(playLooping(), CD_PLAY_REFUSED);
  engine->setSourceGroupEnabled(0, false);
  EXPECT_NE(playLooping(), CD_PLAY_REFUSED);
  // There is only group 0 here; an unknown group answers false.
  EXPECT_FALSE(engine->sourceGroupEnabled(7));
}

TEST_F(CDSoundEngineTest, DisablingTheEngineStopsEverythingAndRefusesPlays) {
  const ALuint source = playLooping();
  // Stops the sounds that play as well as refusing new ones. Enabling again does not bring back
  // the looping sound; a new play is needed.
  engine->setEnabled(false);
  EXPECT_FALSE(playing(source));
  EXPECT_EQ(playLooping(), CD_PLAY_REFUSED);
  engine->setEnabled(true);
  EXPECT_NE(playLooping(), CD_PLAY_REFUSED);
}

TEST_F(CDSoundEngineTest, ResumeStartsOnlyAPausedSource) {
  const ALuint source = playLooping();
  engine->stopSound(source);
  // alSourcePlay would start a stopped source from the beginning, so resuming has to look at the
  // state first.
  engine->resumeSound(source);
  EXPECT_FALSE(playing(source));

  const ALuint other = playLooping();
  engine->pauseSound(other);
  EXPECT_FALSE(playing(other));
  engine->resumeSound(other);
  EXPECT_TRUE(playing(other));
  // The calls for all sounds follow the same rule as those for one: what was paused goes on.
  engine->pauseAllSounds();
  EXPECT_FALSE(playing(other));
  engine->resumeAllSounds();
  EXPECT_TRUE(playing(other));
  engine->stopAllSounds();
  EXPECT_FALSE(playing(other));
}

TEST_F(CDSoundEngineTest, SoundIdsOfOtherUsersOfTheContextAreLeftAlone) {
  // A source of the same context that this engine did not make (another engine's).
  ALuint foreign = 0;
  alGenSources(1, &foreign);
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  std::vector<short> tone(4410, 1000);
  alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), 8820, 44100);
  alSourcei(foreign, AL_BUFFER, static_cast<ALint>(buffer));
  // The tone is 4410 samples, 0.1 s at 44100 Hz. It has to loop, or it could run out by itself and
  // look as if the engine had stopped it.
  alSourcei(foreign, AL_LOOPING, AL_TRUE);
  alSourcePlay(foreign);
  engine->stopSound(foreign);
  engine->pauseSound(foreign);
  EXPECT_TRUE(playing(foreign));
  engine->stopAllSounds();
  EXPECT_TRUE(playing(foreign));
  alSourceStop(foreign);
  // The source goes before the buffer, because OpenAL refuses to delete a buffer that a source
  // still holds.
  alDeleteSources(1, &foreign);
  alDeleteBuffers(1, &buffer);
}

TEST_F(CDSoundEngineTest, ASoundSourceHoldsItsSourceAndReadsItsProperties) {
  CDSoundSource* source = engine->soundSourceForSound(0, 0);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->soundId(), 0);
  EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
  EXPECT_FLOAT_EQ(source->gain(), 1.0f);
  source->setPan(-0.5f);
  EXPECT_FLOAT_EQ(source->pan(), -0.5f);
  EXPECT_NEAR(source->durationInSeconds(), 0.1f, 1e-6f);
  source->setLooping(true);
  EXPECT_TRUE(source->play());
  EXPECT_TRUE(source->isPlaying());
  source->setGain(0.4f);
  // Muting a source works as on the engine: gain() goes on reporting the level that was set, and
  // unmuting restores it.
  source->setMute(true);
  EXPECT_FLOAT_EQ(source->gain(), 0.4f);
  source->setMute(false);
  EXPECT_FLOAT_EQ(source->gain(), 0.4f);
  // Disabling stops the source and makes play() return false until it is enabled again.
  source->setEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FALSE(source->play());
  EXPECT_EQ(engine->soundSourceForSound(9, 0), nullptr);  // nothing loaded there
}

TEST_F(CDSoundEngineTest, AnInterruptTargetGroupPassesMuteAndEnableOn) {
  auto* group = new CDAudioInterruptTargetGroup();
  CDSoundSource* source = engine->soundSourceForSound(0, 0);
  source->setGain(0.6f);
  group->setMute(true);
  group->addAudioInterruptTarget(source);  // takes the group's mute at once
  EXPECT_TRUE(source->mute());
  group->addAudioInterruptTarget(engine);
  EXPECT_TRUE(engine->mute());
  group->setEnabled(false);
  EXPECT_FALSE(source->enabled());
  EXPECT_FALSE(engine->enabled());
  // Removal only cuts the link. The engine keeps the mute it was given, so the group's unmute
  // below reaches the source alone.
  group->removeAudioInterruptTarget(engine);
  group->setMute(false);
  EXPECT_FALSE(source->mute());
  EXPECT_TRUE(engine->mute());
  EXPECT_FLOAT_EQ(source->gain(), 0.6f);
  group->release();
}

TEST_F(CDSoundEngineTest, AStartWithoutACurrentContextPostsTheBadContextNotice) {
  int notices = 0;
  host::NotificationCenter::defaultCenter().addObserver(&notices, kCDN_BadAlContext, [&] { ++notices; });
  // Without a current context no OpenAL call can work. The play reports that no source was free
  // and posts the notice once.
  alcMakeContextCurrent(nullptr);
  EXPECT_EQ(playLooping(), CD_NO_FREE_SOURCE);
  EXPECT_EQ(notices, 1);
  // The context has to be back before the next play, and before TearDown, where the engine goes.
  alcMakeContextCurrent(engine->openALContext());
  EXPECT_NE(playLooping(), CD_NO_FREE_SOURCE);
  // The observer refers to the local counter, so it must be removed before the test returns.
  host::NotificationCenter::defaultCenter().removeObserver(&notices);
}

TEST_F(CDSoundEngineTest, APlaySetsWhatTheSourceHoldsWhateverPlayedOnItBefore) {
  ASSERT_TRUE(engine->loadBuffer(1, gxtest::audioFixture("sine_mono8.wav")));
  // With a single source in group 0, every play there must land on the same one, which makes
  // leftovers from the previous play visible.
  ASSERT_TRUE(engine->defineSourceGroups({1, 31}));
  const auto property = [](ALuint source, ALenum name) {
    ALfloat value = -1.0f;
    alGetSourcef(source, name, &value);
    return value;
  };
  const ALuint source = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
  // Another sound on the playing source: it switches to that sound's buffer.
  ASSERT_EQ(engine->playSound(1, 0, 1.5f, 0.0f, 0.5f, true), source);
  ALint buffer = 0;
  alGetSourcei(source, AL_BUFFER, &buffer);
  ALint expected = 0;
  // Taking the only source for sound 1 and reading its buffer again gives the value to compare
  // with.
  CDSoundSource* held = engine->soundSourceForSound(1, 0);
  ASSERT_NE(held, nullptr);
  alGetSourcei(source, AL_BUFFER, &expected);
  EXPECT_EQ(buffer, expected);
  // What a source object set does not stay behind once it lets the source go.
  held->setGain(0.1f);
  held->setPitch(0.7f);
  // The test holds no reference of its own, so this frees the source, and held must not be used
  // afterwards.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  ASSERT_EQ(engine->playSound(1, 0, 1.5f, 0.0f, 0.5f, false), source);
  EXPECT_FLOAT_EQ(property(source, AL_GAIN), 0.5f);
  EXPECT_FLOAT_EQ(property(source, AL_PITCH), 1.5f);
  // This play does not loop and the sound is under 0.1 s long, so the state is checked straight
  // after the start.
  EXPECT_TRUE(playing(source));
  // Unloading its buffer detaches it; the next play attaches the new load.
  ASSERT_TRUE(engine->unloadBuffer(1));
  ASSERT_TRUE(engine->loadBuffer(1, gxtest::audioFixture("sine_stereo16.wav")));
  ASSERT_EQ(engine->playSound(1, 0, 1.5f, 0.0f, 0.5f, false), source);
  EXPECT_TRUE(playing(source));
}

}  // namespace
