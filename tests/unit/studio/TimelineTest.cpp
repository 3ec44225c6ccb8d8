// Key frames, timelines and the timeline action, built by hand: what each frame kind writes on
// enter and apply, the seek and the step of a timeline, and the action's clock, ranges,
// listeners and clone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineNode.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"

using gx::Node;
using gx::Vec2;
namespace tl = studio::timeline;

namespace {

// A key frame that records what the timeline asks of it.
class ProbeFrame : public tl::Frame {
 public:
  // The frame is autoreleased, so a test that clears the pool has to retain it first. The log is
  // only borrowed and must outlive the frame and its clones.
  static ProbeFrame* create(unsigned int index, std::vector<std::string>* log, bool enterWhenPassed = false) {
    auto* frame = new ProbeFrame();
    frame->setFrameIndex(index);
    frame->_enterWhenPassed = enterWhenPassed;
    frame->_log = log;
    frame->autorelease();
    return frame;
  }
  // `next` is used without a null check: a timeline passes the frame itself when no later one
  // follows. Logging the current index beside the frame's own tells a frame that was passed from
  // one that was landed on.
  void onEnter(tl::Frame* next, int currentFrameIndex) override {
    _log->push_back("enter " + std::to_string(getFrameIndex()) + " next " + std::to_string(next->getFrameIndex()) +
                    " at " + std::to_string(currentFrameIndex));
  }
  void apply(float percent) override {
    char text[32];
    // Two decimals make the expected strings exact: 0.5 is logged as "0.50", whatever small
    // rounding the division left.
    std::snprintf(text, sizeof text, "apply %u %.2f", getFrameIndex(), percent);
    _log->push_back(text);
  }

 protected:
  // A clone reports into the same log as its source, so calls on either appear in one sequence.
  tl::Frame* cloneFrame() const override { return create(getFrameIndex(), _log); }
  std::vector<std::string>* _log = nullptr;
};

// Frames are added in the order given, without sorting, so that a test can also build a timeline
// whose indexes run backwards or repeat.
tl::Timeline* probeTimeline(const std::vector<unsigned int>& indexes, std::vector<std::string>* log,
                            bool enterWhenPassed = false) {
  tl::Timeline* timeline = tl::Timeline::create();
  for (unsigned int index : indexes) timeline->addFrame(ProbeFrame::create(index, log, enterWhenPassed));
  return timeline;
}

// Two frames of one kind on a node: entered at the first with the second next, then applied.
template <typename Kind, typename Setup>
Node* enterAndApply(Setup setup, float percent, bool tween = true) {
  Node* node = Node::create();
  Kind* first = Kind::create();
  Kind* second = Kind::create();
  setup(first, second);
  // Set after `setup`, so the `tween` argument decides even if the setup touched the flag.
  first->setTween(tween);
  first->setNode(node);
  // Entering has to come before applying: it is the only call that names the next key frame, while
  // apply receives just the percentage of the way towards it.
  first->onEnter(second, 0);
  first->apply(percent);
  return node;
}

// Only AListenerMayStopItsOwnAction draws frames. The other tests call frames, timelines or the
// action's step directly, so time moves exactly as far as they say, and the scene merely holds the
// running trees.
class TimelineTest : public ::testing::Test {
 protected:
  // Trees whose actions still run are cleaned up with them.
  void TearDown() override { engine_.scene()->removeAllChildrenWithCleanup(true); }

  gxtest::SceneHarness engine_{32, 32, gxtest::SceneHarness::View::Flat2D};
};

}  // namespace

// ---------------------------------------------------------------------------
// Key frames
// ---------------------------------------------------------------------------

