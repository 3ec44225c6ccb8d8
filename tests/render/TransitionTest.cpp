// Scene transitions through the real director on a fixed 1/60 s clock: what each kind shows
// at the points of its animation where its geometry is easy to tell, that input stays off
// while one runs, and when and how it hands over to the incoming scene.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RenderTestHelpers.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/Transition.h"
#include "2d/TransitionPageTurn.h"
#include "2d/TransitionProgress.h"
#include "2d/TransitionTiles.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "platform/GLView.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"

using gx::Color4B;
using gx::Director;
using gx::Scene;
using gx::TransitionScene;
using gxtest::Pixel;

namespace {

const int kTransitionSurfaceWidth = 120;
const int kTransitionSurfaceHeight = 80;
const float kClockStep = 0.016667f;  // the harness clock's step

using gxtest::kBlack;
using gxtest::kBlue;   // the incoming scene
using gxtest::kGreen;  // the outgoing scene
using gxtest::kRed;

// What a transition of 1 s shows at a moment: the colour at a point, or, where a point
// cannot be told (tiles going off at random), the share of the window in that colour.
struct TransitionProbe {
  float at;  // seconds into the transition
  int x, y;  // x < 0: the share below instead
  Pixel colour;
  float share = 0;
};
struct Case {
  const char* name;
  std::function<TransitionScene*(Scene*)> make;
  std::vector<TransitionProbe> probes;
};

// A window-sized scene of one colour that notes its life-cycle calls as "<name> <call>".
class StageScene : public Scene {
 public:
  static StageScene* create(const std::string& name, const Color4B& colour, std::vector<std::string>* log) {
    auto* scene = new StageScene(name, log);
    scene->init();
    scene->addChild(gx::LayerColor::create(colour));
    scene->autorelease();
    return scene;
  }
  void onEnter() override {
    Scene::onEnter();
    note("enter");
  }
  void onEnterTransitionDidFinish() override {
    Scene::onEnterTransitionDidFinish();
    note("enterDone");
  }
  void onExitTransitionDidStart() override {
    Scene::onExitTransitionDidStart();
    note("exitStart");
  }
  void onExit() override {
    Scene::onExit();
    note("exit");
  }
  void cleanup() override {
    note("cleanup");
    Scene::cleanup();
  }

