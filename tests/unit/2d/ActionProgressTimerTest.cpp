// Progress actions on a progress timer: where ProgressTo starts from, the values both hand
// over (the timer clamps them), reversing, and targets that are not timers.
#include <gtest/gtest.h>

#include "2d/ActionProgressTimer.h"
#include "2d/ProgressTimer.h"
#include "support/LogCapture.h"
#include "unit/2d/ActionTestSupport.h"

namespace {

// The timer is not retained, so it lives only until the autorelease pool is cleared, and a test
// must not clear it midway.
class ActionProgressTimerTest : public gxtest::ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    timer_ = gx::ProgressTimer::create(nullptr);
  }
  // The timer's percentage after each progress of a started action.
  std::vector<float> percentagesAt(gx::ActionInterval* action, std::initializer_list<float> times) {
    // ProgressTo takes its starting value from the timer here, so the percentage has to be set
    // before this call.
    action->startWithTarget(timer_);
    std::vector<float> seen;
    for (float t : times) {
      // The value is the share of the run, from 0 to 1, and bypasses the clock; the actions'
      // durations play no part.
      action->update(t);
      seen.push_back(timer_->getPercentage());
    }
    return seen;
  }
  gx::ProgressTimer* timer_ = nullptr;
};

}  // namespace

TEST_F(ActionProgressTimerTest, PercentagesAlongTheRun) {
  struct Case {
    const char* name;
    float start;
    gx::ActionInterval* action;
    std::vector<float> expected;  // at t = 0, 0.25, 0.5, 1
  };
  const Case cases[] = {
      {"from 0 to 100", 30, gx::ProgressFromTo::create(2, 0, 100), {0, 25, 50, 100}},
      {"its reverse", 30, gx::ProgressFromTo::create(2, 0, 100)->reverse(), {100, 75, 50, 0}},
      {"to 100 from where the timer stands", 40, gx::ProgressTo::create(2, 100), {40, 55, 70, 100}},
      {"clamped by the timer", 30, gx::ProgressFromTo::create(2, -50, 150), {0, 0, 50, 100}},
  };
  for (const Case& c : cases) {
    timer_->setPercentage(c.start);
    // ProgressTo from 40 to 100 adds a quarter of 60 by t = 0.25, giving 55. The run from −50 to
    // 150 reaches exactly 0 there, and its ends are cut to 0 and 100.
    EXPECT_EQ(percentagesAt(c.action, {0, 0.25f, 0.5f, 1}), c.expected) << c.name;
  }
}

TEST_F(ActionProgressTimerTest, ProgressToHasNoReverseAndARunAgainChangesNothing) {
  gx::ProgressTo* to = gx::ProgressTo::create(1, 80);
  EXPECT_EQ(to->reverse(), nullptr);
  timer_->setPercentage(20);
  percentagesAt(to, {1});
  // The first run left the timer at 80, so the second covers no distance.
  EXPECT_EQ(percentagesAt(to, {0, 0.5f, 1}), (std::vector<float>{80, 80, 80}));
  EXPECT_EQ(percentagesAt(to->clone(), {0.5f}), (std::vector<float>{80}));
}

TEST_F(ActionProgressTimerTest, ANodeThatIsNotATimerIsLeftAlone) {
  gxtest::LogCapture log;
  for (gx::ActionInterval* action :
       {static_cast<gx::ActionInterval*>(gx::ProgressTo::create(1, 50)),
        static_cast<gx::ActionInterval*>(gx::ProgressFromTo::create(1, 0, 50))}) {
    // The target here is a plain node; update must then do nothing rather than treat it as a
    // timer.
    action->startWithTarget(node_);
    action->update(0.5f);
  }
  EXPECT_TRUE(log.contains("ProgressTo: the target is not a ProgressTimer"));
  EXPECT_TRUE(log.contains("ProgressFromTo: the target is not a ProgressTimer"));
}
