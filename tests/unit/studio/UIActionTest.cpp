// The UI actions of 1.x layouts: key frames and their easing, tracks, actions with their
// completion check on the fixed 1/60 s clock, and the registry keyed by file name. Layouts
// come from tests/data/studio/ui_layouts.py ("menu": action tag 5 moves to x = 100 in one
// second, eased out with a sine).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>

#include "StudioTestHelpers.h"
#include "2d/ActionEase.h"
#include "2d/ActionInstant.h"
#include "2d/ActionTransform.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "editor-support/studio/ActionFrame.h"
#include "editor-support/studio/ActionManagerEx.h"
#include "editor-support/studio/ActionObject.h"
#include "editor-support/studio/GUIReader.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Helper.h"
#include "ui/Widget.h"

using gx::ui::Widget;
using studio::ActionManagerEx;
using studio::ActionObject;
using studio::GUIReader;

namespace {

// ---------------------------------------------------------------------------
// Key frames
// ---------------------------------------------------------------------------

class UIActionFrameTest : public ::testing::Test {
 protected:
  // The node's state after `action` has run to its end from the node's current state.
  gx::Node* runToEnd(gx::ActionInterval* action) {
    // The action reads the node's state when it starts, so each call begins wherever the last one
    // left the node. Updating to 1 then lands on the end state at once, with no scheduler and no
    // frames.
    action->startWithTarget(node_);
    action->update(1.0f);
    return node_;
  }
  void SetUp() override { node_ = gx::Node::create(); node_->retain(); }
  void TearDown() override { node_->release(); }
  gx::Node* node_ = nullptr;
};

TEST_F(UIActionFrameTest, EachKindReachesItsValueAndDefaults) {
  studio::ActionScaleFrame scale;
  studio::ActionTintFrame tint;
  studio::ActionFadeFrame fade;
  studio::ActionMoveFrame move;
  move.setPosition(gx::Vec2(7, 8));
  EXPECT_EQ(runToEnd(move.getAction(1.0f))->getPosition(), gx::Vec2(7, 8));
  // The node is first moved off the expected value, so reaching it can only be the work of the
  // frame's action; colour and opacity below are prepared the same way.
  node_->setScale(3.0f);
  EXPECT_EQ(runToEnd(scale.getAction(1.0f))->getScaleX(), 1.0f) << "scale defaults to (1, 1)";
  node_->setColor(gx::Color3B(1, 2, 3));
  EXPECT_EQ(runToEnd(tint.getAction(1.0f))->getColor(), gx::Color3B::WHITE) << "tint defaults to white";
  node_->setOpacity(7);
  EXPECT_EQ(runToEnd(fade.getAction(1.0f))->getOpacity(), 255) << "fade defaults to 255";
  fade.setOpacity(128);
  EXPECT_EQ(fade.getOpacity(), 128);
  EXPECT_EQ(runToEnd(fade.getAction(1.0f))->getOpacity(), 128);
  EXPECT_EQ(move.getFrameType(), studio::kKeyframeMove);
  EXPECT_EQ(fade.getFrameType(), studio::kKeyframeFade);
}

TEST_F(UIActionFrameTest, ARotationAfterAnotherTurnsByTheDifference) {
  studio::ActionRotationFrame from, to;
  from.setRotation(30);
  to.setRotation(90);
  node_->setRotation(0);
  // With a source frame the turn is relative: 90 - 30 = 60 degrees, added to the node's 0.
  EXPECT_EQ(runToEnd(to.getAction(1.0f, &from))->getRotation(), 60.0f) << "RotateBy the difference";
  node_->setRotation(0);
  EXPECT_EQ(runToEnd(to.getAction(1.0f))->getRotation(), 90.0f) << "RotateTo the value";
  // The node still stands at 90 from the line above. A turn by 90 would end at 180, so staying at
  // 90 shows that a null source means the absolute angle, as leaving it out does.
  EXPECT_EQ(runToEnd(to.getAction(1.0f, nullptr))->getRotation(), 90.0f);
}

TEST_F(UIActionFrameTest, APlainFrameHasNoAction) {
  gxtest::LogCapture log;
  studio::ActionFrame plain;
  EXPECT_EQ(plain.getAction(1.0f), nullptr);
  EXPECT_TRUE(log.contains("Need a definition of <getAction> for ActionFrame"));
  EXPECT_EQ(plain.getEasingAction(nullptr), nullptr);
}

TEST_F(UIActionFrameTest, EasingCodesWrapInTheirCurve) {
  const struct {
    int code;
    const std::type_info& type;
  } rows[] = {
      {0, typeid(gx::MoveTo)},          {31, typeid(gx::MoveTo)},          {-2, typeid(gx::MoveTo)},
      {2, typeid(gx::EaseSineOut)},     {5, typeid(gx::EaseQuadraticActionOut)},
      {9, typeid(gx::EaseCubicActionInOut)}, {11, typeid(gx::EaseQuarticActionOut)},
      {16, typeid(gx::EaseExponentialIn)}, {22, typeid(gx::EaseElasticIn)}, {27, typeid(gx::EaseBackInOut)},
      {30, typeid(gx::EaseBounceInOut)}, {-1, typeid(gx::EaseBezierAction)},
  };
  // Each row takes a fresh frame, so no easing carries over. typeid on the dereferenced pointer
  // gives the object's real class, so an eased move shows its wrapper, while 0, 31 and -2 leave
  // the bare MoveTo.
  for (const auto& row : rows) {
    studio::ActionMoveFrame frame;
    frame.setEasingType(row.code);
    gx::ActionInterval* action = frame.getAction(1.0f);
    ASSERT_NE(action, nullptr) << row.code;
    EXPECT_EQ(typeid(*action), row.type) << row.code;
  }
}

TEST_F(UIActionFrameTest, ACustomCurveTakesZeroForMissingParameters) {
  studio::ActionMoveFrame shortList, fullList;
  shortList.setPosition(gx::Vec2(100, 0));
  fullList.setPosition(gx::Vec2(100, 0));
  shortList.setEasingType(-1);
  fullList.setEasingType(-1);
  // If the lists added up, the short frame would hold 0.9, 0.2, 0.9 and its curve would part from
  // 0.2, 0.9, 0, 0.
  shortList.setEasingParameter({0.9f});
  shortList.setEasingParameter({0.2f, 0.9f});  // the second list replaces the first
  fullList.setEasingParameter({0.2f, 0.9f, 0.0f, 0.0f});
  gx::ActionInterval* a = shortList.getAction(1.0f);
  gx::ActionInterval* b = fullList.getAction(1.0f);
  auto* other = gx::Node::create();
  a->startWithTarget(node_);
  b->startWithTarget(other);
  // Both moves run from the origin to x = 100, so equal x means equal eased progress. Times inside
  // the run compare the shape of the curve and not just its ends.
  for (float t : {0.25f, 0.5f, 0.75f}) {
    a->update(t);
    b->update(t);
    EXPECT_FLOAT_EQ(node_->getPositionX(), other->getPositionX()) << t;
  }
}

// ---------------------------------------------------------------------------
// Tracks, actions and the registry, on layouts
// ---------------------------------------------------------------------------

using gxtest::createPlainWidget;

class UIActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("studio"), true);
    GUIReader::getInstance()->registerCustomClass("Plain", &createPlainWidget, nullptr, nullptr);
    engine_.drawFrame();  // the director's first frame, which has no time, is behind us
  }
  // Runs before engine_ is destroyed. Dropping both singletons gives the next test an empty action
  // registry and a reader without custom classes.
  void TearDown() override {
    ActionManagerEx::destroyInstance();
    GUIReader::destroyInstance();
  }

  // The form is chosen by ".csb" in the name. With keep the scene holds the root; without it only
  // the autorelease pool does, and the tree is gone after a frame. A failed load returns null and
  // attaches nothing.
  Widget* load(const char* file, bool keep = true) {
    const std::string name(file);
    Widget* root = name.find(".csb") != std::string::npos ? GUIReader::getInstance()->widgetFromBinaryFile(file)
                                                           : GUIReader::getInstance()->widgetFromJsonFile(file);
    if (root != nullptr && keep) engine_.scene()->addChild(root);
    return root;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) engine_.drawFrame();
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(UIActionTest, PlayingByNameMovesTheTaggedWidgetAlongItsEasing) {
  for (const char* file : {"ui/menu.json", "ui/menu.csb"}) {
    Widget* root = load(file);
    ASSERT_NE(root, nullptr) << file;
    Widget* target = gx::ui::Helper::seekActionWidgetByActionTag(root, 5);
    ASSERT_NE(target, nullptr);
    ActionObject* move = ActionManagerEx::getInstance()->playActionByName(file, "move");
    ASSERT_NE(move, nullptr) << file;
    EXPECT_FLOAT_EQ(move->getTotalTime(), 1.0f);
    EXPECT_TRUE(move->isPlaying());
    // The first frame starts the action and the completion timer; each later one advances
    // them by 1/60 s.
    frames(31);
    // Of 31 frames the first only starts the move, so 30 / 60 = 0.5 s have passed. Sine-out at
    // half way is sin(pi / 4) = 0.7071, hence x = 70.71; the tolerance takes up the summed float
    // steps.
    EXPECT_NEAR(target->getPositionX(), 100 * std::sin(M_PI / 4), 0.01) << file << ": 0.5 s into the move";
    frames(40);
    EXPECT_FLOAT_EQ(target->getPositionX(), 100) << file;
    EXPECT_FALSE(move->isPlaying()) << file;
  }
}

