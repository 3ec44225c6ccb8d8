// The id-based audio engine over OpenAL's null output, on a stepped clock: the global and
// profile limits, the states of an instance while its file is read, unknown ids, uncache and
// stop during a decode, the 32 sources, one read per file, failed decodes and their finish
// callbacks, the growth of the worker pool, the update's schedule, and finish callbacks that
// play and stop other instances. The decode latch holds the workers where a test must know
// what is being read; everything else waits on frames, never on time, and a case that needs
// sound to pass mixes a stated length of it on the loopback device.
#include "audio/AudioEngine.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/ios/AudioCache.h"
#include "audio/ios/AudioEngineImpl.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/Clock.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

namespace {

using gx::experimental::AudioEngine;
using gx::experimental::AudioEngineImpl;
using gx::experimental::AudioProfile;
using State = AudioEngine::AudioState;

const char* const kShort = "sine_1k_mono16.wav";  // 0.1 s
const char* const kOther = "sine_stereo16.wav";   // 0.1 s

class AudioEngineTest : public ::testing::Test {
 protected:
  // The output has to be chosen before a device opens, so it comes first. The search path lets the
  // tests play fixtures by their bare names.
  void SetUp() override {
    gxtest::useNullAudioOutput();
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("audio"));
    host::setClock(&clock);
  }
  // The order matters. Workers blocked in the latch must be let go before the engine ends, and the
  // latch must still exist while they leave it, so it is destroyed only after `end()`. The
  // instance limit is static and would otherwise carry a test's value onward, and the host holds a
  // bare pointer to `clock`, which dies with the fixture.
  void TearDown() override {
    if (latch) latch->open();
    AudioEngine::end();
    latch.reset();
    AudioEngine::setMaxAudioInstance(32);
    host::setClock(nullptr);
    gx::FileUtils::destroyInstance();
  }

  // Call it before the play whose read is to be held, and once per test: a second call would build
  // the new latch first and then destroy the old one, whose destructor clears the hook the new one
  // has just installed.
  gxtest::DecodeLatch& holdDecodes() {
    latch = std::make_unique<gxtest::DecodeLatch>();
    return *latch;
  }
  // Valid only while the engine exists: `getImpl()` is null after `end()`, so the tests that end
  // the engine compare the pointer itself.
  static AudioEngineImpl& impl() { return *AudioEngine::getImpl(); }
  static bool playing(int id) { return AudioEngine::getState(id) == State::PLAYING; }
  // ERROR is also the answer for an id that was never given out, so this cannot tell a finished
  // instance from an unknown one. Tests check the id they got from `play2d` first where that
  // matters.
  static bool gone(int id) { return AudioEngine::getState(id) == State::ERROR; }

