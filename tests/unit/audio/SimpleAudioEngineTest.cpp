// The simple audio front and the background music over OpenAL's null output: file names,
// buffer ids, volumes, the music rules of the modes, the transport of the music track,
// the end of the whole stack, and the manager's interruptions and asynchronous creation.
#include "audio/SimpleAudioEngine.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioEngine.h"
#include "audio/ios/AudioCache.h"
#include "audio/ios/AudioEngineImpl.h"
#include "audio/ios/CDAudioManager.h"
#include "audio/ios/SimpleAudioEngine_objc.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/AudioSession.h"
#include "host/Clock.h"
#include "host/NotificationCenter.h"
#include "host/RunLoop.h"
#include "platform/FileUtils.h"
#include "shell/AppDelegate.h"
#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;
using SimpleAudio::SimpleAudioEngine;
using namespace SimpleAudio::ios;

// Runs the main run loop and what threads handed to its frame until `done`; false after about
// ten seconds (a bound for a stuck thread, never a measure).
template <class Done>
bool runMainLoopUntil(Done done) {
  for (int turn = 0; turn < 1000 && !done(); ++turn) {
    host::RunLoop::main().runOnce(host::clock().nowMicros() + 10'000);
    host::RunLoop::main().runFrameTasks();
  }
  return done();
}

class SimpleAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useOutput();
    gxtest::startSimpleAudio();
    audio = SimpleAudioEngine::getInstance();
  }
  void TearDown() override { gxtest::endSimpleAudio(); }
  virtual void useOutput() { gxtest::useNullAudioOutput(); }

  static std::string full(const char* name) {
    return gx::FileUtils::getInstance()->fullPathForFilename(name);
  }
  static CDBufferManager& buffers() {
    return SimpleAudio::ios::SimpleAudioEngine::sharedEngine()->bufferManager();
  }
  static CDAudioManager* manager() { return CDAudioManager::sharedManager(); }
  static CDLongAudioSource* music() { return manager()->backgroundMusic(); }

  SimpleAudioEngine* audio = nullptr;
};

// The same over the loopback device, for cases where the music's position must move: it moves
// with the sound the test asks to be mixed, not with the time that passes.
class SimpleAudioHeardTest : public SimpleAudioTest {
 protected:
  void useOutput() override {
    gxtest::useLoopbackAudioOutput();
    listener = std::make_unique<gxtest::Listener>();
  }
  void TearDown() override {
    SimpleAudioTest::TearDown();
    listener.reset();
  }
  // Mixes sound until the music track has played past its first 20 ms.
  bool listenPastTheStart(host::LongAudioPlayer* player) {
    return listener->listenUntil([player] { return player->currentTime() > 0.02; }, [] {});
  }

  std::unique_ptr<gxtest::Listener> listener;
};

// --- effects -----------------------------------------------------------------------------------

TEST_F(SimpleAudioTest, ANameNoSearchPathHoldsIsRefusedAndPlaysNothing) {
  EXPECT_EQ(audio->playEffect("no_such_sound.wav"), 267312043u);
  EXPECT_EQ(buffers().bufferForFile("", false), -1);
  // The failed load is tried again, and gives the same answer.
  EXPECT_EQ(audio->playEffect("no_such_sound.wav"), 267312043u);
  // Its id went back to the free list: the next file gets it.
  audio->preloadEffect("sine_mono8.wav");
  EXPECT_EQ(buffers().bufferForFile(full("sine_mono8.wav"), false), 0);
}

TEST_F(SimpleAudioTest, APreloadedFileIsLoadedOnceAndPlaysFromItsBuffer) {
  const std::string folder = gxtest::scratchDir("audio-preload");
  fs::copy_file(gxtest::audioFixture("sine_mono8.wav"), folder + "/once.wav");
  gx::FileUtils::getInstance()->addSearchPath(folder, true);
  audio->preloadEffect("once.wav");
  const std::string path = full("once.wav");
  EXPECT_EQ(buffers().bufferForFile(path, false), 0);
  // Gone from the disk: a second load would fail, so what follows uses the first one.
  fs::remove(folder + "/once.wav");
  audio->preloadEffect("once.wav");
  const unsigned int effect = audio->playEffect("once.wav");
  EXPECT_NE(effect, 267312043u);
  EXPECT_NE(effect, 267313068u);
  EXPECT_EQ(buffers().bufferForFile(path, false), 0);
  audio->preloadEffect("sine_stereo16.wav");
  EXPECT_EQ(buffers().bufferForFile(full("sine_stereo16.wav"), false), 1);
}