TEST_F(UIActionTest, MovingToAMomentAppliesTheFramesAroundIt) {
  Widget* root = load("ui/menu.json");
  ASSERT_NE(root, nullptr);
  Widget* target = gx::ui::Helper::seekActionWidgetByActionTag(root, 5);
  ActionObject* move = ActionManagerEx::getInstance()->getActionByName("ui/menu.json", "move");
  ASSERT_NE(move, nullptr);
  target->setPositionX(33);
  // The result of 70.71 counts from x = 0. Had the move begun at the 33 set above, it would be 33
  // + 67 * 0.7071 = 80.4, so the frame before the moment has to be applied before the eased part
  // of the next one.
  move->updateToFrameByTime(0.5f);
  EXPECT_NEAR(target->getPositionX(), 100 * std::sin(M_PI / 4), 0.01) << "progress 0.5 of the eased second frame";
  EXPECT_FLOAT_EQ(move->getCurrentTime(), 0.5f);
  move->updateToFrameByTime(5.0f);
  EXPECT_NEAR(target->getPositionX(), 100 * std::sin(M_PI / 4), 0.01) << "past the last frame: untouched";
}

TEST_F(UIActionTest, EveryKindOfFrameReadsAlikeFromBothForms) {
  for (const char* file : {"ui/menu.json", "ui/menu.csb"}) {
    Widget* root = load(file);
    ASSERT_NE(root, nullptr);
    Widget* other = gx::ui::Helper::seekActionWidgetByActionTag(root, 9);
    // One action drives opacity, rotation, scale and colour of the same widget. The scale axes and
    // the colour channels all differ, so a reader that swapped two of them in either form would
    // fail here.
    ActionManagerEx::getInstance()->getActionByName(file, "fade")->updateToFrameByTime(0.5f);
    EXPECT_EQ(other->getOpacity(), 0) << file;
    EXPECT_FLOAT_EQ(other->getRotation(), 90) << file;
    EXPECT_FLOAT_EQ(other->getScaleX(), 2) << file;
    EXPECT_FLOAT_EQ(other->getScaleY(), 3) << file;
    EXPECT_EQ(other->getColor(), gx::Color3B(1, 2, 3)) << file;
  }
}

