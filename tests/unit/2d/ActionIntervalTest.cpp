// The interval time base and the composites: how Sequence, Repeat, RepeatForever, Spawn,
// ReverseTime and TargetedAction start, update and stop what they hold, frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/ActionEase.h"
#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionTransform.h"
#include "2d/Animate.h"
#include "support/LogCapture.h"
#include "unit/2d/ActionTestSupport.h"

using gx::DelayTime;
using gx::FiniteTimeAction;
using gx::MoveBy;
using gx::Node;
using gx::Repeat;
using gx::RepeatForever;
using gx::ReverseTime;
using gx::Sequence;
using gx::Spawn;
using gxtest::ActionTest;
using gxtest::Log;
using gxtest::RecordingInstant;
using gxtest::RecordingInterval;

namespace {

using gxtest::kEnd;

}  // namespace

// ---------------------------------------------------------------------------
// Time base
// ---------------------------------------------------------------------------

TEST_F(ActionTest, TheFirstStepOnlyStartsTheClockAndProgressIsClamped) {
  run(RecordingInterval::create("a", &log_, 1.0f));
  // The first 0.5 s is not counted: that step only starts the action and updates it with 0. The
  // three quarter steps then give 0.25, 0.5 and 0.75, so the action is still running.
  frames({0.5f, 0.25f, 0.25f, 0.25f});
  EXPECT_EQ(running(), 1);
  // 0.75 + 0.5 is 1.25 s, past the duration of 1 s, but the update gets 1 and the stop follows in
  // the same step.
  frames({0.5f});
  EXPECT_EQ(log_, (Log{"start a", "update a 0", "update a 0.25", "update a 0.5", "update a 0.75",
                       "update a 1", "stop a"}));
  EXPECT_EQ(running(), 0);

  // A negative progress counts as the start, a NaN one as the end.
  log_.clear();
  run(RecordingInterval::create("n", &log_, 1.0f));
  frames({0.0f, -5.0f, std::nanf("")});
  // No stop follows the NaN step, so receiving an update with 1 does not by itself end an action.
  EXPECT_EQ(log_, (Log{"start n", "update n 0", "update n 0", "update n 1"}));
}

TEST_F(ActionTest, AZeroDelayLastsTheShortestDurationAndEndsOnItsSecondFrame) {
  DelayTime* delay = run(DelayTime::create(0));
  EXPECT_EQ(delay->getDuration(), gx::kMinimumActionDuration);
  EXPECT_EQ(delay->getDuration(), 1.1920929e-7f);
  // A whole second is far longer than the duration, yet the action survives it, because the first
  // step only starts the clock. The next step, however short a normal frame is, ends it.
  frames({1.0f});
  EXPECT_EQ(running(), 1);
  frames({1.0f / 60});
  EXPECT_EQ(running(), 0);
}

// ---------------------------------------------------------------------------
// Sequence
// ---------------------------------------------------------------------------