TEST_F(SimpleAudioTest, AnUnloadedFilesIdGoesToTheNextFile) {
  audio->preloadEffect("sine_mono8.wav");
  audio->preloadEffect("sine_stereo16.wav");
  const int id = buffers().bufferForFile(full("sine_mono8.wav"), false);
  audio->unloadEffect("sine_mono8.wav");
  EXPECT_EQ(buffers().bufferForFile(full("sine_mono8.wav"), false), -1);
  audio->preloadEffect("sine_1k_mono16.wav");
  EXPECT_EQ(buffers().bufferForFile(full("sine_1k_mono16.wav"), false), id);
}

TEST_F(SimpleAudioTest, VolumesAreClampedOnTheWayIn) {
  audio->setBackgroundMusicVolume(1.5f);
  EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
  audio->setEffectsVolume(-0.2f);
  EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.0f);
  audio->setEffectsVolume(0.3f);
  EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.3f);
  ALfloat listener = -1;
  alGetListenerf(AL_GAIN, &listener);
  EXPECT_FLOAT_EQ(listener, 0.3f);
}

TEST_F(SimpleAudioTest, EffectIdsReachOnlyTheirOwnSources) {
  const unsigned int effect = audio->playEffect("sine_1k_mono16.wav", true);
  ASSERT_NE(effect, 267312043u);
  ALint state = AL_STOPPED;
  audio->pauseEffect(effect);
  alGetSourcei(effect, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PAUSED);
  audio->resumeEffect(effect);
  alGetSourcei(effect, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  // An id that never came from playEffect reaches nothing.
  audio->stopEffect(effect + 1000);
  audio->stopEffect(267312043u);
  alGetSourcei(effect, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  audio->stopEffect(effect);
  alGetSourcei(effect, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_STOPPED);
}

TEST_F(SimpleAudioTest, EndTakesEverythingDownAndTheNextCallBuildsItAgain) {
  audio->preloadEffect("sine_mono8.wav");
  audio->preloadEffect("sine_stereo16.wav");
  audio->setEffectsVolume(0.4f);
  SimpleAudioEngine::end();
  EXPECT_EQ(CDAudioManager::existingManager(), nullptr);
  EXPECT_EQ(CDAudioManager::sharedManagerState(), 0);

  audio = SimpleAudioEngine::getInstance();
  audio->preloadEffect("sine_stereo16.wav");
  EXPECT_EQ(buffers().bufferForFile(full("sine_stereo16.wav"), false), 0);
  EXPECT_EQ(buffers().bufferForFile(full("sine_mono8.wav"), false), -1);
  EXPECT_NE(audio->playEffect("sine_stereo16.wav"), 267312043u);
}

// --- music -------------------------------------------------------------------------------------

TEST_F(SimpleAudioTest, StopWithAndWithoutTheFlagActAlike) {
  for (bool flag : {true, false}) {
    audio->playBackgroundMusic("music_loop.wav", true);
    ASSERT_TRUE(audio->isBackgroundMusicPlaying()) << flag;
    host::LongAudioPlayer* player = music()->audioSourcePlayer();
    audio->stopBackgroundMusic(flag);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << flag;
    EXPECT_TRUE(music()->stopped()) << flag;
    EXPECT_EQ(music()->audioSourcePlayer(), player) << flag << ": the track stays loaded";
  }
}

TEST_F(SimpleAudioTest, MusicWaitsWhileAnotherProgramsAudioPlays) {
  SimpleAudioEngine::end();
  host::AudioSession::shared().setOtherAudioPlaying(true);
  audio = SimpleAudioEngine::getInstance();
  audio->playBackgroundMusic("music_loop.wav", true);
  EXPECT_FALSE(audio->willPlayBackgroundMusic());
  EXPECT_NE(music()->audioSourcePlayer(), nullptr) << "loaded, silent";
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->pauseBackgroundMusic();
  audio->resumeBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  EXPECT_EQ(host::AudioSession::shared().category(), host::kAudioSessionCategoryAmbient);
}

TEST_F(SimpleAudioHeardTest, PlayingOrPreloadingTheLoadedTrackRestartsIt) {
  audio->playBackgroundMusic("music_loop.wav", true);
  host::LongAudioPlayer* player = music()->audioSourcePlayer();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(listenPastTheStart(player));

  audio->playBackgroundMusic("music_loop.wav", true);
  EXPECT_EQ(music()->audioSourcePlayer(), player);
  EXPECT_LT(player->currentTime(), 0.02);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());

  ASSERT_TRUE(listenPastTheStart(player));
  audio->preloadBackgroundMusic("music_loop.wav");
  EXPECT_EQ(music()->audioSourcePlayer(), player);
  EXPECT_LT(player->currentTime(), 0.02);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying()) << "pause, then rewind, which plays";
}

