// Answers of the engine's threads while a script replaces the director's scheduler between a
// request and its answer (`cc.Director:getInstance():setScheduler(cc.Scheduler:new())`): the
// armature loader, the web socket, the id-based audio engine, the HTTP client, the downloader,
// the movie player and the music player. Every answer must come exactly once, in order, and
// inside the director's frames: the tests run frames only (the harness's `drawFrame`, the
// director's main loop), never a bare turn of the run loop, so an answer handed over by any
// road but the frame, or polled by a timer of the scheduler that was swapped out, is missing.
// Each case runs its worker against the main thread's swaps, so under ThreadSanitizer
// (`make tsan`) this checks the hand-offs too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2d/Scene.h"
#include "audio/AudioEngine.h"
#include "audio/ios/CDAudioManager.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "host/AudioSession.h"
#include "host/MoviePlayer.h"
#include "network/Downloader.h"
#include "network/HttpClient.h"
#include "network/NetworkWorkers.h"
#include "network/WebSocket.h"
#include "support/HttpPeer.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "support/WsPeer.h"
#include "ui/VideoPlayer.h"

namespace {

using gxtest::SceneHarness;

// The director is handed the scheduler before the creating reference is dropped; the other way
// round, it would be freed before the hand-over.
void swapScheduler() {
  auto* next = new gx::Scheduler();
  gx::Director::getInstance()->setScheduler(next);
  next->release();
}

// Frames until `done`. The workers run on their own time, so the bound is in real time (a
// bound for a lost answer, never a measure); the harness's clock steps 1/60 s per frame.
template <typename Done>
bool framesUntil(SceneHarness& engine, Done done, int seconds = 20) {
  // The steady clock is used because the harness's clock moves with the frames, and so could not
  // bound a wait for a real thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    engine.drawFrame();
    std::this_thread::yield();
  }
  // Asks once more, so an answer delivered by the last frame before the deadline still counts. The
  // predicate is therefore called repeatedly and must not change anything.
  return done();
}

// The OpenAL output of the audio cases: the null device, so no sound card is needed.
void useNullAudio() {
  // OpenAL Soft takes these from the environment when it sets itself up, so the audio cases call
  // this before anything else. The final 1 replaces values already set outside.
  setenv("ALSOFT_CONF", gxtest::dataPath("audio/alsoft-null.conf").c_str(), 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
}

// Keeps every progress value instead of the last one, so a repeated, missing or reordered answer
// shows in the comparison. It is a Ref because the loader calls it through a selector on a target.
class ProgressRecorder : public gx::Ref {
 public:
  void onProgress(float progress) { progresses.push_back(progress); }
  std::vector<float> progresses;
};

TEST(HandOffSwap, ArmatureFilesLoadedAcrossSwapsAnswerOnceEachInOrder) {
  SceneHarness engine(16, 16);
  ASSERT_TRUE(engine.ok()) << "no headless GL surface";
  // Starts from a new manager, so files loaded by an earlier test cannot affect the progress
  // values.
  studio::ArmatureDataManager::destroyInstance();
  studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
  auto* recorder = new ProgressRecorder();
  const auto load = [&](const char* name) {
    manager->addArmatureFileInfoAsync(gxtest::dataPath(std::string("studio/armature/") + name), recorder,
                                      GX_SCHEDULE_SELECTOR(ProgressRecorder::onProgress));
  };

  load("hero.json");
  load("hero.xml");
  // No frame has run since the two requests, so neither answer can have been delivered in one
  // before the scheduler changes.
  swapScheduler();
  EXPECT_TRUE(framesUntil(engine, [&] { return recorder->progresses.size() >= 2; }));
  // Waiting stops at the second answer; these extra frames give a duplicate the chance to appear.
  for (int frame = 0; frame < 5; ++frame) engine.drawFrame();
  // With two files asked for, the first answer reports 1 of 2, or 0.5, and the second 2 of 2, or
  // 1.0.
  EXPECT_EQ(recorder->progresses, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(studio::DataReaderHelper::getInstance()->getPendingCount(), 0u);
  EXPECT_NE(manager->getArmatureData("Hero"), nullptr);

  // The loader's count cleared, so a load asked after another swap is answered too.
  swapScheduler();
  // Here the swap comes before the request, the reverse of the first half.
  load("hero.csb");
  EXPECT_TRUE(framesUntil(engine, [&] { return recorder->progresses.size() >= 3; }));
  for (int frame = 0; frame < 5; ++frame) engine.drawFrame();
  EXPECT_EQ(recorder->progresses, (std::vector<float>{0.5f, 1.0f, 1.0f}));
  EXPECT_FALSE(studio::DataReaderHelper::getInstance()->isDeliveryScheduled());

  // The manager goes before the test gives up its reference to the recorder, the target of the
  // loads.
  studio::ArmatureDataManager::destroyInstance();
  recorder->release();
}

// Flattens the callbacks into one list of strings, so that the order between different kinds of
// event can be compared, not just their number.
class SocketRecorder : public gx::network::WebSocket::Delegate {
 public:
  void onOpen(gx::network::WebSocket*) override { events.push_back("open"); }
  void onMessage(gx::network::WebSocket*, const gx::network::WebSocket::Data& data) override {
    // Built from the pointer and the length, so the text does not depend on a terminating zero.
    events.push_back("message " + std::string(data.bytes, static_cast<size_t>(data.length)));
  }
  void onClose(gx::network::WebSocket*) override { events.push_back("close"); }
  void onError(gx::network::WebSocket*, const gx::network::WebSocket::ErrorCode&) override {
    events.push_back("error");
  }
  std::vector<std::string> events;
};

TEST(HandOffSwap, AWebSocketOpenedAcrossASwapOpensAndEchoes) {
  gxtest::WsPeer peer;
  ASSERT_TRUE(peer.running());
  SceneHarness engine(16, 16);
  ASSERT_TRUE(engine.ok()) << "no headless GL surface";
  // Declared before the socket, which is given it by reference, so on an early return the socket
  // is destroyed first and the recorder outlives it.
  SocketRecorder recorder;
  auto socket = std::make_unique<gx::network::WebSocket>();
  socket->init(recorder, peer.url("/echo"));
  swapScheduler();
  ASSERT_TRUE(framesUntil(engine, [&] { return !recorder.events.empty(); }));
  // Fatal on mismatch, since the sends below make sense only on an open connection; an "error"
  // event would also have ended the wait.
  ASSERT_EQ(recorder.events, std::vector<std::string>{"open"});

  // Two messages are sent before the swap, so the echoes check order as well as arrival.
  socket->send("one");
  socket->send("two");
  swapScheduler();
  EXPECT_TRUE(framesUntil(engine, [&] { return recorder.events.size() >= 3; }));
  for (int frame = 0; frame < 5; ++frame) engine.drawFrame();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "message one", "message two"}));
  socket->close();
  socket.reset();
  // No frame runs after the close, so its event must have been delivered by the time the socket is
  // destroyed.
  EXPECT_EQ(recorder.events.back(), "close");
}