 private:
  StageScene(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void note(const char* call) { log_->push_back(name_ + " " + call); }
  std::string name_;
  std::vector<std::string>* log_;
};

class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness_.ok()) << "no headless GL surface";
    releaseScenes();
    out_ = StageScene::create("out", Color4B(0, 255, 0, 255), &log_);
    in_ = StageScene::create("in", Color4B(0, 0, 255, 255), &log_);
    out_->retain();
    in_->retain();
    director()->replaceScene(out_);
    harness_.drawFrame();
    log_.clear();
  }

  void TearDown() override { releaseScenes(); }
  void releaseScenes() {
    if (out_ != nullptr) out_->release();
    if (in_ != nullptr) in_->release();
    out_ = in_ = nullptr;
  }

  Director* director() const { return harness_.director(); }

  // Hands the transition to the director and draws the frame that enters it.
  void start(TransitionScene* transition) {
    ASSERT_NE(transition, nullptr);
    transition_ = transition;
    director()->replaceScene(transition);
    harness_.drawFrame();
    framesSinceStart_ = 0;
  }

  // Draws frames until the transition's actions have run for `seconds`. The actions take
  // their first step in the frame after the one that entered the transition, with no time.
  void runTo(float seconds) {
    const int frame = static_cast<int>(std::lround(seconds / kClockStep)) + 1;
    while (framesSinceStart_ < frame) nextFrame();
  }
  void nextFrame() {
    harness_.drawFrame();
    ++framesSinceStart_;
  }

  // Frames until the director runs the incoming scene; how many it took.
  int runToHandOver(int limit) {
    int frames = 0;
    while (director()->getRunningScene() != in_ && frames < limit) {
      nextFrame();
      ++frames;
    }
    return frames;
  }

  void touchAt(float x, float y) {
    intptr_t ids[] = {1};
    float xs[] = {x};
    float ys[] = {kTransitionSurfaceHeight - y};  // the view's y runs down
    director()->getOpenGLView()->handleTouchesBegin(1, ids, xs, ys);
    director()->getOpenGLView()->handleTouchesEnd(1, ids, xs, ys);
  }

  // The colour at a point, within the tolerance; the surface's alpha is not looked at.
  ::testing::AssertionResult colourAt(int x, int y, Pixel expected, int tolerance) const {
    Pixel actual = harness_.pixelAt(x, y);
    actual.a = expected.a = 255;
    const std::string label = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return gxtest::pixelNear(label.c_str(), actual, expected, tolerance);
  }

  // Runs each case from fresh scenes to its hand-over, probing on the way.
  void checkCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SetUp();
      start(c.make(in_));
      for (const TransitionProbe& probe : c.probes) {
        runTo(probe.at);
        if (probe.x >= 0) {
          EXPECT_TRUE(colourAt(probe.x, probe.y, probe.colour, 6)) << "at " << probe.at << " s";
        } else {
          EXPECT_NEAR(shareOf(probe.colour), probe.share, 0.15f) << "at " << probe.at << " s";
        }
      }
      EXPECT_LT(runToHandOver(90), 90) << "the transition hands over";
      EXPECT_TRUE(colourAt(60, 40, kBlue, 2)) << "the new scene at rest";
    }
  }
  float shareOf(Pixel colour) const {
    const int count = harness_.countPixels(0, 0, kTransitionSurfaceWidth, kTransitionSurfaceHeight,
                                           [&colour](const Pixel& pixel) {
                                             Pixel opaque = pixel;
                                             opaque.a = 255;
                                             return opaque.near(colour, 6);
                                           });
    return static_cast<float>(count) / (kTransitionSurfaceWidth * kTransitionSurfaceHeight);
  }

  std::vector<std::string> log_;  // before the harness: its end makes the scenes note their exit
  gxtest::SceneHarness harness_{kTransitionSurfaceWidth, kTransitionSurfaceHeight,
                                gxtest::SceneHarness::View::Flat2D};
  StageScene* out_ = nullptr;
  StageScene* in_ = nullptr;
  TransitionScene* transition_ = nullptr;
  int framesSinceStart_ = 0;
};

#define EXPECT_PIXEL(x, y, colour, tolerance) EXPECT_TRUE(colourAt(x, y, colour, tolerance))

TEST_F(TransitionTest, FadeKeepsInputOffShowsTheColourHalfWayAndHandsOverAPassAfterItEnds) {
  int touches = 0;
  auto* listener = gx::EventListenerTouchOneByOne::create();
  listener->onTouchBegan = [&touches](gx::Touch*, gx::Event*) {
    ++touches;
    return false;
  };
  director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);

  start(gx::TransitionFade::create(1.0f, in_, gx::Color3B(255, 0, 0)));
  EXPECT_EQ(log_, (std::vector<std::string>{"out exitStart", "in enter"}))
      << "the transition, not the director, exits the old scene and enters the new one";
  EXPECT_PIXEL(60, 40, kGreen, 2) << "the colour starts transparent";

  runTo(0.25f);
  touchAt(60, 40);
  EXPECT_PIXEL(60, 40, (Pixel{128, 127, 0, 255}), 3) << "half-way into the colour";

  runTo(0.5f);
  EXPECT_PIXEL(10, 10, kRed, 2) << "the colour covers everything at d/2";
  EXPECT_PIXEL(110, 70, kRed, 2);
  EXPECT_FALSE(out_->isVisible());
  EXPECT_TRUE(in_->isVisible()) << "the scenes swap under the colour";

  runTo(1.0f);
  touchAt(60, 40);
  EXPECT_PIXEL(60, 40, kBlue, 2) << "the colour has faded out over the new scene";
  EXPECT_EQ(director()->getRunningScene(), transition_) << "the hand-over waits for the next pass";
  EXPECT_EQ(touches, 0) << "no touch reached a listener during the transition";
  EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());

  log_.clear();
  nextFrame();
  EXPECT_EQ(director()->getRunningScene(), in_);
  EXPECT_EQ(log_, (std::vector<std::string>{"out exit", "in enterDone", "out cleanup"}));
  EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
  EXPECT_TRUE(out_->isVisible()) << "the old scene is left visible for whoever shows it again";
  touchAt(60, 40);
  EXPECT_EQ(touches, 1);
  EXPECT_PIXEL(60, 40, kBlue, 2);
}