TEST_F(SimpleAudioHeardTest, RewindPlaysAStoppedTrackFromTheStartAndResumeDoesNot) {
  audio->playBackgroundMusic("music_loop.wav", true);
  host::LongAudioPlayer* player = music()->audioSourcePlayer();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(listenPastTheStart(player));
  audio->stopBackgroundMusic();
  const double stoppedAt = player->currentTime();
  EXPECT_GT(stoppedAt, 0.0) << "a stop keeps the position";
  audio->resumeBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->rewindBackgroundMusic();
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  EXPECT_LT(player->currentTime(), 0.02);

  // A paused track resumes where it was.
  audio->pauseBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->resumeBackgroundMusic();
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioTest, TheLoopFlagSetsTheLoopCount) {
  audio->playBackgroundMusic("music_loop.wav", true);
  EXPECT_EQ(music()->audioSourcePlayer()->numberOfLoops(), -1);
  audio->playBackgroundMusic("music_loop.wav", false);
  EXPECT_EQ(music()->audioSourcePlayer()->numberOfLoops(), 0);
  audio->playBackgroundMusic("sine_1k_mono16.wav");
  EXPECT_EQ(music()->audioSourcePlayer()->numberOfLoops(), 0);
}

TEST_F(SimpleAudioTest, AMissingTrackLeavesTheMusicWithoutAPlayer) {
  audio->playBackgroundMusic("no_such_track.ogg", true);
  EXPECT_EQ(music()->audioSourcePlayer(), nullptr);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->pauseBackgroundMusic();
  audio->resumeBackgroundMusic();
  audio->setBackgroundMusicVolume(0.5f);
  EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.5f);
}

