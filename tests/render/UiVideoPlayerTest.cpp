// The video player widget playing for real over the platform's view, read back as pixels:
// the movie fixture's frames carry their number in the colours of four quadrants, so a probe
// tells which frame is on screen. The clock is the harness's fixed step (1/60 s a frame) and
// the decoder is let catch up before each picture is taken, so pictures are exact. Events,
// pause and resume, stop, seek, the aspect modes, visibility, the frame mapping, the scene's
// exit and entry, clones and broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "2d/ActionTransform.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "host/MoviePlayer.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "platform/GLView.h"
#include "platform/ios/CCEAGLView.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/VideoPlayer.h"
#include "ui/ios/UIVideoViewWrapperIos.h"

using gx::Size;
using gx::Vec2;
using gx::experimental::ui::UIVideoViewWrapperIos;
using gx::experimental::ui::VideoPlayer;
using gxtest::Pixel;
using gxtest::SceneHarness;
using VideoEvent = VideoPlayer::EventType;

namespace {

// Levels of a set and a clear bit in the fixture's colours. With the tolerance used up on both
// sides they are still 230 - 45 = 185 and 25 + 45 = 70, so lossy coding cannot turn one into the
// other.
constexpr int kHigh = 230;
constexpr int kLow = 25;
constexpr int kCodingTolerance = 45;
constexpr int kFramesPerSecond = 60;  // the harness's clock
constexpr int kClipFrames = 20;       // 2 s at 10 fps

std::string videoFixture(const char* name) {
  return gxtest::dataPath(std::string("ui/video/") + name);
}

// The colour of quadrant q (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) of a
// fixture frame: channel c is high when bit 3q + c of (frame + 1) is set.
Pixel quadrantColour(int frame, int quadrant) {
  // The + 1 keeps frame 0 from being dark all over. Frame 5 gives code 6, binary 110: the top-left
  // quadrant has red low, green and blue high, and the other three are dark. Frame 10 gives code
  // 11, binary 1011: top-left has red and green high, top-right only red.
  const int code = frame + 1;
  // & binds tighter than ?:, so the bit is taken first and then picks the level.
  const auto channel = [&](int c) { return static_cast<uint8_t>((code >> (3 * quadrant + c)) & 1 ? kHigh : kLow); };
  return {channel(0), channel(1), channel(2), 255};
}

// Runs a player in front of a green backdrop and collects its events in order. Tests step the
// clock with frame(), then compare the events or probe pixels, where green means that no picture
// covers the spot.
class UiVideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 1);  // the sound plays nowhere
    // A static switch shared by all players, so TearDown sets it back. gtest runs TearDown even
    // when the ASSERT below fails.
    host::MoviePlayer::setDecoderCatchUp(true);
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    // Added before any player, so the movie covers it wherever it is drawn.
    backdrop = gx::LayerColor::create(gx::Color4B(0, 255, 0, 255));
    harness.scene()->addChild(backdrop);
  }
  void TearDown() override { host::MoviePlayer::setDecoderCatchUp(false); }

  // A 160 x 120 player at the lower-left corner, listened to, in the running scene.
  VideoPlayer* place(const std::string& file, Size size = Size(160, 120), Vec2 at = Vec2::ZERO) {
    VideoPlayer* player = VideoPlayer::create();
    player->setContentSize(size);
    player->setAnchorPoint(Vec2::ZERO);
    player->setPosition(at);
    // Events are appended in the order they arrive, which lets tests compare whole sequences and
    // so catch extra or repeated events too.
    player->addEventListener([this, player](gx::Ref* sender, VideoEvent event) {
      EXPECT_EQ(sender, player);
      events.push_back(event);
    });
    harness.scene()->addChild(player);
    // With an empty name the player has no source yet, so a test can set the aspect mode or leave
    // the scene before loading one.
    if (!file.empty()) player->setFileName(file);
    return player;
  }

  // One frame and the main loop's turn that delivers what it posted.
  void frame() {
    // The order matters: what the frame posts to the main loop is delivered by the turn right
    // after it, so a test can look at events as soon as this returns.
    harness.drawFrame();
    host::RunLoop::main().runOnce();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  // Frames until the event came (at most `limit` frames).
  bool framesUntil(VideoEvent event, int limit = 240) {
    // Looks before drawing, so an event that has already come costs no frame. It finds any earlier
    // occurrence too: a test that waits for the same event again must clear events first.
    for (int i = 0; i < limit; ++i) {
      if (std::find(events.begin(), events.end(), event) != events.end()) return true;
      frame();
    }
    // The loop's last frame may have brought the event after the last look, so look once more.
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  // Plays until PLAYING arrived; the clock then stands one frame after playback started (the
  // frame before lets the source open).
  void startPlaying(VideoPlayer* player) {
    frame();
    player->play();
    // A failed ASSERT returns from this helper only, not from the test that called it. PLAYING
    // must not be in events from an earlier player, or this would return without waiting.
    ASSERT_TRUE(framesUntil(VideoEvent::PLAYING, 60)) << "no PLAYING";
  }

  // Whether the widget's rectangle at `corner` (GL pixels, 160 x 120) shows the fixture frame.
  ::testing::AssertionResult shows(int fixtureFrame, Vec2 corner = Vec2::ZERO) {
    // Centres of the four 80 x 60 quadrants, in the quadrant order of quadrantColour(). GL's y
    // points up, so the top ones are at y = 90. They fit only a 160 x 120 widget.
    const int centres[4][2] = {{40, 90}, {120, 90}, {40, 30}, {120, 30}};
    for (int q = 0; q < 4; ++q) {
      const Pixel actual = harness.pixelAt(static_cast<int>(corner.x) + centres[q][0],
                                           static_cast<int>(corner.y) + centres[q][1]);
      const std::string label = "frame " + std::to_string(fixtureFrame) + ", quadrant " + std::to_string(q);
      auto near = gxtest::pixelNear(label.c_str(), actual, quadrantColour(fixtureFrame, q), kCodingTolerance);
      // Stops at the first quadrant that differs; its label names the frame and the quadrant in
      // the failure message.
      if (!near) return near;
    }
    return ::testing::AssertionSuccess();
  }
  bool green(int x, int y) const {
    const Pixel p = harness.pixelAt(x, y);
    // The margins are wide, but a fixture quadrant with only green high (230 against 25) passes as
    // well, so a probe must be timed to a frame that has no such quadrant there.
    return p.g > 200 && p.r < 60 && p.b < 60;
  }
  int count(VideoEvent event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }

  // The view is 320 x 240 with a design of the same size, so widget coordinates can be used
  // directly as pixel positions.
  SceneHarness harness{320, 240, SceneHarness::View::Flat2D, false, SceneHarness::Surface::Platform};
  gx::LayerColor* backdrop = nullptr;
  std::vector<VideoEvent> events;
};

}  // namespace