TEST_F(TransitionTest, PushedTransitionLeavesTheOutgoingSceneUncleaned) {
  const ssize_t stackSize = director()->getSceneStackSize();
  director()->pushScene(gx::TransitionFade::create(0.1f, in_));
  harness_.drawFrame();
  runToHandOver(30);
  ASSERT_EQ(director()->getRunningScene(), in_);
  EXPECT_EQ(director()->getSceneStackSize(), stackSize + 1) << "the new scene took the transition's place";
  EXPECT_EQ(log_, (std::vector<std::string>{"out exitStart", "in enter", "out exit", "in enterDone"}));
}

TEST_F(TransitionTest, SceneTransitionsShowTheirGeometry) {
  // The eased moves (ease-out of rate 2) have covered sqrt(1/2) = 70.7% of their way at
  // d/2: a scene moving in by a window width is 29.3% of it short of its place.
  const std::vector<Case> cases = {
      {"move in from the left",
       [](Scene* s) { return gx::TransitionMoveInL::create(1, s); },
       {{0.5f, 75, 40, kBlue}, {0.5f, 100, 40, kGreen}}},
      {"move in from the right",
       [](Scene* s) { return gx::TransitionMoveInR::create(1, s); },
       {{0.5f, 20, 40, kGreen}, {0.5f, 50, 40, kBlue}}},
      {"move in from the top",
       [](Scene* s) { return gx::TransitionMoveInT::create(1, s); },
       {{0.5f, 60, 10, kGreen}, {0.5f, 60, 40, kBlue}}},
      {"move in from the bottom",
       [](Scene* s) { return gx::TransitionMoveInB::create(1, s); },
       {{0.5f, 60, 70, kGreen}, {0.5f, 60, 40, kBlue}}},
      {"slide in from the left",
       [](Scene* s) { return gx::TransitionSlideInL::create(1, s); },
       {{0.5f, 75, 40, kBlue}, {0.5f, 100, 40, kGreen}}},
      {"slide in from the right",
       [](Scene* s) { return gx::TransitionSlideInR::create(1, s); },
       {{0.5f, 20, 40, kGreen}, {0.5f, 50, 40, kBlue}}},
      {"slide in from the top",
       [](Scene* s) { return gx::TransitionSlideInT::create(1, s); },
       {{0.5f, 60, 10, kGreen}, {0.5f, 60, 40, kBlue}}},
      {"slide in from the bottom",
       [](Scene* s) { return gx::TransitionSlideInB::create(1, s); },
       {{0.5f, 60, 70, kGreen}, {0.5f, 60, 40, kBlue}}},
      // d/4: the old scene at scale 0.505 about its left third covers x 20..80, y 20..60;
      // the new one at 0.5 about its right third covers x 40..100, y 20..60, on top.
      {"shrink and grow",
       [](Scene* s) { return gx::TransitionShrinkGrow::create(1, s); },
       {{0.25f, 30, 40, kGreen},
        {0.25f, 60, 40, kBlue},
        {0.25f, 90, 40, kBlue},
        {0.25f, 110, 40, kBlack},
        {0.25f, 60, 70, kBlack}}},
      // The old scene has shrunk to half and turned twice round at d/4; at d/2 both scenes
      // are specks; at 3d/4 the new one has grown back to half.
      {"roto-zoom",
       [](Scene* s) { return gx::TransitionRotoZoom::create(1, s); },
       {{0.25f, 60, 40, kGreen},
        {0.25f, 35, 25, kGreen},
        {0.25f, 20, 40, kBlack},
        {0.5f, 60, 40, kBlack},
        {0.75f, 35, 55, kBlue},
        {0.75f, 20, 40, kBlack}}},
      // Half size at d/4, jumped off to the left at d/2; the new scene lands half size in the
      // middle at 3d/4.
      {"jump and zoom",
       [](Scene* s) { return gx::TransitionJumpZoom::create(1, s); },
       {{0.25f, 60, 40, kGreen},
        {0.25f, 20, 40, kBlack},
        {0.5f, 60, 40, kBlack},
        {0.75f, 60, 40, kBlue},
        {0.75f, 20, 40, kBlack}}},
      {"fade through black",
       [](Scene* s) { return gx::TransitionFade::create(1, s); },
       {{0.5f, 60, 40, kBlack}, {0.5f, 5, 5, kBlack}}},
      // The old snapshot at half opacity over the new one.
      {"cross-fade",
       [](Scene* s) { return gx::TransitionCrossFade::create(1, s); },
       {{0.0f, 60, 40, kGreen},
        {0.5f, 60, 40, Pixel{0, 127, 128, 255}},
        {0.98f, 60, 40, Pixel{0, 5, 250, 255}}}},
      // Seen straight on, a scene turned by 45 degrees about the vertical axis is 0.707 of
      // its width: x 17.6..102.4. The old scene turns away in the first half, the new one
      // in from edge-on in the second.
      {"flip about the vertical axis",
       [](Scene* s) { return gx::TransitionFlipX::create(1, s); },
       {{0.25f, 60, 40, kGreen},
        {0.25f, 22, 5, kGreen},
        {0.25f, 12, 40, kBlack},
        {0.25f, 108, 40, kBlack},
        {0.75f, 60, 40, kBlue},
        {0.75f, 12, 40, kBlack}}},
      {"flip about the horizontal axis",
       [](Scene* s) { return gx::TransitionFlipY::create(1, s); },
       {{0.25f, 5, 40, kGreen}, {0.25f, 60, 6, kBlack}, {0.75f, 115, 60, kBlue}, {0.75f, 60, 74, kBlack}}},
      // About a diagonal: the old scene's bottom-left and top-right corners come in, the
      // new scene's top-left and bottom-right ones.
      {"flip about a diagonal",
       [](Scene* s) { return gx::TransitionFlipAngular::create(1, s); },
       {{0.25f, 60, 40, kGreen},
        {0.25f, 5, 5, kBlack},
        {0.25f, 115, 75, kBlack},
        {0.25f, 12, 60, kGreen},
        {0.75f, 60, 40, kBlue},
        {0.75f, 5, 75, kBlack},
        {0.75f, 12, 20, kBlue}}},
      // Also at 0.75 of the size: 63.6 x 60 points about the centre.
      {"zooming flip about the vertical axis",
       [](Scene* s) { return gx::TransitionZoomFlipX::create(1, s); },
       {{0.25f, 60, 40, kGreen}, {0.25f, 24, 40, kBlack}, {0.25f, 60, 6, kBlack}, {0.75f, 35, 65, kBlue}}},
      {"zooming flip about the horizontal axis",
       [](Scene* s) { return gx::TransitionZoomFlipY::create(1, s); },
       {{0.25f, 60, 40, kGreen}, {0.25f, 10, 40, kBlack}, {0.25f, 60, 16, kBlack}, {0.75f, 20, 40, kBlue}}},
      {"zooming flip about a diagonal",
       [](Scene* s) { return gx::TransitionZoomFlipAngular::create(1, s); },
       {{0.25f, 60, 40, kGreen}, {0.25f, 15, 15, kBlack}, {0.75f, 60, 40, kBlue}, {0.75f, 15, 65, kBlack}}},
  };
  checkCases(cases);
}