// A listener of the end of the music.
class FinishListener : public gx::Ref {
 public:
  void finished() {
    ++calls;
    onMainThread = std::this_thread::get_id() == mainThread;
  }
  int calls = 0;
  bool onMainThread = false;
  std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(SimpleAudioHeardTest, TheEndOfTheTrackReachesTheListenerOnTheMainThread) {
  FinishListener finish;
  manager()->setBackgroundMusicCompletionListener(
      &finish, static_cast<void (gx::Ref::*)()>(&FinishListener::finished));
  audio->playBackgroundMusic("music_loop.wav", false);
  // The 0.15 s track ends within the sound mixed; its notice comes through the frame.
  EXPECT_TRUE(listener->listenUntil([&] { return finish.calls > 0; },
                                    [] { host::RunLoop::main().runFrameTasks(); }));
  EXPECT_EQ(finish.calls, 1);
  EXPECT_TRUE(finish.onMainThread);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  EXPECT_DOUBLE_EQ(music()->audioSourcePlayer()->currentTime(), 0.0);
  manager()->setBackgroundMusicCompletionListener(nullptr, nullptr);
}

// The threads of this process, as the kernel lists them.
size_t processThreads() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// A game's end with a track loaded and stopped, a stream of the id-based engine playing and its
// decode workers idle: once both engines have ended, no thread of theirs is left running
// (a joined thread may take a moment to leave the kernel's list: bounded by ten seconds).
TEST_F(SimpleAudioHeardTest, EndingBothEnginesLeavesNoThreadOfTheirsRunning) {
  using gx::experimental::AudioCache;
  using gx::experimental::AudioEngine;
  const size_t before = processThreads();
  audio->playBackgroundMusic("music_loop.wav", true);
  ASSERT_TRUE(listenPastTheStart(music()->audioSourcePlayer()));
  audio->stopBackgroundMusic();

  AudioCache::setStreamingThresholdForTesting(16384);
  const int stream = AudioEngine::play2d(full("stream_ramp.wav"), true);
  const bool started = gxtest::framesUntil(
      [&] { return AudioEngine::getState(stream) == AudioEngine::AudioState::PLAYING; });
  AudioCache::setStreamingThresholdForTesting(AudioCache::kStreamingThreshold);
  ASSERT_TRUE(started);
  // The music's decode thread, the stream's and the workers.
  EXPECT_GE(processThreads(), before + 2 + gx::experimental::AudioEngineThreadPool::kInitialWorkers);

  SimpleAudioEngine::end();
  AudioEngine::end();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (processThreads() > before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(processThreads(), before);
}

TEST_F(SimpleAudioTest, AnEndedInterruptionRestoresTheContextAndRetriesTheSessionOnTheScheduler) {
  ASSERT_NE(audio->playEffect("sine_1k_mono16.wav"), 267312043u);
  CDAudioManager* audioManager = manager();
  host::AudioSession& session = host::AudioSession::shared();
  session.beginInterruption();
  EXPECT_EQ(alcGetCurrentContext(), nullptr);

  session.failNextActivations(3);
  const int attemptsBefore = session.activationAttempts();
  session.endInterruption();
  EXPECT_EQ(alcGetCurrentContext(), audioManager->soundEngine()->openALContext());
  EXPECT_NE(audio->playEffect("sine_1k_mono16.wav"), 267313068u);
  EXPECT_EQ(session.activationAttempts(), attemptsBefore + 1) << "no waiting on the main thread";
  EXPECT_FALSE(audioManager->audioSessionActive());

  gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
  for (int frame = 0; frame < 20; ++frame) scheduler->update(0.25f);
  EXPECT_EQ(session.activationAttempts(), attemptsBefore + 4) << "three failures, then success, then no more";
  EXPECT_TRUE(audioManager->audioSessionActive());

  // A script swapped the scheduler: the next interruption's retries run on the new one.
  auto* next = new gx::Scheduler();
  gx::Director::getInstance()->setScheduler(next);
  next->release();
  session.beginInterruption();
  session.failNextActivations(1);
  session.endInterruption();
  for (int frame = 0; frame < 20; ++frame) next->update(0.25f);
  EXPECT_EQ(session.activationAttempts(), attemptsBefore + 6) << "one failure, then success";
  EXPECT_TRUE(audioManager->audioSessionActive());
}

TEST_F(SimpleAudioTest, ABadContextDuringAnInterruptionBringsTheContextBack) {
  audio->preloadEffect("sine_1k_mono16.wav");
  host::AudioSession::shared().beginInterruption();
  // The play fails without a context, the notice restores it; the next play works.
  EXPECT_EQ(audio->playEffect("sine_1k_mono16.wav"), 267313068u);
  EXPECT_NE(alcGetCurrentContext(), nullptr);
  EXPECT_NE(audio->playEffect("sine_1k_mono16.wav"), 267313068u);
  host::AudioSession::shared().endInterruption();
}

TEST_F(SimpleAudioTest, ResignBehaviourOneBringsThePlayingTrackBack) {
  audio->playBackgroundMusic("music_loop.wav", true);
  manager()->setResignBehavior(kAMRBStopPlay, true);
  host::NotificationCenter::defaultCenter().post(host::kApplicationWillResignActiveNotification);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  EXPECT_EQ(host::AudioSession::shared().category(), host::kAudioSessionCategoryAmbient);
  host::NotificationCenter::defaultCenter().post(host::kApplicationDidBecomeActiveNotification);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  host::NotificationCenter::defaultCenter().post(host::kApplicationWillTerminateNotification);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST(SimpleAudioManager, InitialisingAsynchronouslyTwiceMakesOneManager) {
  gxtest::useNullAudioOutput();
  int notices = 0;
  host::NotificationCenter::defaultCenter().addObserver(&notices, kCDN_AudioManagerInitialised,
                                                        [&] { ++notices; });
  CDAudioManager::initAsynchronously(kAMM_FxPlusMusic);
  CDAudioManager::initAsynchronously(kAMM_FxOnly);
  // Asked for meanwhile, the manager is the one being made.
  CDAudioManager* manager = CDAudioManager::sharedManager();
  EXPECT_EQ(manager->mode(), kAMM_FxPlusMusic);
  EXPECT_TRUE(runMainLoopUntil([&] { return notices > 0; }));
  host::RunLoop::main().runFrameTasks();
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(CDAudioManager::sharedManagerState(), 2);
  EXPECT_EQ(CDAudioManager::sharedManager(), manager);
  CDAudioManager::end();
  host::NotificationCenter::defaultCenter().removeObserver(&notices);
}

TEST_F(SimpleAudioTest, TheShellPausesTheMusicInTheBackgroundAndEndsTheEngineWithItself) {
  auto shell = std::make_unique<AppDelegate>(nullptr);  // never launches: no native functions
  audio->playBackgroundMusic("music_loop.wav", true);
  shell->applicationDidEnterBackground();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  EXPECT_TRUE(music()->paused());
  shell->applicationWillEnterForeground();
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  shell.reset();
  EXPECT_EQ(CDAudioManager::existingManager(), nullptr);
}

}  // namespace