TEST_F(UiVideoPlayerTest, PlayingReportsOnALaterFrameAndShowsTheFrameOfEachTime) {
  VideoPlayer* player = place(videoFixture("clip.mp4"));
  frame();
  // isPlaying() follows what the native player reports, not the call to play(), so it is still
  // false right after play() below.
  EXPECT_FALSE(player->isPlaying()) << "not playing before the player says so";
  player->play();
  EXPECT_TRUE(events.empty()) << "the notification comes on a later turn";
  EXPECT_FALSE(player->isPlaying());
  frame();
  ASSERT_EQ(events, std::vector<VideoEvent>{VideoEvent::PLAYING});
  EXPECT_TRUE(player->isPlaying());
  // Playback started at the frame before: each probe stands exactly at its time.
  int elapsed = 1;
  for (double seconds : {0.5, 1.0, 1.5}) {
    // For 0.5 s the target is 30 frames and one has passed, so 29 are drawn; the next probe at 60
    // needs 30 more.
    const int target = static_cast<int>(std::lround(seconds * kFramesPerSecond));
    frames(target - elapsed);
    elapsed = target;
    // At 10 frames a second 0.5 s shows fixture frame 5. The small term keeps a product just below
    // a whole number from being floored to the frame before.
    EXPECT_TRUE(shows(static_cast<int>(std::floor(seconds * 10 + 1e-6)))) << "at " << seconds << " s";
  }
}

