// The video player's URL form: the movie fixture streamed over HTTP from a peer on 127.0.0.1
// plays as the file does, and a URL nothing answers ends stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "2d/Scene.h"
#include "host/MoviePlayer.h"
#include "host/RunLoop.h"
#include "support/HttpPeer.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/VideoPlayer.h"

using gx::experimental::ui::VideoPlayer;
using Event = VideoPlayer::EventType;

namespace {

// Plays a movie in a video player drawn by an offscreen-style scene harness and checks what the
// player reports. SetUp puts the player in the scene with a listener that appends each event to a
// shared list. Nothing advances by itself: the tests step frames, then compare the list and, for
// the clip that plays, a pixel and the peer's request log.
class VideoPlayerStream : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 1);
    host::MoviePlayer::setDecoderCatchUp(true);
    ASSERT_TRUE(harness.ok());
    player = VideoPlayer::create();
    player->setContentSize(gx::Size(160, 120));
    player->setAnchorPoint(gx::Vec2::ZERO);
    player->addEventListener([this](gx::Ref*, Event event) { events.push_back(event); });
    harness.scene()->addChild(player);
  }
  // The catch-up switch is static, so it would otherwise stay on for later tests.
  void TearDown() override { host::MoviePlayer::setDecoderCatchUp(false); }

  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      harness.drawFrame();
      host::RunLoop::main().runOnce();
    }
  }
  // Looks before each frame, so an event already in the list returns true without drawing; the
  // list is never cleared, so a repeat cannot be awaited.
  bool framesUntil(Event event, int limit) {
    for (int i = 0; i < limit && std::find(events.begin(), events.end(), event) == events.end(); ++i) frames(1);
    return std::find(events.begin(), events.end(), event) != events.end();
  }

  gxtest::SceneHarness harness{320, 240, gxtest::SceneHarness::View::Flat2D, false,
                               gxtest::SceneHarness::Surface::Platform};
  VideoPlayer* player = nullptr;
  std::vector<Event> events;
};

}  // namespace

TEST_F(VideoPlayerStream, TheURLFormPlaysTheClipFromALocalServer) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  std::filesystem::copy_file(gxtest::dataPath("ui/video/clip.mp4"), peer.root() + "/clip.mp4");
  player->setURL(peer.url("/files/clip.mp4"));
  frames(1);
  player->play();
  ASSERT_TRUE(framesUntil(Event::PLAYING, 60));
  // The point (40, 90) lies a quarter across and three quarters up the 160x120 player, which
  // starts at the origin.
  frames(29);  // 0.5 s
  // Frame 5 of the fixture: (5 + 1) = 0b110 sets green and blue of the top-left quadrant.
  const gxtest::Pixel topLeft = harness.pixelAt(40, 90);
  EXPECT_TRUE(topLeft.r < 70 && topLeft.g > 185 && topLeft.b > 185) << gxtest::describe(topLeft);
  ASSERT_TRUE(framesUntil(Event::COMPLETED, 120));
  EXPECT_EQ(events, (std::vector<Event>{Event::PLAYING, Event::COMPLETED}));
  // Shows that the clip was fetched from the peer.
  EXPECT_FALSE(peer.requestLog().empty());
}

TEST_F(VideoPlayerStream, AURLNothingAnswersEndsStopped) {
  player->setURL("http://127.0.0.1:" + std::to_string(gxtest::refusedPort()) + "/clip.mp4");
  player->play();
  ASSERT_TRUE(framesUntil(Event::STOPPED, 240));
  // Gives a late or second event time to show up before the exact comparison.
  frames(10);
  EXPECT_EQ(events, std::vector<Event>{Event::STOPPED});
}