TEST_F(TransitionTest, GridAndWipeTransitionsShowTheirGeometry) {
  const std::vector<Case> cases = {
      // Half-way through a wipe of the old scene's snapshot, half of it is left over the new
      // scene: from twelve o'clock clockwise (the counter-clockwise wipe), anticlockwise,
      // the right half, the bottom half, or the middle.
      {"radial wipe, counter-clockwise",
       [](Scene* s) { return gx::TransitionProgressRadialCCW::create(1, s); },
       {{0.0f, 30, 40, kGreen}, {0.5f, 90, 40, kGreen}, {0.5f, 30, 40, kBlue}}},
      {"radial wipe, clockwise",
       [](Scene* s) { return gx::TransitionProgressRadialCW::create(1, s); },
       {{0.5f, 30, 40, kGreen}, {0.5f, 90, 40, kBlue}}},
      {"horizontal wipe",
       [](Scene* s) { return gx::TransitionProgressHorizontal::create(1, s); },
       {{0.5f, 90, 40, kGreen}, {0.5f, 30, 40, kBlue}}},
      {"vertical wipe",
       [](Scene* s) { return gx::TransitionProgressVertical::create(1, s); },
       {{0.5f, 60, 20, kGreen}, {0.5f, 60, 60, kBlue}}},
      {"wipe out to the centre",
       [](Scene* s) { return gx::TransitionProgressOutIn::create(1, s); },
       {{0.5f, 60, 40, kGreen}, {0.5f, 80, 50, kGreen}, {0.5f, 10, 10, kBlue}, {0.5f, 100, 40, kBlue}}},
      // The new scene's snapshot grows out of the centre over both scenes, the old on top.
      {"wipe in from the centre",
       [](Scene* s) { return gx::TransitionProgressInOut::create(1, s); },
       {{0.0f, 60, 40, kGreen}, {0.5f, 60, 40, kBlue}, {0.5f, 80, 50, kBlue}, {0.5f, 10, 10, kGreen}}},
      // The old page's bottom-right corner is lifted first.
      {"page turn",
       [](Scene* s) { return gx::TransitionPageTurn::create(1, s, false); },
       {{0.5f, 115, 5, kBlue}, {0.5f, 5, 75, kGreen}}},
      {"page turn backwards",
       [](Scene* s) { return gx::TransitionPageTurn::create(1, s, true); },
       {{0.0f, 60, 40, kGreen}, {0.5f, 115, 5, kGreen}, {0.5f, 5, 75, kBlue}}},
      {"tiles off at random",
       [](Scene* s) { return gx::TransitionTurnOffTiles::create(1, s); },
       {{0.5f, -1, -1, kGreen, 0.5f}, {0.5f, -1, -1, kBlue, 0.5f}}},
      // The old scene's tiles shrink away starting from the corner or edge opposite the
      // direction of the sweep.
      {"tiles fade towards the top right",
       [](Scene* s) { return gx::TransitionFadeTR::create(1, s); },
       {{0.5f, 5, 5, kBlue}, {0.5f, 115, 75, kGreen}}},
      {"tiles fade towards the bottom left",
       [](Scene* s) { return gx::TransitionFadeBL::create(1, s); },
       {{0.5f, 5, 5, kGreen}, {0.5f, 115, 75, kBlue}}},
      {"tiles fade upwards",
       [](Scene* s) { return gx::TransitionFadeUp::create(1, s); },
       {{0.5f, 60, 5, kBlue}, {0.5f, 60, 75, kGreen}}},
      {"tiles fade downwards",
       [](Scene* s) { return gx::TransitionFadeDown::create(1, s); },
       {{0.5f, 60, 5, kGreen}, {0.5f, 60, 75, kBlue}}},
      // Eased in and out (rate 3), the split is an eighth open at d/4 and 3d/4: the first
      // column 10 points down and the second 10 up, over the old scene, then the new one.
      {"split columns",
       [](Scene* s) { return gx::TransitionSplitCols::create(1, s); },
       {{0.25f, 20, 75, kBlack},
        {0.25f, 20, 65, kGreen},
        {0.25f, 20, 5, kGreen},
        {0.25f, 60, 5, kBlack},
        {0.25f, 60, 75, kGreen},
        {0.75f, 20, 75, kBlack},
        {0.75f, 20, 65, kBlue},
        {0.75f, 20, 5, kBlue},
        {0.75f, 60, 5, kBlack}}},
      // The first row 15 points left and the second 15 right.
      {"split rows",
       [](Scene* s) { return gx::TransitionSplitRows::create(1, s); },
       {{0.25f, 115, 13, kBlack},
        {0.25f, 100, 13, kGreen},
        {0.25f, 5, 13, kGreen},
        {0.25f, 5, 40, kBlack},
        {0.75f, 115, 13, kBlack},
        {0.75f, 5, 13, kBlue}}},
  };
  checkCases(cases);
}