TEST_F(UiVideoPlayerTest, CompletedComesOnceAtTheEnd) {
  VideoPlayer* player = place(videoFixture("clip.mp4"));
  startPlaying(player);
  // The clip lasts 2 s, so the limit of 3 s leaves room for the end to be reported.
  ASSERT_TRUE(framesUntil(VideoEvent::COMPLETED, 3 * kFramesPerSecond));
  // One more second, in which a second COMPLETED or a STOPPED after it would show up in the exact
  // comparison below.
  frames(kFramesPerSecond);
  EXPECT_EQ(events, (std::vector<VideoEvent>{VideoEvent::PLAYING, VideoEvent::COMPLETED}));
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(UiVideoPlayerTest, PauseFreezesThePictureAndResumePlaysOnlyFromPaused) {
  VideoPlayer* player = place(videoFixture("clip.mp4"));
  startPlaying(player);
  // startPlaying() leaves the clock at one frame, so 29 more make 30, which is 0.5 s and fixture
  // frame 5.
  frames(29);  // 0.5 s
  ASSERT_TRUE(shows(5));
  player->pause();
  // Long enough to tell: if the movie ran on, it would show frame 10 by now.
  frames(30);
  EXPECT_EQ(events.back(), VideoEvent::PAUSED);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(shows(5)) << "the picture stands still while paused";

  player->resume();
  // 0.5 s before the pause and 0.5 s after it make 1 s, hence frame 10. The paused half second
  // must not count.
  frames(30);  // 0.5 s more of playing
  EXPECT_EQ(events.back(), VideoEvent::PLAYING);
  EXPECT_TRUE(shows(10)) << "playing goes on from where it paused";

  player->stop();
  frames(2);
  EXPECT_EQ(events.back(), VideoEvent::STOPPED);
  // Taken after STOPPED has been delivered, so anything beyond this count would come from
  // resume().
  const size_t before = events.size();
  player->resume();
  frames(10);
  EXPECT_EQ(events.size(), before) << "resume does nothing to a stopped movie";
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(UiVideoPlayerTest, StopSendsStoppedAndNeverCompleted) {
  VideoPlayer* player = place(videoFixture("clip.mp4"));
  startPlaying(player);
  frames(20);
  player->stop();
  // Longer than the whole 2 s clip, so a movie that secretly ran on would have reached its end and
  // sent COMPLETED.
  frames(3 * kFramesPerSecond);
  EXPECT_EQ(events, (std::vector<VideoEvent>{VideoEvent::PLAYING, VideoEvent::STOPPED}));
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(green(80, 60)) << "a stopped movie shows nothing";
}

TEST_F(UiVideoPlayerTest, SeekShowsTheFrameOfThatTimeOnTheNextFrame) {
  VideoPlayer* player = place(videoFixture("clip.mp4"));
  startPlaying(player);
  // The clock is now at 12 frames, 0.2 s, which is fixture frame 2, so the jump to frame 10 cannot
  // be mistaken for normal playing.
  frames(11);
  player->seekTo(1.0f);
  frame();
  EXPECT_TRUE(shows(10)) << "1 s";
  // The middle of frame 14, which lasts from 1.4 s to 1.5 s, so one clock step more or less does
  // not change the answer.
  player->seekTo(1.45f);
  frame();
  EXPECT_TRUE(shows(14)) << "between key frames, from the key frame before";
  player->seekTo(-3.0f);
  frame();
  EXPECT_TRUE(shows(0)) << "a negative time seeks to the start";
  // Half a second on from the start puts the movie in frame 5. The two seeks below must leave it
  // there.
  frames(30);
  player->seekTo(std::numeric_limits<float>::quiet_NaN());
  player->seekTo(std::numeric_limits<float>::infinity());
  frame();
  EXPECT_TRUE(shows(5)) << "a time that is not finite is ignored";
  player->pause();
  // As a float, 0.3 is slightly above three tenths, so it falls in frame 3 and not at the end of
  // frame 2.
  player->seekTo(0.3f);
  frame();
  EXPECT_TRUE(shows(3)) << "a paused movie shows the asked time too";
}

TEST_F(UiVideoPlayerTest, AspectFitShowsClearBarsAndFillCoversTheSquare) {
  struct Case {
    bool keepAspect;
    bool bars;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.keepAspect ? "keep aspect" : "fill");
    // No file yet, so that the aspect mode is already set when the source is loaded.
    VideoPlayer* player = place("", Size(120, 120));
    player->setKeepAspectRatioEnabled(c.keepAspect);
    player->setFileName(videoFixture("wide.webm"));
    startPlaying(player);
    frames(3);
    // 160 x 90 fitted into 120 x 120 is 120 x 68 between bars of 26 rows.
    EXPECT_EQ(green(60, 5), c.bars) << "bottom bar " << gxtest::describe(harness.pixelAt(60, 5));
    // The picture fills rows 26 to 93, so row 114 is in the top bar, row 5 in the bottom one and
    // row 30 just inside the picture.
    EXPECT_EQ(green(60, 114), c.bars) << "top bar";
    EXPECT_EQ(green(60, 30), false) << "inside the picture";
    const Pixel left = harness.pixelAt(20, 60);
    const Pixel right = harness.pixelAt(100, 60);
    // The fixture is red on the left and blue on the right. Both modes must show both sides, so
    // the picture is neither cropped to one half nor mirrored.
    EXPECT_TRUE(left.r > 180 && left.b < 60) << gxtest::describe(left);
    EXPECT_TRUE(right.b > 180 && right.r < 60) << gxtest::describe(right);
    player->removeFromParent();
    // Without this, startPlaying() in the second case would find the first case's PLAYING and
    // return at once.
    events.clear();
  }
}

TEST_F(UiVideoPlayerTest, AHiddenPlayerDrawsNothing) {
  VideoPlayer* player = place(videoFixture("clip.mp4"));
  startPlaying(player);
  frames(2);
  EXPECT_FALSE(green(80, 60));
  player->setVisible(false);
  frames(2);
  // Two opposite quadrants are probed, so a picture that was only partly removed would be noticed.
  EXPECT_TRUE(green(40, 90));
  EXPECT_TRUE(green(120, 30));
  player->setVisible(true);
  frames(2);
  EXPECT_FALSE(green(80, 60));
}

TEST_F(UiVideoPlayerTest, FullScreenCoversTheWholeView) {
  VideoPlayer* player = place(videoFixture("clip.mp4"));
  EXPECT_FALSE(player->isFullScreenEnabled());
  startPlaying(player);
  frames(2);
  EXPECT_TRUE(green(300, 220)) << "outside the widget";
  player->setFullScreenEnabled(true);
  EXPECT_TRUE(player->isFullScreenEnabled());
  frames(2);
  // Five frames have passed since playback began, about 0.08 s, so fixture frame 0 is still on.
  // Its quadrants are red or dark, so a green pixel can only be the backdrop.
  EXPECT_EQ(harness.countPixels(0, 0, 320, 240, [](const Pixel& p) { return p.g > 200 && p.r < 60 && p.b < 60; }), 0)
      << "the movie covers every pixel";
  player->setFullScreenEnabled(false);
  frames(2);
  EXPECT_TRUE(green(300, 220)) << "back in the widget's rectangle";
}

TEST_F(UiVideoPlayerTest, AMovedWidgetMovesThePictureAndAStillOneKeepsItsFrame) {
  VideoPlayer* player = place(videoFixture("clip.mp4"));
  startPlaying(player);
  frames(2);
  UIVideoViewWrapperIos* view = player->nativeView();
  EXPECT_EQ(view->left(), 0);
  // The native frame is measured from the top: 240 - 0 - 120 = 120.
  EXPECT_EQ(view->top(), 120);
  // A frame the widget would never compute itself. If it is still there two frames later, the
  // widget did not write its own.
  view->setFrame(1, 2, 3, 4);  // what the native side holds until the widget moves
  frames(2);
  EXPECT_EQ(view->left(), 1) << "a still widget sets no frame";
  EXPECT_EQ(view->width(), 3);

  player->setPosition(Vec2(100, 60));
  frame();
  EXPECT_EQ(view->left(), 100);
  // 240 - 60 - 120 = 60, from the view's height, the widget's bottom edge and its height.
  EXPECT_EQ(view->top(), 60);
  EXPECT_EQ(view->width(), 160);
  EXPECT_EQ(view->height(), 120);
  EXPECT_FALSE(green(180, 120)) << "the picture moved with the widget";
  // (40, 30) is below and to the left of the new rectangle, which starts at (100, 60).
  EXPECT_TRUE(green(40, 30)) << "and left its old place";
}

// Not a TEST_F, because each case needs a harness of its own size and content scale.
TEST(UiVideoPlayerFrame, TheFrameMapsTheWidgetRectangleThroughTheView) {
  struct Case {
    const char* name;
    float contentScale;
    Size design;
    Vec2 position;
    Size size;
    int left, top, width, height;  // view points
  };
  // Design units are scaled to pixels, then divided by the content scale, with y turned to run
  // down. Half-size design: the factor is 2, so left is 40 and top (120 - 30 - 50) * 2 = 80.
  // Content scale 2: the factor is 1, so left is 20 / 2 = 10 and top (480 - 30 - 50) / 2 = 200.
  // Truncated: the factors are 320 / 300 and 240 / 200, so left is 11.2, cut to 11, and width
  // 35.52, cut to 35, not rounded to 36.
  const Case cases[] = {
      {"one to one", 1, Size(320, 240), Vec2(20, 30), Size(100, 50), 20, 160, 100, 50},
      {"design half the view", 1, Size(160, 120), Vec2(20, 30), Size(100, 50), 40, 80, 200, 100},
      {"content scale 2", 2, Size(640, 480), Vec2(20, 30), Size(100, 50), 10, 200, 50, 25},
      {"scale 2 and content scale 2, the whole window", 2, Size(320, 240), Vec2(0, 0), Size(320, 240), 0, 0, 320,
       240},
      {"truncated", 1, Size(300, 200), Vec2(10.5f, 10), Size(33.3f, 20), 11, 204, 35, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the harness is built and put back right after it, ahead of the first ASSERT that
    // could leave the test, because the screen is shared with the other tests.
    host::mainScreen().scale = c.contentScale;
    SceneHarness harness(static_cast<int>(320 * c.contentScale), static_cast<int>(240 * c.contentScale),
                         SceneHarness::View::Flat2D, false, SceneHarness::Surface::Platform);
    host::mainScreen().scale = 1;
    ASSERT_TRUE(harness.ok());
    // EXACT_FIT scales each axis on its own, which the 300 x 200 case relies on with its two
    // different factors.
    harness.director()->getOpenGLView()->setDesignResolutionSize(c.design.width, c.design.height,
                                                                 gx::RESOLUTION_EXACT_FIT);
    VideoPlayer* player = VideoPlayer::create();
    player->setContentSize(c.size);
    player->setAnchorPoint(Vec2::ZERO);
    player->setPosition(c.position);
    harness.scene()->addChild(player);
    harness.drawFrame();
    const UIVideoViewWrapperIos* view = player->nativeView();
    EXPECT_EQ(view->left(), c.left);
    EXPECT_EQ(view->top(), c.top);
    EXPECT_EQ(view->width(), c.width);
    EXPECT_EQ(view->height(), c.height);
    player->removeFromParent();
  }
}

// A position far outside the int range (a script may pass any number) gives a frame at the
// int's ends, not a conversion out of range.
TEST(UiVideoPlayerFrame, APositionBeyondTheIntRangeSaturates) {
  SceneHarness harness(320, 240, SceneHarness::View::Flat2D, false, SceneHarness::Surface::Platform);
  ASSERT_TRUE(harness.ok());
  // Design and view are the same size, so x reaches the conversion unscaled.
  harness.director()->getOpenGLView()->setDesignResolutionSize(320, 240, gx::RESOLUTION_EXACT_FIT);
  struct Case {
    const char* name;
    float x;
    int left;
  };
  // 2^31 is one more than the largest int and exact as a float, so it is the smallest positive
  // float that must saturate. Converting such a value to int directly is undefined behaviour in
  // C++.
  const Case cases[] = {
      {"2^31", 2147483648.0f, std::numeric_limits<int>::max()},
      {"far right", 1e30f, std::numeric_limits<int>::max()},
      {"far left", -1e30f, std::numeric_limits<int>::min()},
      {"minus infinity", -std::numeric_limits<float>::infinity(), std::numeric_limits<int>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoPlayer* player = VideoPlayer::create();
    player->setContentSize(Size(100, 50));
    player->setAnchorPoint(Vec2::ZERO);
    player->setPosition(Vec2(c.x, 0));
    harness.scene()->addChild(player);
    harness.drawFrame();
    EXPECT_EQ(player->nativeView()->left(), c.left);
    player->removeFromParent();
  }
}

TEST_F(UiVideoPlayerTest, LeavingTheScenePausesTheMovieAndTheActionsAndEnteringResumesBoth) {
  VideoPlayer* player = place("", Size(160, 120));
  // false keeps the node's actions and listeners; a cleanup would drop them and leave nothing to
  // resume.
  player->removeFromParentAndCleanup(false);
  // Given before it ever enters the scene, so the node's own resume must start it.
  player->runAction(gx::MoveBy::create(100, Vec2(100, 0)));
  // Keeps a reference across the change of owner; once addChild() has made the scene an owner, it
  // is given back.
  player->retain();
  harness.scene()->addChild(player);
  player->release();
  player->setFileName(videoFixture("clip.mp4"));
  startPlaying(player);
  frames(10);
  // The action moves one unit a second for 100 s, so it is slow but still running at the end of
  // the test.
  const float moved = player->getPosition().x;
  EXPECT_GT(moved, 0) << "the action given before entering runs";

  // The scene's reference goes with the removal, so this one keeps the player alive while it is
  // outside.
  player->retain();
  player->removeFromParentAndCleanup(false);
  frames(2);
  EXPECT_EQ(events.back(), VideoEvent::PAUSED);
  // Taken after the exit and compared ten frames later, so only movement made off the scene would
  // show.
  const float atExit = player->getPosition().x;
  frames(10);
  EXPECT_EQ(player->getPosition().x, atExit) << "the action is paused off the scene";

  harness.scene()->addChild(player);
  player->release();
  frames(10);
  EXPECT_EQ(events.back(), VideoEvent::PLAYING);
  EXPECT_GT(player->getPosition().x, atExit) << "the action resumed";
}

TEST_F(UiVideoPlayerTest, AFileThatCannotBePlayedEndsStoppedNeverCompleted) {
  for (const char* name : {"truncated.mp4", "garbage.mp4", "missing.mp4"}) {
    SCOPED_TRACE(name);
    // The previous file's STOPPED would otherwise end the wait below at once.
    events.clear();
    VideoPlayer* player = place(videoFixture(name));
    player->play();
    // Waits for STOPPED directly instead of using startPlaying(), because a broken file need not
    // reach PLAYING.
    ASSERT_TRUE(framesUntil(VideoEvent::STOPPED, 4 * kFramesPerSecond));
    // Leaves time for a late COMPLETED or a second STOPPED before they are counted.
    frames(kFramesPerSecond);
    EXPECT_EQ(count(VideoEvent::COMPLETED), 0);
    EXPECT_EQ(count(VideoEvent::STOPPED), 1);
    EXPECT_FALSE(player->isPlaying());
    player->removeFromParent();
  }
}

TEST_F(UiVideoPlayerTest, ACloneHasItsOwnPlayerAndIsNotPlayingUntilItSaysSo) {
  VideoPlayer* player = place(videoFixture("clip.mp4"));
  player->setKeepAspectRatioEnabled(true);
  // The original has to be playing here, otherwise a clone that copied the playing state would go
  // unnoticed.
  startPlaying(player);
  auto* clone = dynamic_cast<VideoPlayer*>(player->clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_FALSE(clone->isPlaying()) << "its own player has not played";
  EXPECT_EQ(clone->getFileName(), player->getFileName());
  EXPECT_TRUE(clone->isKeepAspectRatioEnabled());
  // Checked first, because the comparison below would also pass with no player in the clone.
  ASSERT_NE(clone->nativeView()->moviePlayer(), nullptr) << "the clone loads the source into its own player";
  EXPECT_NE(clone->nativeView()->moviePlayer(), player->nativeView()->moviePlayer());
  EXPECT_NE(clone->nativeView(), player->nativeView());
}