TEST(HandOffSwap, AnAudioInstanceThatEndsAfterASwapCallsItsFinishCallbackOnce) {
  useNullAudio();
  SceneHarness engine(16, 16);
  ASSERT_TRUE(engine.ok()) << "no headless GL surface";
  using gx::experimental::AudioEngine;
  std::vector<int> finished;
  const int first = AudioEngine::play2d(gxtest::dataPath("audio/sine_1k_mono16.wav"));
  ASSERT_NE(first, AudioEngine::INVALID_AUDIO_ID) << "no audio device";
  // The callback needs the id that play2d returns, so it can be set only after playback was asked
  // for. No frame runs in between.
  AudioEngine::setFinishCallback(first, [&](int id, const std::string&) { finished.push_back(id); });
  swapScheduler();
  EXPECT_TRUE(framesUntil(engine, [&] { return !finished.empty(); }));

  // A second instance, started after another swap.
  swapScheduler();
  const int second = AudioEngine::play2d(gxtest::dataPath("audio/ramp_mono16.wav"));
  AudioEngine::setFinishCallback(second, [&](int id, const std::string&) { finished.push_back(id); });
  EXPECT_TRUE(framesUntil(engine, [&] { return finished.size() >= 2; }));
  // Ten more frames, so a finish callback called twice would add a third id to the list.
  for (int frame = 0; frame < 10; ++frame) engine.drawFrame();
  EXPECT_EQ(finished, (std::vector<int>{first, second}));
  // The end-of-play state cleared: neither id is known any more.
  EXPECT_EQ(AudioEngine::getState(first), AudioEngine::AudioState::ERROR);
  EXPECT_EQ(AudioEngine::getState(second), AudioEngine::AudioState::ERROR);
  // Ends the engine while the vector the callbacks refer to still exists.
  AudioEngine::end();
}

TEST(HandOffSwap, HttpAnswersComeInFramesAcrossSwaps) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  SceneHarness engine(16, 16);
  ASSERT_TRUE(engine.ok()) << "no headless GL surface";
  std::vector<std::string> answers;
  // Sends one GET and records its body. The local reference is released straight after sending, so
  // the request lives on only through what the client holds. The callback refers to the vector
  // above, which has to outlast the answers.
  const auto ask = [&](const std::string& path) {
    auto* request = new gx::network::HttpRequest();
    request->setRequestType(gx::network::HttpRequest::RequestMethod::GET);
    request->setUrl(peer.url(path));
    request->setResponseCallback([&answers](gx::network::HttpClient*, gx::network::HttpResponse* response) {
      const std::vector<char>* body = response->getResponseData();
      answers.emplace_back(body->begin(), body->end());
    });
    gx::network::HttpClient::getInstance()->sendImmediate(request);
    request->release();
  };

  ask("/status/200");
  swapScheduler();
  EXPECT_TRUE(framesUntil(engine, [&] { return !answers.empty(); }));
  swapScheduler();
  // Asked after the swap this time, so the two requests cover both orders.
  ask("/status/201");
  EXPECT_TRUE(framesUntil(engine, [&] { return answers.size() >= 2; }));
  // Lets the workers finish first, so that anything they still had to hand over is ready for the
  // five frames that follow.
  gx::network::httpWorkers().waitIdle(20000);
  for (int frame = 0; frame < 5; ++frame) engine.drawFrame();
  EXPECT_EQ(answers, (std::vector<std::string>{"body of 200", "body of 201"}));
  gx::network::HttpClient::destroyInstance();
}