TEST_F(ActionTest, SequenceRunsItsActionsOneAfterTheOther) {
  run(Sequence::create(RecordingInterval::create("a", &log_, 1), RecordingInterval::create("b", &log_, 1),
                       kEnd));
  // The third step lands exactly on the split, 1 s of 2 s. In that one step the first action gets
  // its final 1 and is stopped, and the second is started and updated with 0.
  frames({0, 0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_EQ(log_, (Log{"start a", "update a 0", "update a 0.5", "update a 1", "stop a", "start b",
                       "update b 0", "update b 0.5", "update b 1", "stop b"}));
}

TEST_F(ActionTest, AStepThatJumpsOverTheFirstActionStillRunsItToItsEnd) {
  // The inner sequence is first updated past its split when the outer one reaches it.
  auto* inner = Sequence::create(RecordingInterval::create("a", &log_, 1),
                                 RecordingInterval::create("b", &log_, 1), kEnd);
  run(Sequence::create(RecordingInterval::create("x", &log_, 1), inner, kEnd));
  // The outer sequence lasts 3 s and splits at 1/3. At 2.5 s its progress is 0.8333, which is
  // (0.8333 - 0.3333) / 0.6667 = 0.75 for the inner one. That is past the inner split of 0.5, so
  // "a" is started, given its 1 and stopped without any earlier update, and "b" gets 0.5.
  frames({0, 2.5f});
  EXPECT_EQ(log_, (Log{"start x", "update x 0", "update x 1", "stop x", "start a", "update a 1", "stop a",
                       "start b", "update b 0.5"}));
}

TEST_F(ActionTest, ReverseTimeFeedsASequenceFromTheEndAndRewindsIntoItsFirstAction) {
  auto* sequence = Sequence::create(RecordingInterval::create("a", &log_, 1),
                                    RecordingInterval::create("b", &log_, 1), kEnd);
  run(ReverseTime::create(sequence));
  // The whole lasts 2 s, and the sequence sees 1 minus the progress. The first step feeds it 1, so
  // "a" is run to its end before "b" starts there. At 0.5 s it sees 0.75, which is 0.5 for "b". At
  // 1.5 s it sees 0.25: "b" is taken back to 0 and stopped before "a" is started again at 0.5. At
  // 2 s "a" returns to 0.
  frames({0, 0.5f, 1.0f, 0.5f});
  EXPECT_EQ(log_, (Log{"start a", "update a 1", "stop a", "start b", "update b 1", "update b 0.5",
                       "update b 0", "stop b", "start a", "update a 0.5", "update a 0", "stop a"}));
}

TEST_F(ActionTest, SequenceShapes) {
  // One timed action: paired with the zero-length filler, split at the very end.
  Sequence* one = Sequence::create(RecordingInterval::create("a", &log_, 1), kEnd);
  ASSERT_NE(one, nullptr);
  EXPECT_FLOAT_EQ(one->getDuration(), 1);
  run(one);
  frames({0, 0.5f, 0.5f});
  EXPECT_EQ(log_, (Log{"start a", "update a 0", "update a 0.5", "update a 1", "stop a"}));
  // The filler neither shows in the log nor costs a further frame: the sequence ends in the same
  // step as its only action.
  EXPECT_EQ(running(), 0);

  // An instant first action: split 0, so the first update runs it before the second starts.
  log_.clear();
  run(Sequence::create(RecordingInstant::create("i", &log_), RecordingInterval::create("b", &log_, 1), kEnd));
  frames({0});
  EXPECT_EQ(log_, (Log{"start i", "update i 1", "stop i", "start b", "update b 0"}));
  // With nothing timed inside, the sequence still gets the shortest duration instead of 0, like
  // the zero delay above.
  EXPECT_EQ(Sequence::create(RecordingInstant::create("i", &log_), kEnd)->getDuration(),
            gx::kMinimumActionDuration);

  // Lists fold from the left and the vector form matches the argument list.
  manager_->removeAllActions();
  gx::Vector<FiniteTimeAction*> list;
  // The three lasts 1 s each and are paired as ((p, q), r), so the outer split is at 2/3 and the
  // inner one at 1/2.
  for (const char* name : {"p", "q", "r"}) list.pushBack(RecordingInterval::create(name, &log_, 1));
  Sequence* folded = Sequence::create(list);
  ASSERT_NE(folded, nullptr);
  EXPECT_FLOAT_EQ(folded->getDuration(), 3);
  // Emptied just before the run, so the log holds only what the folded sequence does.
  log_.clear();
  run(folded);
  // 1.5 s of 3 s is 0.5 for the outer pair and 0.5 / 0.6667 = 0.75 for the inner one: "p" is
  // completed and "q" stands at 0.5. The last step jumps to the end, where "q" gets its 1 and "r"
  // is started and receives only the final 1.
  frames({0, 1.5f, 1.5f});
  EXPECT_EQ(log_, (Log{"start p", "update p 0", "update p 1", "stop p", "start q", "update q 0.5",
                       "update q 1", "stop q", "start r", "update r 1", "stop r"}));
  // An empty list has nothing to fold and yields null, so callers must check the result.
  EXPECT_EQ(Sequence::create(gx::Vector<FiniteTimeAction*>()), nullptr);
}

// ---------------------------------------------------------------------------
// Repeat
// ---------------------------------------------------------------------------

TEST_F(ActionTest, RepeatFinishesEachLapAndRestartsItsActionInPlace) {
  run(Repeat::create(RecordingInterval::create("r", &log_, 1), 3));
  // Three laps of 1 s make 3 s, so a lap ends at each third of the progress. These steps reach
  // 0.25, 0.5 and 0.75; the second and the third each cross a lap end, where the action gets 1, is
  // stopped and is started again on the same object.
  frames({0, 0.75f, 0.75f, 0.75f});
  EXPECT_EQ(running(), 1);  // done only when the third lap is counted
  // Reaches 3 s. The log closes with two stops: one ends the last lap, the other comes when the
  // Repeat itself is stopped.
  frames({0.75f});
  EXPECT_EQ(running(), 0);
  // Just after a lap ends the inner action gets the repeat's progress since that lap began
  // (0.5 - 1/3), not the lap's own progress.
  EXPECT_EQ(log_, (Log{"start r", "update r 0", "update r 0.75", "update r 1", "stop r", "start r",
                       "update r 0.1667", "update r 1", "stop r", "start r", "update r 0.08333", "update r 1",
                       "stop r", "stop r"}));

  log_.clear();
  auto* inner = RecordingInterval::create("s", &log_, 1);
  Repeat* repeat = Repeat::create(inner, 3);
  // Driven by hand instead of through the manager, so that exact progress values can be fed in.
  repeat->startWithTarget(node_);
  // Inside the first lap the action gets the lap's own progress: 0.3 * 3 = 0.9.
  repeat->update(0.3f);
  EXPECT_FLOAT_EQ(inner->lastUpdate, 0.9f);
  repeat->update(0.4f);
  EXPECT_NEAR(inner->lastUpdate, 0.4f - 1.0f / 3, 1e-6);
  // No lap ends between 0.4 and 0.5, so the lap's own progress is back: 0.5 * 3 = 1.5, which is
  // half of the second lap.
  repeat->update(0.5f);
  EXPECT_FLOAT_EQ(inner->lastUpdate, 0.5f);
}

TEST_F(ActionTest, RepeatOfAnInstantActionRunsItOnceLessAndItsCopiesKeepTheLaps) {
  struct Case {
    unsigned int times;
    int calls;  // an instant action's first run would fall before the clock starts
  };
  // A count of n gives n - 1 calls, and counts of 0 and 1 both give none.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{5, 4}}) {
    int calls = 0;
    Repeat* repeat = Repeat::create(gx::CallFunc::create([&calls] { ++calls; }), c.times);
    ASSERT_NE(repeat, nullptr);
    // Made before the original runs, so both copies begin with no laps counted. They share the
    // lambda's reference to calls, which is why the counter is set back before each run.
    Repeat* copies[] = {repeat->clone(), repeat->reverse()};
    run(repeat);
    frames({0});
    if (c.times <= 1) {
      EXPECT_EQ(running(), 0) << c.times;  // a count of 0 ends at once
    }
    frames({0.1f, 0.1f});
    EXPECT_EQ(calls, c.calls) << c.times;
    for (Repeat* copy : copies) {
      calls = 0;
      run(copy);
      frames({0, 0.1f, 0.1f});
      EXPECT_EQ(calls, c.calls) << c.times;
    }
    EXPECT_EQ(running(), 0);
  }
}

// ---------------------------------------------------------------------------
// RepeatForever
// ---------------------------------------------------------------------------

TEST_F(ActionTest, RepeatForeverCarriesTheOvershootIntoTheNextRun) {
  auto* move = MoveBy::create(1, gx::Vec2(100, 0));
  RepeatForever* forever = run(RepeatForever::create(move));
  // It reports no length of its own. A composite that holds it therefore reserves no time for it,
  // which the next test relies on.
  EXPECT_EQ(forever->getDuration(), 0);
  // The step passes the end by 0.25 s. The move is finished at 100, restarted from there and
  // advanced by the rest, which gives 100 + 25.
  frames({0, 1.25f});
  EXPECT_FLOAT_EQ(node_->getPositionX(), 125);  // the end, then 0.25 s into the next run
  EXPECT_FLOAT_EQ(move->getElapsed(), 0.25f);
  // The run stands at 0.25 s, so 3.5 s more make 3.75 s. The current run ends at 200 and only the
  // remainder of the overshoot is carried over: 200 + 75 is 275. The two whole runs within the
  // 2.75 s are dropped, not played.
  frames({3.5f});  // 2.75 s past the end: 0.75 s into the next run
  EXPECT_FLOAT_EQ(move->getElapsed(), 0.75f);
  EXPECT_FLOAT_EQ(node_->getPositionX(), 275);
  EXPECT_FALSE(forever->isDone());
}

TEST_F(ActionTest, RepeatForeverInsideACompositeOnlyStartsItsAction) {
  run(Sequence::create(RepeatForever::create(RecordingInterval::create("f", &log_, 1)),
                       RecordingInterval::create("b", &log_, 1), kEnd));
  // With a length of 0 for the first action, the split is at 0 and the second starts in the very
  // first step. The log has no update for "f": the composite starts it but the repetition never
  // advances it.
  frames({0, 0.5f});
  EXPECT_EQ(log_, (Log{"start f", "start b", "update b 0", "update b 0.5"}));
}

// ---------------------------------------------------------------------------
// Spawn, ReverseTime, TargetedAction
// ---------------------------------------------------------------------------

TEST_F(ActionTest, SpawnPadsTheShorterActionSoBothSeeTheSameProgress) {
  Spawn* spawn =
      run(Spawn::create(MoveBy::create(1, gx::Vec2(30, 0)), MoveBy::create(3, gx::Vec2(0, 30)), kEnd));
  EXPECT_FLOAT_EQ(spawn->getDuration(), 3);
  // 0.75 s of 3 s is a progress of 0.25. The short move must still run at its own speed, so it has
  // covered 0.75 of its 30 points.
  frames({0, 0.75f});
  EXPECT_FLOAT_EQ(node_->getPositionX(), 22.5f);
  frames({0.75f});  // 1.5 s: the short move ended at a third
  EXPECT_FLOAT_EQ(node_->getPositionX(), 30);
  EXPECT_FLOAT_EQ(node_->getPositionY(), 15);
  frames({1.5f});
  EXPECT_FLOAT_EQ(node_->getPositionY(), 30);
  EXPECT_EQ(running(), 0);
}

TEST_F(ActionTest, ReverseTimePlaysAMoveFromItsEndAndReversesIntoTheMoveItself) {
  auto* move = MoveBy::create(1, gx::Vec2(100, 0));
  ReverseTime* backwards = run(ReverseTime::create(move));
  // At progress 0 the move is given its end, so the node jumps to 100 at once and then travels
  // back.
  frames({0});
  EXPECT_FLOAT_EQ(node_->getPositionX(), 100);
  frames({0.5f});
  EXPECT_FLOAT_EQ(node_->getPositionX(), 50);
  frames({0.5f});
  EXPECT_FLOAT_EQ(node_->getPositionX(), 0);

  // Reversing a reversal gives back a forward move instead of wrapping it twice. It is a copy, so
  // running it does not touch the original's state.
  auto* forwards = dynamic_cast<MoveBy*>(backwards->reverse());
  ASSERT_NE(forwards, nullptr);
  EXPECT_NE(forwards, move);
  run(forwards);
  frames({0, 1});
  EXPECT_FLOAT_EQ(node_->getPositionX(), 100);
}

TEST_F(ActionTest, TargetedActionChangesItsForcedTargetAndKeepsItsOwnTargetWhenStopped) {
  Node* other = Node::create();
  auto* move = MoveBy::create(1, gx::Vec2(10, 0));
  auto* targeted = run(gx::TargetedAction::create(other, move));
  // The manager lets go of the action when it is done, and its target is read after that.
  targeted->retain();
  EXPECT_EQ(targeted->getForcedTarget(), other);
  // The action runs on node_, but the move inside it changes the other node; node_ only lends it
  // the clock.
  frames({0, 1});
  EXPECT_EQ(running(), 0);
  EXPECT_FLOAT_EQ(other->getPositionX(), 10);
  EXPECT_FLOAT_EQ(node_->getPositionX(), 0);
  EXPECT_EQ(move->getTarget(), nullptr);    // the inner action was stopped
  EXPECT_EQ(targeted->getTarget(), node_);  // its own target stays
  targeted->release();
}

// ---------------------------------------------------------------------------
// Re-entrancy and refusals
// ---------------------------------------------------------------------------

TEST_F(ActionTest, ASequenceThatStopsAllItsNodesActionsFromItsOwnStepSurvivesTheWalk) {
  Node* node = node_;
  run(Sequence::create(DelayTime::create(0.1f), gx::CallFuncN::create([](Node* n) { n->stopAllActions(); }),
                       MoveBy::create(1, gx::Vec2(10, 0)), kEnd));
  // Added after the sequence on the same node, so the manager's walk would come to it next, after
  // the callback has removed it.
  auto* later = run(MoveBy::create(1, gx::Vec2(0, 10)));
  // With the pool empty, the removal inside the callback could drop the last reference to the
  // sequence while its own step is still executing. Without this line the pool would keep it alive
  // and hide that case.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // only the manager holds them now
  (void)later;
  // The second step reaches 0.2 s, past the 0.1 s delay, so the callback fires in the middle of
  // the sequence's update.
  frames({0, 0.2f});
  EXPECT_EQ(running(), 0);
  EXPECT_FLOAT_EQ(node->getPositionY(), 0);  // the action after it never ran
  // The sequence may still complete the step it is in after the callback, so x is not assumed to
  // be 0. What counts is that a later step no longer changes it.
  const float x = node->getPositionX();
  frames({0.5f});
  EXPECT_FLOAT_EQ(node->getPositionX(), x);
}

TEST_F(ActionTest, MissingInnerActionsAndMissingReversesAreRefused) {
  // Has to exist before the table below, since the refusals are logged while its rows are being
  // built.
  gxtest::LogCapture logs;
  auto* some = MoveBy::create(1, gx::Vec2(1, 1));
  // Has no reverse. A wrapper that reverses by creating itself anew around the inner reverse then
  // passes null to its own create, which is why the later rows expect the same messages as the
  // direct calls.
  auto* noReverse = gx::RotateTo::create(1, 90);
  ASSERT_EQ(noReverse->reverse(), nullptr);
  const std::string required = ": an inner action is required";
  const std::vector<std::pair<std::string, gx::Action*>> refused = {
      {"Sequence::create" + required, Sequence::create(static_cast<FiniteTimeAction*>(nullptr), kEnd)},
      {"Sequence::createWithTwoActions" + required, Sequence::createWithTwoActions(some, nullptr)},
      {"Spawn::createWithTwoActions" + required, Spawn::createWithTwoActions(nullptr, some)},
      {"Repeat::create" + required, Repeat::create(nullptr, 2)},
      {"RepeatForever::create" + required, RepeatForever::create(nullptr)},
      {"ReverseTime::create" + required, ReverseTime::create(nullptr)},
      {"TargetedAction::create" + required, gx::TargetedAction::create(node_, nullptr)},
      {"TargetedAction::create: a target is required", gx::TargetedAction::create(nullptr, some)},
      {"Speed::create" + required, gx::Speed::create(nullptr, 1)},
      {"EaseIn::create" + required, gx::EaseIn::create(nullptr, 2)},
      {"EaseSineOut::create" + required, gx::EaseSineOut::create(nullptr)},
      {"Animate::create: an animation is required", gx::Animate::create(nullptr)},
      // Reverses over an action that has none.
      {"Sequence::createWithTwoActions" + required, Sequence::create(some, noReverse, kEnd)->reverse()},
      {"Spawn::createWithTwoActions" + required, Spawn::create(some, noReverse, kEnd)->reverse()},
      {"Repeat::create" + required, Repeat::create(noReverse, 2)->reverse()},
      {"RepeatForever::create" + required, RepeatForever::create(noReverse)->reverse()},
      {"TargetedAction::create" + required, gx::TargetedAction::create(node_, noReverse)->reverse()},
      {"Speed::create" + required, gx::Speed::create(noReverse, 2)->reverse()},
      {"EaseSineOut::create" + required, gx::EaseSineIn::create(noReverse)->reverse()},
  };
  // Each row needs both a null result and its message, so a refusal without a log line fails as
  // well.
  for (const auto& [message, action] : refused) {
    EXPECT_EQ(action, nullptr) << message;
    EXPECT_TRUE(logs.contains(message)) << message;
  }
}
