/*
 * Drives the task pool from the test thread and checks where, when and in what order its work
 * happens. A task goes into a lane with enqueue and runs on a worker, and its callback comes back
 * to the test thread while the fixture runs scheduler frames, so a test that stops pumping frames
 * gets no callbacks. Gates hold a task at a known point, which makes stopping and destroying
 * repeatable instead of a matter of timing. Counters that tasks write are atomic, while results
 * written by callbacks are plain variables because the test thread both writes and reads them.
 */
#include "base/AsyncTaskPool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"

namespace {

using gx::AsyncTaskPool;
using TaskType = AsyncTaskPool::TaskType;

// A one-shot gate a worker task can wait on, so tests decide when it finishes.
class Gate {
 public:
  // The flag changes under the mutex, so a waiter can't check it, miss the notification and then
  // sleep for good. It stays set, so a wait that comes after open returns at once.
  void open() {
    std::lock_guard<std::mutex> lock(_mutex);
    _open = true;
    _condition.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(_mutex);
    // The predicate covers both a gate opened earlier and a spurious wake-up. The mutex is
    // released during the sleep, otherwise open could not get in.
    _condition.wait(lock, [this] { return _open; });
  }

 private:
  std::mutex _mutex;
  std::condition_variable _condition;
  bool _open = false;
};

class AsyncTaskPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scheduler = new gx::Scheduler();
  }

  void TearDown() override {
    // The pool goes first, while the scheduler still exists, and this call waits for a running
    // task. Clearing the autorelease pool comes last so that it also lets go of what the two steps
    // before it left there.
    AsyncTaskPool::destoryInstance();
    scheduler->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }

  // Runs frames until the condition holds; bounded, so a lost callback fails the test.
  bool runFramesUntil(const std::function<bool()>& done) {
    // A steady clock keeps the limit independent of changes to the system time. The limit is
    // checked between frames, so it can't interrupt a callback that blocks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Finished callbacks are delivered during this call. The step is a fixed 16 ms of scheduler
      // time, however long the loop really takes, and the yield gives workers a chance to run.
      scheduler->update(0.016f);
      std::this_thread::yield();
    }
    return true;
  }

  gx::Scheduler* scheduler = nullptr;
};

TEST_F(AsyncTaskPoolTest, TasksRunOnWorkersAndCallbacksOnTheMainThreadInOrderPerLane) {
  const std::thread::id mainThread = std::this_thread::get_id();
  AsyncTaskPool* pool = AsyncTaskPool::getInstance();
  EXPECT_EQ(AsyncTaskPool::getInstance(), pool);

  std::atomic<int> tasksOnMainThread{0};
  std::vector<std::vector<int>> completed(3);  // per lane, main thread only
  int callbacksOffMainThread = 0;
  constexpr int tasksPerLane = 50;
  // The lanes are fed in turn: number 0 goes to lanes 0, 1 and 2 before number 1 goes to lane 0.
  for (int i = 0; i < tasksPerLane; ++i) {
    for (int lane = 0; lane < 3; ++lane) {
      // The lane is captured by value because the loop variable changes while tasks are pending.
      // The number travels as the pointer-sized parameter instead: for i = 7 the callback casts it
      // back and appends 7.
      pool->enqueue(
          static_cast<TaskType>(lane),
          [&, lane](void* param) {
            if (std::this_thread::get_id() != mainThread) ++callbacksOffMainThread;
            completed[lane].push_back(static_cast<int>(reinterpret_cast<intptr_t>(param)));
          },
          reinterpret_cast<void*>(static_cast<intptr_t>(i)),
          [&] {
            if (std::this_thread::get_id() == mainThread) ++tasksOnMainThread;
          });
    }
  }

  ASSERT_TRUE(runFramesUntil(
      [&] { return completed[0].size() + completed[1].size() + completed[2].size() == 3 * tasksPerLane; }));
  EXPECT_EQ(tasksOnMainThread, 0);
  EXPECT_EQ(callbacksOffMainThread, 0);
  // Order is promised within a lane, not between lanes, so each list is checked alone.
  for (int lane = 0; lane < 3; ++lane) {
    for (int i = 0; i < tasksPerLane; ++i) EXPECT_EQ(completed[lane][i], i) << "lane " << lane;
  }
}

