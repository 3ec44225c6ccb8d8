#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/Clock.h"
#include "host/DisplayLink.h"
#include "host/RunLoop.h"

namespace {

// Runs the main loop in virtual time: a fixed clock that waiting moves, never sleeping.
class VirtualTime : public ::testing::Test {
 protected:
  void SetUp() override {
    host::setClock(&clock_);
    host::RunLoop::main().reset();
  }
  void TearDown() override {
    host::setClock(nullptr);
    // Leave nothing queued for the next test.
    host::RunLoop::main().runOnce();
  }
  int64_t now() { return clock_.nowMicros(); }

  host::FixedStepClock clock_{0};
};

using RunLoopTest = VirtualTime;
using DisplayLinkTest = VirtualTime;

TEST_F(RunLoopTest, TimersFireInDueOrderThenAddOrder) {
  host::RunLoop& loop = host::RunLoop::main();
  std::vector<std::string> fired;
  const int64_t start = now();
  loop.addTimer(start + 300, [&] { fired.push_back("c"); });
  loop.addTimer(start + 100, [&] { fired.push_back("a"); });
  loop.addTimer(start + 100, [&] { fired.push_back("b"); });
  const auto removed = loop.addTimer(start + 200, [&] { fired.push_back("removed"); });
  loop.removeTimer(removed);
  loop.runUntil(start + 1000);
  EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(now(), start + 1000);
}

TEST_F(RunLoopTest, PostsFromOtherThreadsRunOnTheLoopInOrder) {
  host::RunLoop& loop = host::RunLoop::main();
  host::setClock(nullptr);  // a real wait: the loop must wake for the posts
  std::vector<int> ran;
  const auto loopThread = std::this_thread::get_id();
  bool allOnLoop = true;
  std::thread poster([&] {
    for (int i = 0; i < 5; ++i) {
      loop.post([&, i] {
        allOnLoop = allOnLoop && std::this_thread::get_id() == loopThread;
        ran.push_back(i);
        if (i == 4) loop.stop();
      });
    }
  });
  loop.run();
  poster.join();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(allOnLoop);
}

// Ticks over one second of virtual time for each frame interval, and their spacing.
TEST_F(DisplayLinkTest, TicksOncePerFrameIntervalOfSixtyHertzRefreshes) {
  struct Case {
    int interval;
    int ticksPerSecond;
  };
  for (const Case& c : {Case{1, 60}, Case{2, 30}, Case{15, 4}, Case{0, 60}}) {
    std::vector<int64_t> stamps;
    host::DisplayLink link([&](host::DisplayLink& self) { stamps.push_back(self.timestamp()); });
    link.setFrameInterval(c.interval);
    const int64_t start = now();
    link.addToRunLoop(host::RunLoop::main());
    host::RunLoop::main().runUntil(start + 1'000'000);
    ASSERT_EQ(static_cast<int>(stamps.size()), c.ticksPerSecond) << "interval " << c.interval;
    const int refreshes = std::max(1, c.interval);
    EXPECT_EQ(stamps.front() - start, refreshes * 1'000'000 / 60);
    EXPECT_EQ(stamps.back() - start, 1'000'000) << "no drift from rounding over a second";
    link.invalidate();
  }
}

TEST_F(DisplayLinkTest, ALateTickSkipsTheRefreshesItMissed) {
  std::vector<int64_t> stamps;
  const int64_t start = now();
  host::DisplayLink link([&](host::DisplayLink& self) {
    stamps.push_back(self.timestamp() - start);
    if (stamps.size() == 1) clock_.advanceBy(100'000);  // the first frame takes 100 ms
  });
  link.setFrameInterval(2);
  link.addToRunLoop(host::RunLoop::main());
  host::RunLoop::main().runUntil(start + 200'000);
  // The first frame ends at 133.3 ms: the ticks of 66.7 and 100 ms are skipped, one late tick
  // takes the 133.3 ms refresh, and the grid goes on from there.
  EXPECT_EQ(stamps, (std::vector<int64_t>{33'333, 133'333, 166'666, 200'000}));
}

TEST_F(DisplayLinkTest, TheTargetMayDestroyTheLink) {
  int ticks = 0;
  std::unique_ptr<host::DisplayLink> link;
  link = std::make_unique<host::DisplayLink>([&](host::DisplayLink&) {
    ++ticks;
    link.reset();
  });
  link->addToRunLoop(host::RunLoop::main());
  host::RunLoop::main().runUntil(now() + 500'000);
  EXPECT_EQ(ticks, 1);
}

TEST_F(DisplayLinkTest, InvalidatingInsideTheTargetStopsAtOnce) {
  int ticks = 0;
  host::DisplayLink link([&](host::DisplayLink& self) {
    ++ticks;
    self.invalidate();
  });
  link.addToRunLoop(host::RunLoop::main());
  host::RunLoop::main().runUntil(now() + 500'000);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(link.isValid());
}

}  // namespace