TEST_F(UIActionTest, TheCompletionFunctionRunsOncePerRun) {
  ASSERT_NE(load("ui/menu.json"), nullptr);
  int still = 0, loops = 0;
  // Loaded as "ui/menu.json" and found as "menu.json": the folder plays no part in the registry's
  // key.
  ActionObject* empty =
      ActionManagerEx::getInstance()->playActionByName("menu.json", "still", gx::CallFunc::create([&] { ++still; }));
  ASSERT_NE(empty, nullptr);
  frames(2);  // the timer's first frame starts it, the second runs the first check
  EXPECT_EQ(still, 1) << "an action without tracks completes on the first check";
  EXPECT_FALSE(empty->isPlaying());
  frames(5);
  EXPECT_EQ(still, 1);

  ActionObject* loop =
      ActionManagerEx::getInstance()->playActionByName("menu.json", "loop", gx::CallFunc::create([&] { ++loops; }));
  // 62 frames give 61 steps, a little over one second, enough for one completion of the loop but
  // not for two.
  frames(62);
  EXPECT_EQ(loops, 1);
  EXPECT_TRUE(loop->isPlaying()) << "a looping action replays";
  frames(62);
  EXPECT_EQ(loops, 2);
  loop->stop();
  frames(62);
  EXPECT_EQ(loops, 2);

  ActionObject* move = ActionManagerEx::getInstance()->getActionByName("menu.json", "move");
  move->play(gx::CallFunc::create([&] { ++still; }));
  // The count is 1 from the first part. Were the function lost here it would stay 1; were both
  // runs to complete it would reach 3. Ending at 2 means the two calls give a single completed
  // run.
  move->play();  // keeps the stored function
  frames(62);
  EXPECT_EQ(still, 2);
}