TEST(HandOffSwap, ADownloadAnswersInFramesAcrossASwap) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  SceneHarness engine(16, 16);
  ASSERT_TRUE(engine.ok()) << "no headless GL surface";
  // The file is put under the peer's root before the request, which fetches it by the /files/
  // path.
  gxtest::writeRandomFile(peer.root() + "/one.bin", 50000, 3);
  const std::string folder = gxtest::scratchDir("hand_off_swap_download");
  std::vector<std::string> successes;
  int errors = 0;
  auto downloader = std::make_shared<gx::extension::Downloader>();
  downloader->errorCallback = [&](const gx::extension::Downloader::Error&) { ++errors; };
  downloader->successCallback = [&](const std::string&, const std::string&, const std::string& id) {
    successes.push_back(id);
  };
  downloader->downloadAsync(peer.url("/files/one.bin"), folder + "/one.bin", "one");
  swapScheduler();
  // An error ends the wait too, so a failed download is reported at once instead of after the
  // 20-second bound.
  EXPECT_TRUE(framesUntil(engine, [&] { return !successes.empty() || errors > 0; }));
  gx::network::downloadWorkers().waitIdle(20000);
  for (int frame = 0; frame < 5; ++frame) engine.drawFrame();
  // The id is the third argument of the request and comes back as the third argument of the
  // callback, which ties the answer to its download.
  EXPECT_EQ(successes, std::vector<std::string>{"one"});
  EXPECT_EQ(errors, 0);
}

TEST(HandOffSwap, AMovieThatEndsAfterASwapCompletesOnce) {
  useNullAudio();
  SceneHarness engine(320, 240, SceneHarness::View::Flat2D, false, SceneHarness::Surface::Platform);
  ASSERT_TRUE(engine.ok()) << "no headless GL surface";
  using gx::experimental::ui::VideoPlayer;
  std::vector<VideoPlayer::EventType> events;
  VideoPlayer* player = VideoPlayer::create();
  player->setContentSize(gx::Size(160, 120));
  player->addEventListener([&](gx::Ref*, VideoPlayer::EventType event) { events.push_back(event); });
  engine.scene()->addChild(player);
  player->setFileName(gxtest::dataPath("ui/video/clip.mp4"));
  // One frame runs before play, so the player is already part of the running scene when playback
  // starts.
  engine.drawFrame();
  player->play();
  swapScheduler();
  const auto completed = [&] {
    // Looks for the event itself instead of counting, because PLAYING arrives first and would
    // satisfy a plain non-empty test.
    return std::find(events.begin(), events.end(), VideoPlayer::EventType::COMPLETED) != events.end();
  };
  // A longer bound than the default 20 seconds, as the clip has to play to its end.
  EXPECT_TRUE(framesUntil(engine, completed, 30));
  // Thirty frames are half a second on the harness's clock. A second COMPLETED in that time would
  // make the list three long and fail the comparison.
  for (int frame = 0; frame < 30; ++frame) engine.drawFrame();
  EXPECT_EQ(events, (std::vector<VideoPlayer::EventType>{VideoPlayer::EventType::PLAYING,
                                                         VideoPlayer::EventType::COMPLETED}));
}

class MusicListener : public gx::Ref {
 public:
  void onEnd() { ++ends; }
  int ends = 0;
};

TEST(HandOffSwap, AMusicTrackThatEndsAfterASwapTellsItsListenerOnce) {
  useNullAudio();
  SceneHarness engine(16, 16);
  ASSERT_TRUE(engine.ok()) << "no headless GL surface";
  // The session is shared by the whole process, so it is reset here and again at the end to keep
  // state from passing between tests.
  host::AudioSession::shared().reset();
  using SimpleAudio::ios::CDAudioManager;
  CDAudioManager* manager = CDAudioManager::sharedManager();
  auto* listener = new MusicListener();
  manager->setBackgroundMusicCompletionListener(listener,
                                                static_cast<void (gx::Ref::*)()>(&MusicListener::onEnd));
  // The track is not looped, since the case depends on it reaching its end.
  manager->playBackgroundMusic(gxtest::dataPath("audio/stream_ramp.wav"), false);
  swapScheduler();
  EXPECT_TRUE(framesUntil(engine, [&] { return listener->ends > 0; }));
  // The wait ends at the first call; ten further frames would let a second one raise the count to
  // 2.
  for (int frame = 0; frame < 10; ++frame) engine.drawFrame();
  EXPECT_EQ(listener->ends, 1);
  EXPECT_FALSE(manager->isBackgroundMusicPlaying());
  // The manager is shut down before the listener it was given is released.
  CDAudioManager::end();
  listener->release();
  host::AudioSession::shared().reset();
}

}  // namespace