TEST_F(AsyncTaskPoolTest, StopTasksDropsQueuedTasksButTheRunningOneCompletes) {
  AsyncTaskPool* pool = AsyncTaskPool::getInstance();
  Gate started, release;
  std::vector<int> callbacks;
  std::atomic<int> ran{0};

  // This task blocks its lane until the gate opens, which keeps the next three queued behind it.
  pool->enqueue(
      TaskType::TASK_IO, [&](void*) { callbacks.push_back(0); }, nullptr,
      [&] {
        started.open();
        release.wait();
        ++ran;
      });
  for (int i = 1; i <= 3; ++i) {
    pool->enqueue(
        TaskType::TASK_IO, [&, i](void*) { callbacks.push_back(i); }, nullptr, [&] { ++ran; });
  }
  // Without this wait, stopTasks could find the first task still queued and drop it too. Opening
  // the other gate after the stop ensures that tasks 1 to 3 had no chance to begin.
  started.wait();
  pool->stopTasks(TaskType::TASK_IO);
  release.open();

  ASSERT_TRUE(runFramesUntil([&] { return !callbacks.empty(); }));
  // Give dropped tasks every chance to show up wrongly.
  pool->enqueue(
      TaskType::TASK_IO, [&](void*) { callbacks.push_back(9); }, nullptr, [] {});
  // Task 9 queues behind any survivor in the same lane, so a task that was wrongly kept would
  // deliver its callback first and spoil the expected {0, 9}.
  ASSERT_TRUE(runFramesUntil([&] { return callbacks.size() == 2; }));
  EXPECT_EQ(callbacks, (std::vector<int>{0, 9}));
  EXPECT_EQ(ran, 1);
}

TEST_F(AsyncTaskPoolTest, StopTasksOnAnIdleOrUnknownLaneChangesNothing) {
  AsyncTaskPool* pool = AsyncTaskPool::getInstance();
  pool->stopTasks(TaskType::TASK_NETWORK);
  // Lanes are numbered 0 to 2, so these values fall on both sides of the range, and the 3 used
  // below is the first one past its end.
  pool->stopTasks(static_cast<TaskType>(7));
  pool->stopTasks(static_cast<TaskType>(-1));
  pool->enqueue(
      static_cast<TaskType>(3), [](void*) { FAIL() << "no such lane"; }, nullptr, [] {});

  bool done = false;
  pool->enqueue(
      TaskType::TASK_NETWORK, [&](void*) { done = true; }, nullptr, [] {});
  EXPECT_TRUE(runFramesUntil([&] { return done; }));
}

TEST_F(AsyncTaskPoolTest, DestroyingThePoolWaitsForTheRunningTask) {
  AsyncTaskPool* pool = AsyncTaskPool::getInstance();
  Gate started;
  std::atomic<bool> finished{false};
  pool->enqueue(
      TaskType::TASK_OTHER, [](void*) {}, nullptr,
      [&] {
        started.open();
        // The delay keeps the task busy while the test thread enters the destroy call. A destroy
        // that didn't wait would return with the flag still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
      });
  started.wait();
  AsyncTaskPool::destoryInstance();
  EXPECT_TRUE(finished);
}

TEST_F(AsyncTaskPoolTest, DestroyingWithoutAPoolOrTwiceDoesNothing) {
  // The previous test's TearDown already destroyed its pool, so this call finds none.
  AsyncTaskPool::destoryInstance();
  AsyncTaskPool::getInstance();
  AsyncTaskPool::destoryInstance();
  AsyncTaskPool::destoryInstance();
  // A later use builds a fresh pool that works.
  bool done = false;
  AsyncTaskPool::getInstance()->enqueue(
      TaskType::TASK_IO, [&](void*) { done = true; }, nullptr, [] {});
  EXPECT_TRUE(runFramesUntil([&] { return done; }));
}

}  // namespace