// A script may swap the director's scheduler after the layout's actions were made: a run
// started afterwards checks its completion on the scheduler that runs the frames.
TEST_F(UIActionTest, ARunStartedAfterASchedulerSwapStillCompletes) {
  ASSERT_NE(load("ui/menu.json"), nullptr);
  auto* next = new gx::Scheduler();
  gx::Director::getInstance()->setScheduler(next);
  next->release();
  int still = 0;
  ActionManagerEx::getInstance()->playActionByName("menu.json", "still", gx::CallFunc::create([&] { ++still; }));
  // A timer left on the scheduler from load time would get no more ticks, and the count would stay
  // 0.
  frames(2);
  EXPECT_EQ(still, 1);
}

TEST_F(UIActionTest, ACompletionFunctionMayDropItsOwnAction) {
  ASSERT_NE(load("ui/menu.json"), nullptr);
  int calls = 0;
  ActionManagerEx::getInstance()->playActionByName("menu.json", "loop", gx::CallFunc::create([&] {
    // Counted first, because the action stores this function: releasing the action may free the
    // lambda together with its captures.
    ++calls;
    // This runs in the middle of the action's own completion check, which therefore needs the
    // action alive until the function has returned.
    ActionManagerEx::getInstance()->releaseActions();  // the last reference to the action
  }));
  frames(70);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("menu.json", "loop"), nullptr);
}

TEST_F(UIActionTest, ActionsOfAReleasedLayoutPlayHarmlessly) {
  ASSERT_NE(load("ui/menu.json", false), nullptr);
  frames(2);  // the autorelease pool frees the widget tree
  // The registry holds the action apart from the widget tree, so it is still found by name
  // although its target is gone.
  ActionObject* move = ActionManagerEx::getInstance()->playActionByName("menu.json", "move");
  ASSERT_NE(move, nullptr);
  frames(3);
  EXPECT_FALSE(move->isPlaying()) << "a track without its widget is done at once";
  move->updateToFrameByTime(0.5f);
  move->stop();
}

TEST_F(UIActionTest, ReloadingReplacesTheEntryAndStopsItsActions) {
  ASSERT_NE(load("ui/menu.json"), nullptr);
  ActionObject* first = ActionManagerEx::getInstance()->playActionByName("menu.json", "loop");
  ASSERT_NE(first, nullptr);
  // Two frames get the loop scheduled, so the reload meets a running action rather than an idle
  // one.
  frames(2);
  ASSERT_NE(load("ui/menu.json"), nullptr);
  ActionObject* second = ActionManagerEx::getInstance()->getActionByName("menu.json", "loop");
  EXPECT_NE(second, first) << "one entry, holding the second load's actions";
  frames(70);  // the first action, still scheduled when replaced, is stopped and freed safely
  EXPECT_EQ(ActionManagerEx::getInstance()->playActionByName("menu.json", "absent"), nullptr);
  EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("nothing.json", "move"), nullptr);
  ActionManagerEx::getInstance()->releaseActions();
  EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("menu.json", "move"), nullptr);
}

}  // namespace
