#include "base/Scheduler.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/AutoreleasePool.h"
#include "host/RunLoop.h"
#include "support/RecordingScriptEngine.h"

namespace {

using gx::Scheduler;

// Everything the scheduler calls writes one line here, so a frame's order can be read back.
using Log = std::vector<std::string>;

// A Ref target with a per-frame update and three timer selectors; each call is logged and may
// run a hook that acts as the game code would (scheduling, unscheduling) from inside the walk.
class Target : public gx::Ref {
 public:
  Target(std::string name, Log* log) : name(std::move(name)), log(log) {}

  void update(float dt) {
    log->push_back(name + ".update");
    updateDeltas.push_back(dt);
    run(onUpdate);
  }
  void tickA(float elapsed) { record("a", elapsed, onA); }
  void tickB(float elapsed) { record("b", elapsed, onB); }
  void tickC(float elapsed) { record("c", elapsed, onC); }

  std::string name;
  Log* log;
  std::vector<float> updateDeltas;
  std::map<std::string, std::vector<float>> fired;  // selector -> elapsed of every firing
  std::function<void()> onUpdate, onA, onB, onC;

 private:
  void record(const std::string& selector, float elapsed, const std::function<void()>& hook) {
    log->push_back(name + "." + selector);
    fired[selector].push_back(elapsed);
    run(hook);
  }
  // Runs a copy: a hook may replace itself.
  static void run(std::function<void()> hook) {
    if (hook) hook();
  }
};

const gx::SEL_SCHEDULE tickA = GX_SCHEDULE_SELECTOR(Target::tickA);
const gx::SEL_SCHEDULE tickB = GX_SCHEDULE_SELECTOR(Target::tickB);
const gx::SEL_SCHEDULE tickC = GX_SCHEDULE_SELECTOR(Target::tickC);

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = gxtest::RecordingScriptEngine::install();
    engine->onTick = [this](const gxtest::RecordingScriptEngine::Tick& tick) {
      log.push_back("script" + std::to_string(tick.handler));
      auto hook = scriptHooks.find(tick.handler);
      if (hook == scriptHooks.end()) return;
      std::function<void()> copy = hook->second;  // a hook may replace itself
      copy();
    };
    scheduler = new Scheduler();
  }

  void TearDown() override {
    scheduler->release();
    drainPool();
    gxtest::RecordingScriptEngine::uninstall();
  }

  // The frame loop's end-of-frame pool clear.
  static void drainPool() { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

  // One frame as the director runs it: update, then the pool clear.
  void frame(float dt) {
    scheduler->update(dt);
    drainPool();
  }

  // The lines logged by one frame.
  Log frameLog(float dt) {
    log.clear();
    frame(dt);
    return log;
  }

  Log log;
  Scheduler* scheduler = nullptr;
  gxtest::RecordingScriptEngine* engine = nullptr;
  std::map<int, std::function<void()>> scriptHooks;  // script handler -> what the script does
};

// ---------------------------------------------------------------------------------------------
// Order within a frame
// ---------------------------------------------------------------------------------------------

TEST_F(SchedulerTest, OneFrameRunsUpdatesByPriorityThenTimersThenScriptTimersThenQueuedFunctions) {
  Target sys("sys", &log), neg10("neg10", &log), neg1("neg1", &log), zeroA("zeroA", &log),
      zeroB("zeroB", &log), pos5A("pos5A", &log), pos5B("pos5B", &log), timerLater("timerLater", &log),
      timerFirst("timerFirst", &log);

  // Registered out of order on purpose.
  scheduler->scheduleUpdate(&pos5A, 5, false);
  scheduler->scheduleUpdate(&zeroA, 0, false);
  scheduler->scheduleUpdate(&neg1, -1, false);
  scheduler->scheduleUpdate(&pos5B, 5, false);
  scheduler->scheduleUpdate(&zeroB, 0, false);
  scheduler->scheduleUpdate(&neg10, -10, false);
  scheduler->scheduleUpdate(&sys, Scheduler::PRIORITY_SYSTEM, false);
  scheduler->schedule(tickA, &timerFirst, 0.0f, false);
  scheduler->schedule(tickA, &timerLater, 0.0f, false);
  scheduler->scheduleScriptFunc(11, 0.0f, false);
  scheduler->scheduleScriptFunc(12, 0.0f, false);

  frame(0.1f);  // timers only start counting on their first step
  scheduler->performFunctionInMainThread([this] { log.push_back("queued"); });

  const Log expected = {"sys.update",   "neg10.update", "neg1.update",  "zeroA.update",
                        "zeroB.update", "pos5A.update", "pos5B.update", "timerFirst.a",
                        "timerLater.a", "script12",     "script11",     "queued"};
  EXPECT_EQ(frameLog(0.1f), expected);
}