TEST_F(TimelineTest, FramesBlendLinearlyTowardsTheNextKeyFrame) {
  auto positions = [](tl::PositionFrame* a, tl::PositionFrame* b) {
    a->setPosition(Vec2(0, 0));
    b->setPosition(Vec2(100, 50));
  };
  // Half way from (0, 0) to (100, 50) is (50, 25). The same pair with tween off must stay at the
  // first frame's (0, 0).
  EXPECT_EQ(enterAndApply<tl::PositionFrame>(positions, 0.5f)->getPosition(), Vec2(50, 25));
  EXPECT_EQ(enterAndApply<tl::PositionFrame>(positions, 0.5f, false)->getPosition(), Vec2(0, 0))
      << "without tween the value holds until the next key frame";

  // The first frame keeps the colour it was created with, white, so only the target needs setting.
  // The opacity check below shows that a colour frame at full alpha leaves the node opaque.
  Node* coloured = enterAndApply<tl::ColorFrame>([](tl::ColorFrame*, tl::ColorFrame* b) {
    b->setColor(gx::Color3B(0, 0, 0));
  }, 0.5f);
  EXPECT_EQ(coloured->getColor(), gx::Color3B(127, 127, 127)) << "255 - 127.5 truncates to 127";
  EXPECT_EQ(coloured->getOpacity(), 255);

  Node* faded = enterAndApply<tl::AlphaFrame>([](tl::AlphaFrame*, tl::AlphaFrame* b) { b->setAlpha(0); }, 0.25f);
  EXPECT_EQ(faded->getOpacity(), 191) << "255 - 63.75 truncates to 191";

  // The axes blend separately: x goes from 1 to 3 and is 2 half way, y goes from 2 to 3 and is
  // 2.5. setScale sets both axes of the target.
  Node* scaled = enterAndApply<tl::ScaleFrame>([](tl::ScaleFrame* a, tl::ScaleFrame* b) {
    a->setScaleX(1);
    a->setScaleY(2);
    b->setScale(3);
  }, 0.5f);
  EXPECT_FLOAT_EQ(scaled->getScaleX(), 2);
  EXPECT_FLOAT_EQ(scaled->getScaleY(), 2.5f);

  // A quarter of the way from 0 gives 40 * 0.25 = 10 and 80 * 0.25 = 20. The different targets
  // would reveal swapped axes.
  Node* skewed = enterAndApply<tl::RotationSkewFrame>([](tl::RotationSkewFrame*, tl::RotationSkewFrame* b) {
    b->setSkewX(40);
    b->setSkewY(80);
  }, 0.25f);
  EXPECT_FLOAT_EQ(skewed->getRotationSkewX(), 10);
  EXPECT_FLOAT_EQ(skewed->getRotationSkewY(), 20);

  // The last frame is entered with itself as next: nothing to blend, apply sets nothing.
  Node* node = Node::create();
  tl::ScaleFrame* last = tl::ScaleFrame::create();
  last->setScale(2);
  last->setNode(node);
  last->onEnter(last, 0);
  // Written after the enter, so that any write by apply would replace the 5 and be noticed.
  node->setScale(5);
  last->apply(0.5f);
  EXPECT_FLOAT_EQ(node->getScaleX(), 5);
}

TEST_F(TimelineTest, StepFramesWriteTheirValueOnEnter) {
  Node* node = Node::create();
  tl::VisibleFrame* hidden = tl::VisibleFrame::create();
  hidden->setVisible(false);
  tl::ZOrderFrame* ordered = tl::ZOrderFrame::create();
  ordered->setZOrder(7);
  tl::AnchorPointFrame* anchored = tl::AnchorPointFrame::create();
  anchored->setAnchorPoint(Vec2(0.25f, 0.75f));
  // apply is not called in this test, so the values checked below can only have been written by
  // onEnter. Each frame is its own next, as at the end of a timeline.
  for (tl::Frame* frame : std::vector<tl::Frame*>{hidden, ordered, anchored}) {
    frame->setNode(node);
    frame->onEnter(frame, 0);
  }
  EXPECT_FALSE(node->isVisible());
  EXPECT_EQ(node->getLocalZOrder(), 7);
  EXPECT_EQ(node->getAnchorPoint(), Vec2(0.25f, 0.75f));
}

TEST_F(TimelineTest, InnerActionSettersRefuseTheWrongModeAndLeaveTheFrameUnchanged) {
  tl::InnerActionFrame* frame = tl::InnerActionFrame::create();
  EXPECT_EQ(frame->getInnerActionType(), tl::SingleFrame);
  // The mode decides which setters work: a name is refused until entering by name is switched on,
  // and start and end indexes are refused once it is. A refused call throws before it stores
  // anything, so the start stays 3 and the end 0.
  EXPECT_THROW(frame->setAnimationName("walk"), std::exception);
  frame->setStartFrameIndex(3);
  frame->setEnterWithName(true);
  EXPECT_THROW(frame->setStartFrameIndex(9), std::exception);
  EXPECT_THROW(frame->setEndFrameIndex(9), std::exception);
  EXPECT_EQ(frame->getStartFrameIndex(), 3);
  EXPECT_EQ(frame->getEndFrameIndex(), 0);
  EXPECT_NO_THROW(frame->setAnimationName("walk"));
  EXPECT_EQ(tl::InnerActionFrame::AnimationAllName, "-- ALL --");
}