  host::FixedStepClock clock{50'000};
  std::unique_ptr<gxtest::DecodeLatch> latch;
};

// Both values outside the range are refused and leave the limit at 32. The held decodes keep the
// first two instances alive: without them a 0.1 s sound could end and free a place before the
// third start.
TEST_F(AudioEngineTest, TheEngineLimitRefusesAStartBeyondIt) {
  EXPECT_FALSE(AudioEngine::setMaxAudioInstance(0));
  EXPECT_FALSE(AudioEngine::setMaxAudioInstance(33));
  EXPECT_EQ(AudioEngine::getMaxAudioInstance(), 32);
  ASSERT_TRUE(AudioEngine::setMaxAudioInstance(2));
  holdDecodes();
  EXPECT_NE(AudioEngine::play2d(kShort), AudioEngine::INVALID_AUDIO_ID);
  EXPECT_NE(AudioEngine::play2d(kShort), AudioEngine::INVALID_AUDIO_ID);
  gxtest::LogCapture log;
  EXPECT_EQ(AudioEngine::play2d(kShort), AudioEngine::INVALID_AUDIO_ID);
  EXPECT_TRUE(log.contains("Fail to play sine_1k_mono16.wav cause by limited max instance of AudioEngine"));
}

TEST_F(AudioEngineTest, AProfileLimitHoldsUntilItsInstanceEnds) {
  AudioProfile profile;
  profile.name = "ui";
  profile.maxInstances = 1;
  const int first = AudioEngine::play2d(kShort, false, 1.0f, &profile);
  ASSERT_GE(first, 0);
  {
    gxtest::LogCapture log;
    EXPECT_EQ(AudioEngine::play2d(kOther, false, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("Fail to play sine_stereo16.wav cause by limited max instance of AudioProfile"));
  }
  // Another profile name, and no profile, are not limited by it.
  EXPECT_GE(AudioEngine::play2d(kOther), 0);
  // The first sound does not loop, so it ends by itself after its 0.1 s, and only then is the
  // profile's single place free again.
  ASSERT_TRUE(gxtest::framesUntil([&] { return gone(first); }));
  EXPECT_GE(AudioEngine::play2d(kOther, false, 1.0f, &profile), 0);
  // The engine's copy under the name, not the caller's record.
  ASSERT_NE(AudioEngine::getProfile("ui"), nullptr);
  EXPECT_NE(AudioEngine::getProfile("ui"), &profile);
  EXPECT_EQ(AudioEngine::getProfile("ui")->maxInstances, 1u);
  EXPECT_EQ(AudioEngine::getProfile("none"), nullptr);
}

TEST_F(AudioEngineTest, AMinimumDelayRefusesEarlyStarts) {
  AudioProfile profile;
  profile.name = "steps";
  profile.minDelay = 0.5;
  ASSERT_GE(AudioEngine::play2d(kShort, false, 1.0f, &profile), 0);
  clock.advanceBy(200'000);
  {
    gxtest::LogCapture log;
    EXPECT_EQ(AudioEngine::play2d(kShort, false, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("Fail to play sine_1k_mono16.wav cause by limited minimum delay"));
  }
  clock.advanceBy(400'000);
  EXPECT_GE(AudioEngine::play2d(kShort, false, 1.0f, &profile), 0);
}

TEST_F(AudioEngineTest, AnInstanceWaitsForItsDataThenPlays) {
  gxtest::DecodeLatch& decodes = holdDecodes();
  const int id = AudioEngine::play2d(kShort, true, 2.0f);
  ASSERT_EQ(id, 0);
  // The start asked for 2.0, and the volume reads back as 1.0, the top of the range.
  EXPECT_EQ(AudioEngine::getVolume(id), 1.0f);
  EXPECT_TRUE(AudioEngine::isLoop(id));
  // Once the worker is held, the data cannot arrive, so the checks up to `open()` see a state that
  // cannot change under them. The sound loops so that it cannot end between the later pause and
  // resume either.
  ASSERT_TRUE(decodes.waitForHeld(1));
  EXPECT_EQ(AudioEngine::getState(id), State::INITIALIZING);
  EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);
  EXPECT_FALSE(AudioEngine::setCurrentTime(id, 0.05f));
  // A pause before the data is there does nothing: the instance plays once it is.
  AudioEngine::pause(id);
  EXPECT_EQ(AudioEngine::getState(id), State::INITIALIZING);
  decodes.open();
  ASSERT_TRUE(gxtest::framesUntil([&] { return playing(id); }));
  EXPECT_NEAR(AudioEngine::getDuration(id), 0.1f, 0.001f);
  AudioEngine::pause(id);
  EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
  AudioEngine::resume(id);
  EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
}

TEST_F(AudioEngineTest, UnknownIdsAnswerTheirDefaults) {
  gxtest::LogCapture log;
  EXPECT_EQ(AudioEngine::getState(12345), State::ERROR);
  EXPECT_EQ(AudioEngine::getVolume(12345), 0.0f);
  EXPECT_TRUE(log.contains("AudioEngine::getVolume-->The audio instance 12345 is non-existent"));
  EXPECT_FALSE(AudioEngine::isLoop(12345));
  EXPECT_TRUE(log.contains("AudioEngine::isLoop-->The audio instance 12345 is non-existent"));
  EXPECT_EQ(AudioEngine::getDuration(12345), AudioEngine::TIME_UNKNOWN);
  EXPECT_EQ(AudioEngine::getCurrentTime(12345), 0.0f);
  EXPECT_EQ(AudioEngine::getProfile(12345), nullptr);
  EXPECT_EQ(AudioEngine::play2d("no_such_sound.wav"), AudioEngine::INVALID_AUDIO_ID);
}

// All three loop, so nothing but `uncache` can end them. No frame runs between the call and the
// checks: the instances have to be gone, and their sources and cache given back, when `uncache`
// returns.
TEST_F(AudioEngineTest, UncacheStopsEveryInstanceOfTheFile) {
  const int first = AudioEngine::play2d(kShort, true);
  const int second = AudioEngine::play2d(kShort, true);
  const int other = AudioEngine::play2d(kOther, true);
  ASSERT_TRUE(gxtest::framesUntil([&] { return playing(first) && playing(second) && playing(other); }));
  AudioEngine::uncache(kShort);
  EXPECT_TRUE(gone(first));
  EXPECT_TRUE(gone(second));
  EXPECT_TRUE(playing(other));
  EXPECT_EQ(impl().sourcesInUse(), 1);
  EXPECT_EQ(impl().cacheCount(), 1u);
}

TEST_F(AudioEngineTest, TheEngineLimitComesBeforeTheSourcesRunOut) {
  // Looping keeps every instance, and so its source, for the whole test. The ids count up from 0
  // to 31.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(AudioEngine::play2d(kShort, true), i);
  gxtest::LogCapture log;
  EXPECT_EQ(AudioEngine::play2d(kShort, true), AudioEngine::INVALID_AUDIO_ID);
  EXPECT_TRUE(log.contains("cause by limited max instance of AudioEngine"));
  // Below the engine's limit, the implementation refuses once all 32 sources are held.
  EXPECT_EQ(impl().sourcesInUse(), 32);
  // Calling the implementation directly passes by the engine's own limit, so this refusal comes
  // from the sources.
  EXPECT_EQ(impl().play2d(kShort, true, 1.0f), AudioEngine::INVALID_AUDIO_ID);
  AudioEngine::stop(5);
  // One stop frees one source. The new id is 32, not the freed 5: ids are not used again, and the
  // two refused starts took none.
  EXPECT_EQ(AudioEngine::play2d(kShort, true), 32);
}

TEST_F(AudioEngineTest, TwoStartsOfANewFileShareOneRead) {
  gxtest::DecodeLatch& decodes = holdDecodes();
  const int first = AudioEngine::play2d(kShort);
  const int second = AudioEngine::play2d(kShort);
  ASSERT_TRUE(decodes.waitForHeld(1));
  EXPECT_EQ(impl().cacheCount(), 1u);
  decodes.open();
  // Waits for the end of INITIALIZING rather than for PLAYING, as these short sounds do not loop
  // and one may already have ended when the other is looked at.
  ASSERT_TRUE(gxtest::framesUntil([&] {
    return AudioEngine::getState(first) != State::INITIALIZING && AudioEngine::getState(second) != State::INITIALIZING;
  }));
  EXPECT_EQ(decodes.arrived(), 1);
}

// Files the decoder cannot open are refused as a missing one is: no id, no source, no cache,
// and the decoder's reason in the log (a text named like a sound is not called missing).
TEST_F(AudioEngineTest, AFileTheDecoderRefusesGetsNoId) {
  // A null reason marks the missing file, which has no decoder's message to look for; its case
  // ends after the checks on id, source and cache.
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"sine_6ch.wav", "more than two channels"},
      {"not_sound.mp3", "not a sound format the decoder reads"},
      {"lying_fmt_size.wav", "Short 'fmt ' chunk"},
      {"absent.wav", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gxtest::LogCapture log;
    EXPECT_EQ(AudioEngine::play2d(c.name), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(impl().sourcesInUse(), 0);
    EXPECT_EQ(impl().cacheCount(), 0u);
    if (c.reason == nullptr) continue;
    EXPECT_TRUE(log.contains(c.reason));
    EXPECT_TRUE(log.contains(std::string("AudioEngine: cannot play ") + c.name));
    EXPECT_FALSE(log.contains("does not exist"));
  }
}

// The files must all differ, since starts of one file share a read and would occupy a single
// worker. With six reads blocked, the seventh can reach the latch only on a worker of its own, so
// the wait for seven shows that it really runs and is not just queued.
TEST_F(AudioEngineTest, SevenNewFilesWhileSixWorkersAreHeldStartASeventh) {
  gxtest::DecodeLatch& decodes = holdDecodes();
  const char* const files[] = {"sine_1k_mono16.wav", "sine_1k_mono16.aiff", "sine_1k_mono16.caf",
                               "sine_1k_mono16.flac", "sine_1k_mono16.ogg",  "sine_stereo16.wav",
                               "sine_mono8.wav"};
  std::vector<int> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(AudioEngine::play2d(files[i]));
  ASSERT_TRUE(decodes.waitForHeld(6));
  EXPECT_EQ(impl().workerCount(), 6);
  ids.push_back(AudioEngine::play2d(files[6]));
  ASSERT_TRUE(decodes.waitForHeld(7));
  EXPECT_EQ(impl().workerCount(), 7);
  decodes.open();
  ASSERT_TRUE(gxtest::framesUntil([&] {
    for (int id : ids) {
      if (AudioEngine::getState(id) == State::INITIALIZING) return false;
    }
    return true;
  }));
}

TEST_F(AudioEngineTest, TheUpdateRunsOnlyWhileInstancesLive) {
  AudioEngine::lazyInit();
  EXPECT_FALSE(impl().isUpdateScheduled());
  // The second round shows that the update is scheduled again after it has once been taken off.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    int endedId = -1;
    const int id = AudioEngine::play2d(kShort);
    AudioEngine::setFinishCallback(id, [&](int ended, const std::string&) { endedId = ended; });
    EXPECT_TRUE(impl().isUpdateScheduled());
    // Only a scheduled update ends the instance and calls back.
    ASSERT_TRUE(gxtest::framesUntil([&] { return endedId == id; }));
    // `framesUntil` asks its condition after an update has returned, so the engine has finished
    // the frame that called back before this looks at the schedule.
    EXPECT_FALSE(impl().isUpdateScheduled());
  }
}

// The source comes back at once although the worker is still inside its read. The next start may
// join that read or find it finished; in both cases one task has reached the latch, so the count
// stays 1.
TEST_F(AudioEngineTest, StopDuringADecodeFreesTheSourceAndKeepsTheCache) {
  gxtest::DecodeLatch& decodes = holdDecodes();
  const int id = AudioEngine::play2d(kShort);
  ASSERT_TRUE(decodes.waitForHeld(1));
  EXPECT_EQ(impl().sourcesInUse(), 1);
  AudioEngine::stop(id);
  EXPECT_EQ(impl().sourcesInUse(), 0);
  EXPECT_TRUE(gone(id));
  decodes.open();
  // The read ends, the stopped instance stays stopped, and the cache serves the next start.
  const int next = AudioEngine::play2d(kShort, true);
  ASSERT_TRUE(gxtest::framesUntil([&] { return playing(next); }));
  EXPECT_TRUE(gone(id));
  EXPECT_EQ(decodes.arrived(), 1);
  EXPECT_EQ(impl().sourcesInUse(), 1);
}

// Here the cache entry goes while its task is held at the very start, and the task must still be
// able to run on after `open()`. The new start cannot use the dropped entry, so a second task
// arrives, where a mere stop would have left the count at 1.
TEST_F(AudioEngineTest, UncacheBeforeTheReadBeganFreesNothingItReads) {
  gxtest::DecodeLatch& decodes = holdDecodes();
  const int id = AudioEngine::play2d(kShort);
  ASSERT_TRUE(decodes.waitForHeld(1));
  AudioEngine::uncache(kShort);
  EXPECT_TRUE(gone(id));
  EXPECT_EQ(impl().cacheCount(), 0u);
  decodes.open();
  // A new start reads the file again and plays.
  const int again = AudioEngine::play2d(kShort, true);
  ASSERT_TRUE(gxtest::framesUntil([&] { return playing(again); }));
  EXPECT_EQ(decodes.arrived(), 2);
}

TEST_F(AudioEngineTest, AFinishCallbackMayPlayAndStopOtherInstances) {
  const int looping = AudioEngine::play2d(kOther, true);
  const int ending = AudioEngine::play2d(kShort);
  int started = -1;
  int calls = 0;
  // The callback changes the set of instances while the engine's update is working through it: it
  // removes another one, stops the one that is just ending, and adds a third. Stopping its own id
  // must not bring a second call, so `calls` stays 1, and only the new sound holds a source at the
  // end.
  AudioEngine::setFinishCallback(ending, [&](int id, const std::string&) {
    ++calls;
    AudioEngine::stop(looping);
    AudioEngine::stop(id);
    started = AudioEngine::play2d(kShort, true);
  });
  ASSERT_TRUE(gxtest::framesUntil([&] { return calls > 0; }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(gone(looping));
  EXPECT_TRUE(gone(ending));
  ASSERT_GE(started, 0);
  ASSERT_TRUE(gxtest::framesUntil([&] { return playing(started); }));
  EXPECT_EQ(impl().sourcesInUse(), 1);
}

TEST_F(AudioEngineTest, AFinishCallbackMayUncacheItsOwnFile) {
  const int ending = AudioEngine::play2d(kShort);
  const int sameFile = AudioEngine::play2d(kShort, true);
  std::string endedPath;
  int started = -1;
  // The path handed over is the name given to `play2d`, so it can go straight to `uncache`. That
  // stops the looping instance of the same file as well, and the start after it builds a fresh
  // cache entry, which is why one source and one entry remain.
  AudioEngine::setFinishCallback(ending, [&](int, const std::string& path) {
    endedPath = path;
    AudioEngine::uncache(path);
    started = AudioEngine::play2d(kShort, true);
  });
  ASSERT_TRUE(gxtest::framesUntil([&] { return !endedPath.empty(); }));
  EXPECT_EQ(endedPath, kShort);
  EXPECT_TRUE(gone(ending));
  EXPECT_TRUE(gone(sameFile));
  ASSERT_GE(started, 0);
  ASSERT_TRUE(gxtest::framesUntil([&] { return playing(started); }));
  EXPECT_EQ(impl().sourcesInUse(), 1);
  EXPECT_EQ(impl().cacheCount(), 1u);
}

TEST_F(AudioEngineTest, AFinishCallbackMayEndTheEngine) {
  const int first = AudioEngine::play2d(kShort);
  const int second = AudioEngine::play2d(kShort);
  int calls = 0;
  // Both instances carry this callback and may finish in the same update. Whichever comes first
  // ends the engine, and the other must then never be called.
  const auto endAll = [&](int, const std::string&) {
    ++calls;
    AudioEngine::end();
  };
  AudioEngine::setFinishCallback(first, endAll);
  AudioEngine::setFinishCallback(second, endAll);
  ASSERT_TRUE(gxtest::framesUntil([&] { return calls > 0; }));
  // A condition that is true at once makes `framesUntil` run exactly one update, so this gives a
  // late second callback five frames in which to show itself.
  for (int i = 0; i < 5; ++i) gxtest::framesUntil([] { return true; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(AudioEngine::getImpl(), nullptr);
  EXPECT_TRUE(gone(first));
  EXPECT_TRUE(gone(second));
  EXPECT_EQ(AudioEngine::play2d(kShort), 0);
}

// Over the loopback device: 0.3 s of sound is mixed while the frames run, three times the
// length of the files, and a third sound that plays on ends within it.
TEST_F(AudioEngineTest, APausedOrLoopingSoundNeverEndsByItself) {
  // Replaces the null output chosen in `SetUp`, which works because no device has opened yet. The
  // listener has to take the loopback device before the first play.
  gxtest::useLoopbackAudioOutput();
  gxtest::Listener listener;
  ASSERT_TRUE(listener.ok());
  const int paused = AudioEngine::play2d(kShort);
  const int looping = AudioEngine::play2d(kOther, true);
  const int ending = AudioEngine::play2d(kShort);
  // Nothing is mixed until the listener asks, so even the sound that does not loop stays at its
  // start and can be waited for as PLAYING.
  ASSERT_TRUE(gxtest::framesUntil([&] { return playing(paused) && playing(looping) && playing(ending); }));
  AudioEngine::pause(paused);
  gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
  listener.listen(0.3, [&] { scheduler->update(0.01f); });
  // A few more frames let the engine notice a sound that ended in the last chunks.
  for (int i = 0; i < 5; ++i) scheduler->update(0.05f);
  EXPECT_TRUE(gone(ending));
  EXPECT_EQ(AudioEngine::getState(paused), State::PAUSED);
  EXPECT_TRUE(playing(looping));
}

TEST_F(AudioEngineTest, EndForgetsTheInstancesAndTheDefaultProfileButKeepsNamedOnes) {
  AudioProfile named;
  named.name = "kept";
  // Plays that name no profile count against this default one: the second is refused, while the
  // named profile lets the third through. That one gets id 1, as the refused start used no id.
  AudioProfile* defaults = AudioEngine::getDefaultProfile();
  defaults->maxInstances = 1;
  ASSERT_EQ(AudioEngine::play2d(kShort, true), 0);
  EXPECT_EQ(AudioEngine::play2d(kShort, true), AudioEngine::INVALID_AUDIO_ID);
  EXPECT_EQ(AudioEngine::play2d(kShort, true, 1.0f, &named), 1);
  EXPECT_EQ(AudioEngine::getProfile(1), AudioEngine::getProfile("kept"));
  AudioEngine::end();
  EXPECT_EQ(AudioEngine::getImpl(), nullptr);
  EXPECT_TRUE(gone(0));
  EXPECT_NE(AudioEngine::getProfile("kept"), nullptr);
  // Ids start again at 0, and the new default profile does not limit.
  EXPECT_EQ(AudioEngine::play2d(kShort, true), 0);
  EXPECT_EQ(AudioEngine::play2d(kShort, true), 1);
  EXPECT_EQ(AudioEngine::getDefaultProfile()->maxInstances, 0u);
}

}  // namespace