TEST_F(SchedulerTest, TimeScaleScalesEveryDeltaUnlessItIsOne) {
  Target target("t", &log);
  scheduler->scheduleUpdate(&target, 0, false);
  scheduler->schedule(tickA, &target, 0.0f, false);

  scheduler->setTimeScale(0.5f);
  frame(0.25f);
  frame(0.25f);
  EXPECT_EQ(target.updateDeltas, (std::vector<float>{0.125f, 0.125f}));
  EXPECT_EQ(target.fired["a"], (std::vector<float>{0.125f}));

  scheduler->setTimeScale(1.0f);
  frame(0.1f);
  EXPECT_EQ(target.updateDeltas.back(), 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------------------------

TEST_F(SchedulerTest, TimerFiringFollowsIntervalRepeatAndDelay) {
  struct Case {
    const char* what;
    float interval;
    unsigned int repeat;
    float delay;
    float dt;
    int frames;
    std::vector<float> firedElapsed;  // what the selector receives, in order
  };
  const Case cases[] = {
      {"interval shorter than a frame fires once per frame with the frame's time",
       0.1f,
       gx::GX_REPEAT_FOREVER,
       0.0f,
       0.25f,
       5,
       {0.25f, 0.25f, 0.25f, 0.25f}},
      {"repeat 2 after a delay fires three times in all", 1.0f, 2, 0.5f, 0.25f, 20, {0.5f, 1.0f, 1.0f}},
      {"interval 0 fires on every step from the second",
       0.0f,
       gx::GX_REPEAT_FOREVER,
       0.0f,
       0.0625f,
       4,
       {0.0625f, 0.0625f, 0.0625f}},
      {"the remainder after the delay carries over", 1.0f, 1, 0.3f, 0.25f, 12, {0.5f, 1.2f}},
      {"a forever timer serves its delay first",
       0.5f,
       gx::GX_REPEAT_FOREVER,
       1.0f,
       0.25f,
       9,
       {1.0f, 0.5f, 0.5f}},
      {"repeat 0 fires once", 0.5f, 0, 0.0f, 0.25f, 12, {0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target target("t", &log);
    scheduler->schedule(tickA, &target, c.interval, c.repeat, c.delay, false);
    for (int i = 0; i < c.frames; ++i) frame(c.dt);
    const std::vector<float>& fired = target.fired["a"];
    ASSERT_EQ(fired.size(), c.firedElapsed.size());
    for (size_t i = 0; i < fired.size(); ++i)
      EXPECT_NEAR(fired[i], c.firedElapsed[i], 1e-5f) << "firing " << i;
    scheduler->unscheduleAllForTarget(&target);
  }
}

TEST_F(SchedulerTest, SchedulingASelectorAgainOnlyChangesItsInterval) {
  Target target("t", &log);
  scheduler->schedule(tickA, &target, 10.0f, 0, 0.0f, false);
  // A second call changes the interval only: the repeat count of 0 (fire once) stays.
  scheduler->schedule(tickA, &target, 0.0f, gx::GX_REPEAT_FOREVER, 0.0f, false);
  for (int i = 0; i < 5; ++i) frame(0.1f);
  EXPECT_EQ(target.fired["a"].size(), 1u);
}

TEST_F(SchedulerTest, TimersRemovedDuringTheWalkAreNeitherSkippedNorSteppedTwice) {
  Target target("t", &log);
  scheduler->schedule(tickA, &target, 0.0f, false);
  scheduler->schedule(tickB, &target, 0.0f, false);
  scheduler->schedule(tickC, &target, 0.0f, false);
  frame(0.1f);

  // b removes a (before it) and itself: c must still run exactly once.
  target.onB = [&] {
    scheduler->unschedule(tickA, &target);
    scheduler->unschedule(tickB, &target);
  };
  EXPECT_EQ(frameLog(0.1f), (Log{"t.a", "t.b", "t.c"}));
  EXPECT_EQ(frameLog(0.1f), (Log{"t.c"}));

  // c removes itself: the target is empty and goes after its walk; no timer is left.
  target.onC = [&] { scheduler->unschedule(tickC, &target); };
  EXPECT_EQ(frameLog(0.1f), (Log{"t.c"}));
  EXPECT_TRUE(frameLog(0.1f).empty());
}

TEST_F(SchedulerTest, ATimerRemovingALaterTimerOfItsTargetPreventsItsStep) {
  Target target("t", &log);
  scheduler->schedule(tickA, &target, 0.0f, false);
  scheduler->schedule(tickB, &target, 0.0f, false);
  frame(0.1f);
  target.onA = [&] { scheduler->unschedule(tickB, &target); };
  EXPECT_EQ(frameLog(0.1f), (Log{"t.a"}));
}

TEST_F(SchedulerTest, TimersAndTargetsAddedDuringTheWalkAreSteppedInTheSameFrame) {
  Target first("first", &log), added("added", &log);
  scheduler->schedule(tickA, &first, 0.0f, false);
  frame(0.1f);

  // In frame 2 first.a adds a timer to its own target and one to a new target: both get their
  // first (counting-only) step in frame 2, so both fire in frame 3.
  first.onA = [&] {
    first.onA = nullptr;
    scheduler->schedule(tickB, &first, 0.0f, false);
    scheduler->schedule(tickA, &added, 0.0f, false);
  };
  EXPECT_EQ(frameLog(0.1f), (Log{"first.a"}));
  EXPECT_EQ(frameLog(0.1f), (Log{"first.a", "first.b", "added.a"}));
}

TEST_F(SchedulerTest, RemovingAllTimersOfTheWalkedTargetKeepsTheSteppedTimerAlive) {
  Target target("t", &log), other("other", &log);
  scheduler->schedule(tickA, &target, 0.0f, false);
  scheduler->schedule(tickB, &target, 0.0f, false);
  scheduler->schedule(tickA, &other, 0.0f, false);
  frame(0.1f);
  // Under the sanitizer a freed timer would be caught here.
  target.onA = [&] { scheduler->unscheduleAllForTarget(&target); };
  EXPECT_EQ(frameLog(0.1f), (Log{"t.a", "other.a"}));
  EXPECT_EQ(frameLog(0.1f), (Log{"other.a"}));
}

TEST_F(SchedulerTest, PausingATargetStopsItsTimersAndUpdateButNotScriptTimers) {
  Target target("t", &log);
  scheduler->scheduleUpdate(&target, 0, false);
  scheduler->schedule(tickA, &target, 0.0f, false);
  scheduler->scheduleScriptFunc(7, 0.0f, false);
  frame(0.1f);

  scheduler->pauseTarget(&target);
  EXPECT_TRUE(scheduler->isTargetPaused(&target));
  EXPECT_EQ(frameLog(0.1f), (Log{"script7"}));
  scheduler->resumeTarget(&target);
  EXPECT_EQ(frameLog(0.1f), (Log{"t.update", "t.a", "script7"}));
}

TEST_F(SchedulerTest, TheFirstScheduleOfATargetDecidesWhetherItsTimersArePaused) {
  Target target("t", &log);
  scheduler->schedule(tickA, &target, 0.0f, true);
  scheduler->schedule(tickB, &target, 0.0f, false);  // the entry exists: its paused flag stays
  for (int i = 0; i < 3; ++i) frame(0.1f);
  EXPECT_TRUE(target.fired.empty());
}

TEST_F(SchedulerTest, SelectorTimersCarryNoKey) {
  Target target("t", &log);
  scheduler->schedule(tickA, &target, 0.0f, false);
  EXPECT_FALSE(scheduler->isScheduled("tickA", &target));
}

// ---------------------------------------------------------------------------------------------
// Per-frame callbacks changed during the walk
// ---------------------------------------------------------------------------------------------

TEST_F(SchedulerTest, RemovedCallbacksAreNotCalledAgainInTheSameFrame) {
  Target a("a", &log), b("b", &log), c("c", &log);
  scheduler->scheduleUpdate(&a, 0, false);
  scheduler->scheduleUpdate(&b, 0, false);
  scheduler->scheduleUpdate(&c, 0, false);
  a.onUpdate = [&] {
    scheduler->unscheduleUpdate(&a);
    scheduler->unscheduleUpdate(&c);
  };
  EXPECT_EQ(frameLog(0.1f), (Log{"a.update", "b.update"}));
  EXPECT_EQ(frameLog(0.1f), (Log{"b.update"}));
}

TEST_F(SchedulerTest, CallbacksAddedDuringTheWalkRunWhenTheyLieAfterTheSavedSuccessor) {
  Target a("a", &log), b("b", &log), lone("lone", &log), neg5("neg5", &log), neg1("neg1", &log),
      addedAfter("addedAfter", &log), addedAtEnd("addedAtEnd", &log), addedBetween("addedBetween", &log);

  // Zero list [a, b]: a appends addedAfter behind b, so the walk reaches it (b's successor).
  scheduler->scheduleUpdate(&a, 0, false);
  scheduler->scheduleUpdate(&b, 0, false);
  a.onUpdate = [&] {
    a.onUpdate = nullptr;
    scheduler->scheduleUpdate(&addedAfter, 0, false);
  };
  // Negative list [neg5, neg1]: neg5 inserts addedBetween (-3) before neg1, which the walk already
  // saved as its next stop, so addedBetween waits for the next frame.
  scheduler->scheduleUpdate(&neg5, -5, false);
  scheduler->scheduleUpdate(&neg1, -1, false);
  neg5.onUpdate = [&] {
    neg5.onUpdate = nullptr;
    scheduler->scheduleUpdate(&addedBetween, -3, false);
  };
  // Positive list [lone]: its saved successor is the end, so what it adds waits.
  scheduler->scheduleUpdate(&lone, 1, false);
  lone.onUpdate = [&] {
    lone.onUpdate = nullptr;
    scheduler->scheduleUpdate(&addedAtEnd, 1, false);
  };

  EXPECT_EQ(frameLog(0.1f),
            (Log{"neg5.update", "neg1.update", "a.update", "b.update", "addedAfter.update", "lone.update"}));
  EXPECT_EQ(frameLog(0.1f), (Log{"neg5.update", "addedBetween.update", "neg1.update", "a.update", "b.update",
                                 "addedAfter.update", "lone.update", "addedAtEnd.update"}));
}

TEST_F(SchedulerTest, ReschedulingChangesThePriorityOnlyOutsideTheWalk) {
  Target a("a", &log), b("b", &log);
  scheduler->scheduleUpdate(&a, 5, false);
  scheduler->scheduleUpdate(&b, 1, false);
  EXPECT_EQ(frameLog(0.1f), (Log{"b.update", "a.update"}));

  scheduler->scheduleUpdate(&a, -1, false);  // outside update: moves
  EXPECT_EQ(frameLog(0.1f), (Log{"a.update", "b.update"}));

  // Inside update: the priority stays, only the paused flag changes.
  b.onUpdate = [&] {
    b.onUpdate = nullptr;
    scheduler->scheduleUpdate(&a, 10, true);
  };
  EXPECT_EQ(frameLog(0.1f), (Log{"a.update", "b.update"}));
  EXPECT_EQ(frameLog(0.1f), (Log{"b.update"}));  // a paused, still at -1
  scheduler->resumeTarget(&a);
  EXPECT_EQ(frameLog(0.1f), (Log{"a.update", "b.update"}));
}

TEST_F(SchedulerTest, SchedulingAgainBeforeThePurgeRevivesTheMarkedCallback) {
  Target a("a", &log), b("b", &log);
  scheduler->scheduleUpdate(&a, 0, false);
  scheduler->scheduleUpdate(&b, 0, false);
  a.onUpdate = [&] {
    a.onUpdate = nullptr;
    scheduler->unscheduleUpdate(&a);
    scheduler->scheduleUpdate(&a, 0, false);
  };
  EXPECT_EQ(frameLog(0.1f), (Log{"a.update", "b.update"}));
  EXPECT_EQ(frameLog(0.1f), (Log{"a.update", "b.update"}));
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerPrioritiesOfTargetsWithoutTimers) {
  Target sys("sys", &log), neg("neg", &log), zero("zero", &log), pos("pos", &log), timed("timed", &log);
  scheduler->scheduleUpdate(&sys, Scheduler::PRIORITY_SYSTEM, false);
  scheduler->scheduleUpdate(&neg, -5, false);
  scheduler->scheduleUpdate(&zero, 0, false);
  scheduler->scheduleUpdate(&pos, 5, false);
  scheduler->schedule(tickA, &timed, 0.0f, false);
  scheduler->scheduleScriptFunc(3, 0.0f, false);
  frame(0.1f);

  scheduler->unscheduleAllWithMinPriority(-1);
  EXPECT_EQ(frameLog(0.1f), (Log{"sys.update", "neg.update"}));

  scheduler->unscheduleAll();
  EXPECT_TRUE(frameLog(0.1f).empty());
}

TEST_F(SchedulerTest, UnscheduleAllFromACallbackDuringTheWalkIsSafe) {
  Target a("a", &log), b("b", &log);
  scheduler->scheduleUpdate(&a, 0, false);
  scheduler->scheduleUpdate(&b, 0, false);
  scheduler->schedule(tickA, &a, 0.0f, false);
  scheduler->schedule(tickA, &b, 0.0f, false);
  frame(0.1f);
  a.onA = [&] { scheduler->unscheduleAll(); };
  EXPECT_EQ(frameLog(0.1f), (Log{"a.update", "b.update", "a.a"}));
  EXPECT_TRUE(frameLog(0.1f).empty());
}

// ---------------------------------------------------------------------------------------------
// Script timers
// ---------------------------------------------------------------------------------------------

TEST_F(SchedulerTest, ScriptTimerUnschedulingItselfStopsAndDropsItsHandler) {
  const unsigned int entry = scheduler->scheduleScriptFunc(21, 0.0f, false);
  scheduler->scheduleScriptFunc(22, 0.0f, false);
  frame(0.1f);

  scriptHooks[21] = [&] { scheduler->unscheduleScriptEntry(entry); };
  EXPECT_EQ(frameLog(0.1f), (Log{"script22", "script21"}));
  EXPECT_EQ(frameLog(0.1f), (Log{"script22"}));
  EXPECT_EQ(engine->removedHandlers, (std::vector<int>{21}));
}

TEST_F(SchedulerTest, ScriptTimerTicksCarryTheAccumulatedElapsedTime) {
  scheduler->scheduleScriptFunc(5, 0.3f, false);
  for (int i = 0; i < 5; ++i) frame(0.125f);
  ASSERT_EQ(engine->ticks.size(), 1u);  // the third counted frame reaches 0.375
  EXPECT_EQ(engine->ticks[0].handler, 5);
  EXPECT_FLOAT_EQ(engine->ticks[0].elapsed, 0.375f);
}

TEST_F(SchedulerTest, ScriptTimerRemovingEveryEntryWhileRunningIsSafe) {
  scheduler->scheduleScriptFunc(31, 0.0f, false);
  scheduler->scheduleScriptFunc(32, 0.0f, false);
  scheduler->scheduleScriptFunc(33, 0.0f, false);
  frame(0.1f);
  // The middle entry empties the vector while it runs; the walk must stop cleanly.
  scriptHooks[32] = [&] { scheduler->unscheduleAll(); };
  EXPECT_EQ(frameLog(0.1f), (Log{"script33", "script32"}));
  EXPECT_TRUE(frameLog(0.1f).empty());
  EXPECT_EQ(engine->removedHandlers.size(), 3u);
}

TEST_F(SchedulerTest, ScriptTimersAddedWhileScriptTimersRunWaitForTheNextFrame) {
  scheduler->scheduleScriptFunc(41, 0.0f, false);
  frame(0.1f);
  scriptHooks[41] = [&] {
    scriptHooks.erase(41);
    scheduler->scheduleScriptFunc(42, 0.0f, false);
  };
  EXPECT_EQ(frameLog(0.1f), (Log{"script41"}));
  EXPECT_EQ(frameLog(0.1f), (Log{"script41"}));  // 42 takes its counting step
  EXPECT_EQ(frameLog(0.1f), (Log{"script42", "script41"}));
}

TEST_F(SchedulerTest, ScriptEntryIdsAreSerialNumbers) {
  const unsigned int first = scheduler->scheduleScriptFunc(1, 0.0f, false);
  const unsigned int second = scheduler->scheduleScriptFunc(2, 0.0f, false);
  EXPECT_GT(first, 0u);
  EXPECT_EQ(second, first + 1);
}

// ---------------------------------------------------------------------------------------------
// Functions from other threads
// ---------------------------------------------------------------------------------------------

TEST_F(SchedulerTest, FunctionsFromOtherThreadsAllRunOnTheMainThreadInEachThreadsOrder) {
  constexpr int threadCount = 3;
  constexpr int functionsPerThread = 1000;
  const std::thread::id mainThread = std::this_thread::get_id();

  std::vector<std::vector<int>> ran(threadCount);  // touched on the main thread only
  int offMainThread = 0;
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&, t] {
      ++started;
      for (int i = 0; i < functionsPerThread; ++i) {
        scheduler->performFunctionInMainThread([&, t, i] {
          if (std::this_thread::get_id() != mainThread) ++offMainThread;
          ran[t].push_back(i);
        });
      }
    });
  }

  // Frames run while the threads post; bounded so a lost function fails instead of hanging.
  auto total = [&] { return ran[0].size() + ran[1].size() + ran[2].size(); };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (total() < threadCount * functionsPerThread && std::chrono::steady_clock::now() < deadline) {
    scheduler->update(0.016f);
  }
  for (auto& thread : threads) thread.join();
  scheduler->update(0.016f);

  EXPECT_EQ(offMainThread, 0);
  for (int t = 0; t < threadCount; ++t) {
    ASSERT_EQ(ran[t].size(), static_cast<size_t>(functionsPerThread)) << "thread " << t;
    for (int i = 0; i < functionsPerThread; ++i) ASSERT_EQ(ran[t][i], i) << "thread " << t;
  }
}

TEST_F(SchedulerTest, FunctionsQueuedByQueuedFunctionsWaitForTheNextFrame) {
  scheduler->performFunctionInMainThread([this] {
    log.push_back("first");
    scheduler->performFunctionInMainThread([this] { log.push_back("second"); });
  });
  EXPECT_EQ(frameLog(0.1f), (Log{"first"}));
  EXPECT_EQ(frameLog(0.1f), (Log{"second"}));
}

// The queue outlives the scheduler it was handed to: replacing a scheduler never loses work
// another thread queued on it, and a function that runs another scheduler's update does not
// let later functions overtake the ones queued before them.
TEST(SchedulerQueue, FunctionsQueuedOnAReleasedSchedulerRunInTheNextOnesUpdate) {
  Log log;
  auto* first = new Scheduler();
  std::thread([&] { first->performFunctionInMainThread([&] { log.push_back("queued"); }); }).join();
  first->release();

  auto* second = new Scheduler();
  second->performFunctionInMainThread([&] {
    log.push_back("nested update");
    second->performFunctionInMainThread([&] { log.push_back("next frame"); });
    second->update(0.1f);
  });
  second->performFunctionInMainThread([&] { log.push_back("last"); });
  second->update(0.1f);
  EXPECT_EQ(log, (Log{"queued", "nested update", "last"}));
  second->update(0.1f);
  EXPECT_EQ(log.back(), "next frame");
  second->release();
}

// An owner's frame poll runs once per frame, after the functions handed to that frame, with
// the frame's (scaled) delta, on whichever scheduler runs the frame; it can remove itself, and
// one added while polls run starts with the next frame.
TEST(SchedulerQueue, FramePollsRunAfterTheFramesFunctionsOnWhicheverSchedulerRuns) {
  host::RunLoop& loop = host::RunLoop::main();
  Log log;
  host::RunLoop::TimerId late = 0;
  host::RunLoop::TimerId once = 0;
  const host::RunLoop::TimerId steady = loop.addFramePoll([&](float dt) {
    log.push_back("steady " + std::to_string(dt));
    if (late == 0) late = loop.addFramePoll([&](float) { log.push_back("late"); });
  });
  once = loop.addFramePoll([&](float) {
    log.push_back("once");
    loop.removeFramePoll(once);
  });

  auto* first = new Scheduler();
  first->performFunctionInMainThread([&] { log.push_back("function"); });
  first->update(0.5f);
  EXPECT_EQ(log, (Log{"function", "steady 0.500000", "once"}));

  // The script's swap: another scheduler, at half speed, runs the next frame.
  auto* second = new Scheduler();
  second->setTimeScale(0.5f);
  first->release();
  log.clear();
  second->update(0.5f);
  EXPECT_EQ(log, (Log{"steady 0.250000", "late"}));

  loop.removeFramePoll(steady);
  loop.removeFramePoll(late);
  log.clear();
  second->update(0.5f);
  EXPECT_TRUE(log.empty());
  second->release();
}

// ---------------------------------------------------------------------------------------------
// A hundred frames of everything at once
// ---------------------------------------------------------------------------------------------

TEST_F(SchedulerTest, HundredFramesKeepOrderAndCountsWithChangesDuringTheWalk) {
  constexpr float dt = 1.0f / 16.0f;  // exact in binary, so timer arithmetic is exact too
  int frameNumber = 0;

  Target sys("sys", &log), neg("neg", &log), zero1("zero1", &log), zero2("zero2", &log), pos("pos", &log),
      zero3("zero3", &log);
  Target forever("forever", &log), delayed("delayed", &log), late("late", &log);

  scheduler->scheduleUpdate(&sys, Scheduler::PRIORITY_SYSTEM, false);
  scheduler->scheduleUpdate(&pos, 3, false);
  scheduler->scheduleUpdate(&zero1, 0, false);
  scheduler->scheduleUpdate(&neg, -1, false);
  scheduler->scheduleUpdate(&zero2, 0, false);
  // zero1 leaves in its 30th call; pos adds zero3 during frame 50 (zero list already walked).
  zero1.onUpdate = [&] {
    if (frameNumber == 30) scheduler->unscheduleUpdate(&zero1);
  };
  pos.onUpdate = [&] {
    if (frameNumber == 50) scheduler->scheduleUpdate(&zero3, 0, false);
  };

  // forever: every 0.25 s; it adds the target `late` in frame 61 and removes it in frame 81.
  scheduler->schedule(tickA, &forever, 0.25f, false);
  // delayed: first after 0.5 s, then 4 more every 0.25 s.
  scheduler->schedule(tickA, &delayed, 0.25f, 4, 0.5f, false);
  forever.onA = [&] {
    if (frameNumber == 61) scheduler->schedule(tickA, &late, 0.0f, false);
    if (frameNumber == 81) scheduler->unscheduleAllForTarget(&late);
  };

  scheduler->scheduleScriptFunc(101, 0.0f, false);
  scheduler->scheduleScriptFunc(102, 0.25f, false);
  const unsigned int selfRemoving = scheduler->scheduleScriptFunc(103, 0.0f, false);
  int ticks103 = 0;
  scriptHooks[103] = [&] {
    if (++ticks103 == 10) scheduler->unscheduleScriptEntry(selfRemoving);
  };

  std::map<std::string, int> counts;
  std::map<std::string, std::vector<int>> framesOf;
  Log frame9;
  for (frameNumber = 1; frameNumber <= 100; ++frameNumber) {
    Log lines = frameLog(dt);
    for (const std::string& line : lines) {
      ++counts[line];
      framesOf[line].push_back(frameNumber);
    }
    if (frameNumber == 9) frame9 = lines;
  }

  EXPECT_EQ(counts["sys.update"], 100);
  EXPECT_EQ(counts["neg.update"], 100);
  EXPECT_EQ(counts["zero1.update"], 30);
  EXPECT_EQ(counts["zero2.update"], 100);
  EXPECT_EQ(counts["pos.update"], 100);
  EXPECT_EQ(counts["zero3.update"], 50);  // frames 51..100
  EXPECT_EQ(counts["forever.a"], 24);     // frames 5, 9, ..., 97
  EXPECT_EQ(framesOf["delayed.a"], (std::vector<int>{9, 13, 17, 21, 25}));
  EXPECT_EQ(delayed.fired["a"], (std::vector<float>{0.5f, 0.25f, 0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(framesOf["late.a"].front(), 62);  // stepped already in frame 61, when it was added
  EXPECT_EQ(framesOf["late.a"].back(), 80);   // removed in frame 81 before its step
  EXPECT_EQ(counts["late.a"], 19);
  EXPECT_EQ(counts["script101"], 99);
  EXPECT_EQ(counts["script102"], 24);
  EXPECT_EQ(counts["script103"], 10);
  EXPECT_EQ(engine->removedHandlers, (std::vector<int>{103}));

  const Log expectedFrame9 = {"sys.update", "neg.update", "zero1.update", "zero2.update", "pos.update",
                              "forever.a",  "delayed.a",  "script103",    "script102",    "script101"};
  EXPECT_EQ(frame9, expectedFrame9);
}

}  // namespace