TEST_F(TimelineTest, ClonesKeepTheirKindValuesIndexAndTween) {
  tl::EventFrame* event = tl::EventFrame::create();
  event->setEvent("boom");
  event->setFrameIndex(12);
  event->setTween(false);
  tl::EventFrame* copy = event->clone();
  EXPECT_EQ(copy->getEvent(), "boom");
  EXPECT_EQ(copy->getFrameIndex(), 12u);
  EXPECT_FALSE(copy->isTween());
  // The test never sets this flag: an event frame has it from creation, which lets an event fire
  // even when a long step jumps over its index.
  EXPECT_TRUE(copy->isEnterWhenPassed());

  tl::InnerActionFrame* named = tl::InnerActionFrame::create();
  // Must precede setAnimationName, which throws while the frame is not in the mode for names.
  named->setEnterWithName(true);
  named->setAnimationName("walk");
  named->setInnerActionType(tl::LoopAction);
  // Cloning through the base pointer checks that the call is virtual: the result is typed as a
  // plain Frame, but must still be an InnerActionFrame underneath.
  tl::Frame* namedCopy = static_cast<tl::Frame*>(named)->clone();
  ASSERT_NE(dynamic_cast<tl::InnerActionFrame*>(namedCopy), nullptr);
  EXPECT_EQ(static_cast<tl::InnerActionFrame*>(namedCopy)->getInnerActionType(), tl::LoopAction);
}

TEST_F(TimelineTest, AFrameWhoseNodeWasFreedWritesNothing) {
  tl::PositionFrame* first = tl::PositionFrame::create();
  tl::PositionFrame* second = tl::PositionFrame::create();
  second->setPosition(Vec2(10, 10));
  {
    struct OwnNode : Node {};
    // Made with new instead of create, so the test holds the reference itself and can choose when
    // to give it up.
    Node* node = new OwnNode();
    node->init();
    first->setNode(node);
    EXPECT_EQ(first->getNode(), node);
    node->release();
    // The frames are autoreleased, so clearing the pool would free them along with the node. These
    // references keep them alive for the checks and are given back at the end of the test.
    first->retain();
    second->retain();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the frame ends: the node goes
  }
  // The frame notices that its node is gone and reports null instead of a dangling pointer. Enter
  // and apply depend on this to skip their writes.
  EXPECT_EQ(first->getNode(), nullptr);
  first->onEnter(second, 0);  // under ASan: no write to the freed node
  first->apply(0.5f);
  first->release();
  second->release();
}

// ---------------------------------------------------------------------------
// Timeline: seek and step
// ---------------------------------------------------------------------------