TEST_F(TransitionTest, SnapshotTransitionsWithoutARenderTextureEndAtOnce) {
  struct Case {
    const char* name;
    std::function<TransitionScene*(Scene*)> make;
  };
  const std::vector<Case> cases = {
      {"TransitionCrossFade", [](Scene* s) { return gx::TransitionCrossFade::create(10, s); }},
      {"TransitionProgress", [](Scene* s) { return gx::TransitionProgressRadialCW::create(10, s); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    gxtest::LogCapture logged;
    // No render texture can be as large as this window in pixels.
    director()->setContentScaleFactor(1000);
    start(c.make(in_));
    director()->setContentScaleFactor(1);
    EXPECT_TRUE(logged.contains(std::string(c.name) + ": no render texture"));
    EXPECT_LE(runToHandOver(5), 3) << "instead of leaving input off for good";
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
  }
}

TEST_F(TransitionTest, ReplacedBeforeItEndsTheTransitionStopsMovingTheScenes) {
  start(gx::TransitionMoveInL::create(1, in_));
  runTo(0.5f);
  Scene* other = Scene::create();
  director()->replaceScene(other);
  nextFrame();
  ASSERT_EQ(director()->getRunningScene(), other);
  const gx::Vec2 stoppedAt = in_->getPosition();
  EXPECT_LT(stoppedAt.x, 0);
  // Past the transition's end: its last step would call back into the released transition.
  for (int i = 0; i < 45; ++i) nextFrame();
  EXPECT_EQ(director()->getRunningScene(), other);
  EXPECT_EQ(in_->getPosition(), stoppedAt);
  EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
}

TEST_F(TransitionTest, ReplacedBeforeItEndsAFadeLetsGoOfItsLayer) {
  for (bool cross : {false, true}) {
    SCOPED_TRACE(cross ? "cross-fade" : "fade");
    SetUp();
    if (cross) {
      start(gx::TransitionCrossFade::create(1, in_));
    } else {
      start(gx::TransitionFade::create(1, in_));
    }
    runTo(0.25f);
    gx::Node* layer = transition_->getChildByTag(gx::TransitionFade::FADE_LAYER_TAG);
    ASSERT_NE(layer, nullptr);
    layer->retain();
    director()->replaceScene(Scene::create());
    nextFrame();
    // A fade still held by the action manager would keep the layer and its snapshots.
    std::vector<gx::Node*> faders = {layer};
    for (gx::Node* child : layer->getChildren()) faders.push_back(child->getChildren().at(0));
    for (gx::Node* node : faders) EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(layer->getParent(), nullptr);
    layer->release();
  }
}

TEST_F(TransitionTest, TransitionToTheRunningSceneIsRefused) {
  gxtest::LogCapture logged;
  EXPECT_EQ(gx::TransitionFade::create(1, out_), nullptr);
  EXPECT_TRUE(logged.contains("the incoming scene is already running"));
  EXPECT_EQ(gx::TransitionMoveInL::create(1, nullptr), nullptr);
  EXPECT_TRUE(logged.contains("the incoming scene is null"));
  EXPECT_EQ(gx::TransitionProgress::create(1, in_), nullptr) << "the base wipe has nothing to wipe with";
  EXPECT_TRUE(logged.contains("make one of its kinds"));
}

TEST(TransitionWithoutRunningScene, LeavesANewEmptyScene) {
  gxtest::SceneHarness harness(40, 30, gxtest::SceneHarness::View::Flat2D);
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  ASSERT_EQ(harness.director()->getRunningScene(), nullptr) << "nothing runs before the first frame";
  TransitionScene* transition = gx::TransitionFade::create(1, Scene::create());
  ASSERT_NE(transition, nullptr);
  Scene* outgoing = transition->getOutScene();
  ASSERT_NE(outgoing, nullptr);
  EXPECT_NE(outgoing, harness.scene());
  EXPECT_EQ(outgoing->getContentSize(), gx::Size(40, 30));
  EXPECT_EQ(outgoing->getChildrenCount(), 1) << "only its camera";
}

}  // namespace

// This file's own check: the tests compiled after it in one unit may define theirs.
#undef EXPECT_PIXEL