TEST_F(TimelineTest, SeeksFindTheKeyFrameOfAnyIndex) {
  struct Case {
    std::vector<unsigned int> frames;
    int seekTo;
    std::vector<std::string> expected;
  };
  // Between two keys the percentage is the share of the interval: seeking 15 between 10 and 20
  // gives 5 / 10 = 0.50. Past the last key, that frame is its own next, at 0. Before the first
  // key, the first frame is entered with itself as next, and seeking 3 with a key at 5 gives 3 / 5
  // = 0.60.
  const Case cases[] = {
      {{0, 10, 20}, 15, {"enter 10 next 20 at 15", "apply 10 0.50"}},
      {{0, 10, 20}, 25, {"enter 20 next 20 at 25", "apply 20 0.00"}},
      {{5, 10}, 3, {"enter 5 next 5 at 3", "apply 5 0.60"}},
      {{0}, 7, {"enter 0 next 0 at 7", "apply 0 0.00"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    tl::Timeline* timeline = probeTimeline(c.frames, &log);
    timeline->gotoFrame(c.seekTo);
    EXPECT_EQ(log, c.expected) << "seek to " << c.seekTo;
    log.clear();
    timeline->gotoFrame(c.seekTo);
    // The one entry left is the apply: values are written again on each seek, but a frame is
    // entered only when the interval changes.
    EXPECT_EQ(log.size(), 1u) << "a second seek into the same interval enters nothing";
  }
}

TEST_F(TimelineTest, StepsEnterPassedEventFramesWithTheirOwnIndex) {
  std::vector<std::string> log;
  tl::Timeline* timeline = probeTimeline({0, 10, 20}, &log, true);
  timeline->gotoFrame(0);
  log.clear();
  timeline->stepToFrame(5);
  EXPECT_EQ(log, (std::vector<std::string>{"apply 0 0.50"})) << "inside the interval: no enter";
  log.clear();
  // The step from 5 to 25 jumps over two keys. Each is entered with its own index, 10 and 20,
  // where a seek would enter only the last one, at 25. Only the frame the step ends on is applied.
  timeline->stepToFrame(25);
  EXPECT_EQ(log, (std::vector<std::string>{"enter 10 next 20 at 10", "enter 20 next 20 at 20", "apply 20 0.00"}));
}

TEST_F(TimelineTest, FramesOutOfOrderNeverHangTheSeekOrTheStep) {
  std::vector<std::string> log;
  // The first key has the highest index and 10 occurs twice, so a search that expects rising
  // indexes can find no interval that fits.
  tl::Timeline* timeline = probeTimeline({30, 10, 20, 10}, &log, true);
  // The indexes jump forwards and backwards, beyond the last key and below zero. No particular
  // result is expected, only that every call returns and something was logged.
  for (int index : {0, 5, 15, 25, 35, 12, 3, 40, -1}) {
    timeline->gotoFrame(index);
    timeline->stepToFrame(index);
  }
  EXPECT_FALSE(log.empty());
}

TEST_F(TimelineTest, InsertRemoveAndCloneKeepTheList) {
  std::vector<std::string> log;
  tl::Timeline* timeline = probeTimeline({0, 10}, &log);
  timeline->setActionTag(7);
  ProbeFrame* extra = ProbeFrame::create(5, &log);
  // A list of two accepts positions 0 to 2, so -1 and 3 are the nearest values outside on either
  // side. A refused frame must not be left pointing at the timeline.
  for (int outside : {-1, 3}) {
    timeline->insertFrame(extra, outside);
    EXPECT_EQ(timeline->getFrames().size(), 2) << outside;
    EXPECT_EQ(extra->getTimeline(), nullptr);
  }
  timeline->insertFrame(extra, 1);
  EXPECT_EQ(timeline->getFrames().at(1), extra);
  EXPECT_EQ(extra->getTimeline(), timeline);

  Node* node = Node::create();
  timeline->setNode(node);
  // The copy has its own frames and keeps the tag but not the node, so that it can be bound to
  // another tree by that tag.
  tl::Timeline* copy = timeline->clone();
  ASSERT_EQ(copy->getFrames().size(), 3);
  EXPECT_EQ(copy->getActionTag(), 7);
  EXPECT_EQ(copy->getNode(), nullptr);
  EXPECT_EQ(copy->getFrames().at(1)->getFrameIndex(), 5u);
  EXPECT_NE(copy->getFrames().at(1), extra);

  timeline->removeFrame(extra);
  EXPECT_EQ(timeline->getFrames().size(), 2);
  EXPECT_EQ(extra->getTimeline(), nullptr);
}

// ---------------------------------------------------------------------------
// The action
// ---------------------------------------------------------------------------

namespace {

// A tree with one child carrying action tag 7, an action with a position timeline on it.
struct Played {
  // Plain pointers that own nothing: they are good only while the tree stays in the scene and the
  // action stays in use.
  Node* root;
  Node* child;
  tl::ActionTimeline* action;
};

// The position runs from 0 at frame 0 to `duration` at the last frame, so the child's x equals the
// frame number: at frame 30 of 60 it is 30. Tests use it to see which frame was applied.
Played playedTree(gx::Scene* scene, int duration) {
  Node* root = Node::create();
  Node* child = Node::create();
  // Binding goes by this number: the timeline below has the same tag 7, and that is how it finds
  // this child in the tree.
  child->setUserObject(tl::ActionTimelineData::create(7));
  root->addChild(child);
  scene->addChild(root);
  tl::ActionTimeline* action = tl::ActionTimeline::create();
  action->setDuration(duration);
  tl::Timeline* timeline = tl::Timeline::create();
  timeline->setActionTag(7);
  tl::PositionFrame* from = tl::PositionFrame::create();
  tl::PositionFrame* to = tl::PositionFrame::create();
  to->setFrameIndex(static_cast<unsigned int>(duration));
  to->setPosition(Vec2(static_cast<float>(duration), 0));
  timeline->addFrame(from);
  timeline->addFrame(to);
  action->addTimeline(timeline);
  // Added a second time on purpose, for the check that the action holds a timeline once.
  action->addTimeline(timeline);
  // Starting the action is what binds its timelines to nodes, so they have to be added before
  // this. One added later needs setNode by hand.
  root->runAction(action);
  return {root, child, action};
}

}  // namespace

TEST_F(TimelineTest, StartingBindsTheTimelinesOfTheTagAndTheClockCountsFrames) {
  Played played = playedTree(engine_.scene(), 60);
  EXPECT_EQ(played.action->getTimelines().size(), 1) << "a timeline added twice is there once";
  EXPECT_EQ(played.action->getTimelines().at(0)->getNode(), played.child);

  int lastFrameCalls = 0;
  played.action->setLastFrameCallFunc([&] { ++lastFrameCalls; });
  played.action->gotoFrameAndPlay(0, 60, false);
  const float interval = tl::ActionTimeline::kFrameInterval;
  // A hair over one frame a step, so that sums of steps never fall a rounding short of a frame.
  const float step = interval * 1.001f;
  // Thirty steps of 1.001 frames come to 30.03, which counts as frame 30. The 40 steps that follow
  // would reach about 70, so the range ends on the way and its listener is called once.
  for (int i = 0; i < 30; ++i) played.action->step(step);
  EXPECT_EQ(played.action->getCurrentFrame(), 30);
  EXPECT_NEAR(played.child->getPositionX(), 30, 0.5f);
  for (int i = 0; i < 40; ++i) played.action->step(step);
  EXPECT_EQ(lastFrameCalls, 1);
  EXPECT_FALSE(played.action->isPlaying());
  // The clock is set to the exact end of the range and does not keep the overshoot of the last
  // step.
  EXPECT_EQ(played.action->getTime(), static_cast<double>(60 * interval));

  played.action->setTimeSpeed(2);
  played.action->gotoFrameAndPlay(0, 60, true);
  played.action->step(step);
  EXPECT_EQ(played.action->getCurrentFrame(), 2) << "speed 2: two frames per step";
  // With the step above this makes 32 steps of about 2.002 frames, some 64 in all. The end at 60
  // is crossed once, which raises the count from 1 to 2.
  for (int i = 0; i < 31; ++i) played.action->step(step);
  EXPECT_EQ(lastFrameCalls, 2);
  EXPECT_TRUE(played.action->isPlaying()) << "looping restarts the range";

  played.action->setTimeSpeed(0);
  played.action->gotoFrameAndPlay(0);
  for (int i = 0; i < 10; ++i) played.action->step(step);
  EXPECT_EQ(played.action->getCurrentFrame(), 0) << "speed 0 never advances";
}

// Steps that bring the clock a hair past one second, 60 frames of 1/60 s but not yet 60 frame
// intervals of 0.016666668 s, count as frame 59 and do not end the range: the range ends on
// frame 60, whose values are shown.
TEST_F(TimelineTest, ARangeEndsOnItsLastFrame) {
  Played played = playedTree(engine_.scene(), 60);
  int lastFrameCalls = 0;
  played.action->setLastFrameCallFunc([&] { ++lastFrameCalls; });
  played.action->gotoFrameAndPlay(0, 60, false);
  played.action->step(0.9f);
  played.action->step(0.10000003f);
  EXPECT_EQ(played.action->getCurrentFrame(), 59);
  // Stops at the first listener call, so the frame read below is the one the range ended on. The
  // limit of 10 keeps a range that never ends from hanging the test.
  for (int i = 0; i < 10 && lastFrameCalls == 0; ++i) played.action->step(tl::ActionTimeline::kFrameInterval);
  EXPECT_EQ(lastFrameCalls, 1);
  EXPECT_FALSE(played.action->isPlaying());
  EXPECT_EQ(played.action->getCurrentFrame(), 60);
  EXPECT_FLOAT_EQ(played.child->getPositionX(), 60) << "the last frame's values";
}

TEST_F(TimelineTest, RangesPausesAndNamedAnimations) {
  Played played = playedTree(engine_.scene(), 30);
  tl::ActionTimeline* action = played.action;
  action->gotoFrameAndPlay(10);
  EXPECT_EQ(action->getStartFrame(), 10);
  // With only a start given, the range runs to the action's duration of 30.
  EXPECT_EQ(action->getEndFrame(), 30);
  EXPECT_TRUE(action->isPlaying());

  action->gotoFrameAndPause(5);
  EXPECT_FALSE(action->isPlaying());
  EXPECT_NEAR(played.child->getPositionX(), 5, 0.01f);
  // A whole second is worth 60 frames, twice the duration, and still must not move a paused
  // action.
  action->step(1.0f);
  EXPECT_EQ(action->getCurrentFrame(), 5);
  action->setCurrentFrame(100);
  EXPECT_EQ(action->getCurrentFrame(), 5) << "outside the range nothing changes";

  action->addAnimationInfo(tl::AnimationInfo("walk", 10, 20));
  action->addAnimationInfo(tl::AnimationInfo("walk", 1, 2));
  EXPECT_EQ(action->getAnimationInfo("walk").startIndex, 10) << "the first info of a name stays";
  // An unknown name gives an info with an empty name and does not throw. Playing such a name
  // leaves the action paused, as the next check shows.
  EXPECT_EQ(action->getAnimationInfo("absent").name, "");
  action->play("absent", true);
  EXPECT_FALSE(action->isPlaying());
  action->play("walk", false);
  EXPECT_EQ(action->getStartFrame(), 10);
  EXPECT_EQ(action->getEndFrame(), 20);
  // No step was made since play, so starting a named animation applies the values of its first
  // frame at once.
  EXPECT_NEAR(played.child->getPositionX(), 10, 0.01f);
  action->removeAnimationInfo("walk");
  EXPECT_FALSE(action->IsAnimationInfoExists("walk"));
}

TEST_F(TimelineTest, ActionsWithoutDurationOrTimelinesNeverAdvance) {
  tl::ActionTimeline* empty = tl::ActionTimeline::create();
  empty->setDuration(60);
  int calls = 0;
  empty->setLastFrameCallFunc([&] { ++calls; });
  Node* node = Node::create();
  engine_.scene()->addChild(node);
  node->runAction(empty);
  empty->gotoFrameAndPlay(0, 1, false);
  // Ten steps of 0.1 s are a full second against a range that ends at frame 1. The action has a
  // duration but no timelines, so neither the clock nor the listener may move.
  for (int i = 0; i < 10; ++i) empty->step(0.1f);
  EXPECT_EQ(empty->getCurrentFrame(), 0);
  EXPECT_EQ(calls, 0);
}

TEST_F(TimelineTest, EventFramesFireOnlyInsideTheRangeOnceReached) {
  Played played = playedTree(engine_.scene(), 60);
  tl::Timeline* events = tl::Timeline::create();
  events->setActionTag(7);
  tl::EventFrame* early = tl::EventFrame::create();
  early->setFrameIndex(10);
  early->setEvent("early");
  tl::EventFrame* inside = tl::EventFrame::create();
  inside->setFrameIndex(30);
  inside->setEvent("inside");
  events->addFrame(early);
  events->addFrame(inside);
  played.action->addTimeline(events);
  // The action is already running, so this late timeline missed the binding at the start and gets
  // its node here.
  events->setNode(played.child);
  std::vector<std::string> fired;
  played.action->setFrameEventCallFunc(
      [&](tl::Frame* frame) { fired.push_back(static_cast<tl::EventFrame*>(frame)->getEvent()); });

  played.action->gotoFrameAndPlay(20, 40, false);
  // Entered by hand while the action still stands at frame 20, before the event's frame 30, so the
  // event must be held back.
  inside->onEnter(inside, 29);
  EXPECT_TRUE(fired.empty()) << "not yet reached";
  // Twenty-five steps from frame 20 would lead to about 45, enough to pass the event at 30 and
  // reach the end at 40.
  for (int i = 0; i < 25; ++i) played.action->step(tl::ActionTimeline::kFrameInterval);
  EXPECT_EQ(fired, (std::vector<std::string>{"inside"})) << "the frame at 10 is below the range";
}

TEST_F(TimelineTest, AListenerMayStopItsOwnAction) {
  Played played = playedTree(engine_.scene(), 10);
  // The listener is called from inside the action's step and removes the action from its node
  // there. The step therefore has to finish even if that took away the last reference to the
  // action.
  played.action->setLastFrameCallFunc([&] { played.root->stopAllActions(); });
  played.action->gotoFrameAndPlay(0, 10, true);
  // Three draws stay inside the 10 frames of the range; the 30 after them pass its end, where the
  // listener runs. The range loops, so without the stop the action would still be running at the
  // end.
  for (int i = 0; i < 3; ++i) engine_.drawFrame();
  for (int i = 0; i < 30; ++i) engine_.drawFrame();  // under ASan: the step that stopped it ends safely
  EXPECT_EQ(played.root->getNumberOfRunningActions(), 0);
}

TEST_F(TimelineTest, ClonesHoldTheirTimelinesInTagOrder) {
  tl::ActionTimeline* action = tl::ActionTimeline::create();
  action->setDuration(40);
  action->setTimeSpeed(0.5f);
  // The tags are added out of order so that the clone's order of 3, 5, 9 cannot come from copying
  // the list as it stands.
  for (int tag : {9, 3, 5}) {
    tl::Timeline* timeline = tl::Timeline::create();
    timeline->setActionTag(tag);
    action->addTimeline(timeline);
  }
  action->addAnimationInfo(tl::AnimationInfo("b", 1, 2));
  action->addAnimationInfo(tl::AnimationInfo("a", 3, 4));
  // The source is playing when it is cloned, while the copy must start out stopped: settings are
  // carried over, the state of play is not.
  action->gotoFrameAndPlay(2);
  tl::ActionTimeline* copy = action->clone();
  EXPECT_EQ(copy->getDuration(), 40);
  EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 0.5f);
  EXPECT_FALSE(copy->isPlaying());
  ASSERT_EQ(copy->getTimelines().size(), 3);
  std::vector<int> tags;
  for (tl::Timeline* timeline : copy->getTimelines()) tags.push_back(timeline->getActionTag());
  EXPECT_EQ(tags, (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(copy->getAnimationInfo("a").endIndex, 4);
}

TEST_F(TimelineTest, TheTimelineNodeAdoptsItsRoot) {
  Node* parent = Node::create();
  Node* root = Node::create();
  parent->addChild(root);
  tl::ActionTimeline* action = tl::ActionTimeline::create();
  // The root already has a parent here, so create has to take it out of that parent before it can
  // become the holder's child.
  tl::ActionTimelineNode* holder = tl::ActionTimelineNode::create(root, action);
  EXPECT_EQ(parent->getChildrenCount(), 0);
  EXPECT_EQ(root->getParent(), holder);
  EXPECT_EQ(holder->getActionTimeline(), action);
  Node* other = Node::create();
  holder->setRoot(other);
  EXPECT_EQ(holder->getRoot(), other);
  // Still one child: setting a root replaces the old one and does not add a second beside it.
  EXPECT_EQ(holder->getChildrenCount(), 1);
  // Null is accepted for both arguments and gives a holder without children.
  EXPECT_EQ(tl::ActionTimelineNode::create(nullptr, nullptr)->getChildrenCount(), 0);
}

// An init called again with a root that is the timeline node or one of its ancestors would take
// that root from its place, then be refused as a child: refused first, nothing moved.
TEST_F(TimelineTest, TheTimelineNodeRefusesARootThatLeadsBackToIt) {
  Node* top = Node::create();
  Node* parent = Node::create();
  top->addChild(parent);
  Node* root = Node::create();
  tl::ActionTimeline* action = tl::ActionTimeline::create();
  tl::ActionTimelineNode* holder = tl::ActionTimelineNode::create(root, action);
  parent->addChild(holder);
  // The chain is top, parent, holder, root. The three candidates are the holder itself, its parent
  // and its grandparent, each of which would close a loop if it became the holder's child.
  for (Node* refused : {static_cast<Node*>(holder), parent, top}) {
    // A new capture for each candidate, so a message logged for an earlier one cannot satisfy this
    // check.
    gxtest::LogCapture logged;
    EXPECT_FALSE(holder->init(refused, nullptr));
    EXPECT_TRUE(logged.contains("ActionTimelineNode::init: the root is this node, one of its ancestors or "
                                "draws one"));
    EXPECT_EQ(holder->getRoot(), root);
    // The refused init was given a null action, so finding the old one here shows that the refusal
    // comes before either argument is stored.
    EXPECT_EQ(holder->getActionTimeline(), action);
    EXPECT_EQ(holder->getParent(), parent);
    EXPECT_EQ(parent->getParent(), top);
    EXPECT_EQ(root->getParent(), holder);
  }
}
