// Task completions while the director's scheduler is swapped under them: workers finish
// tasks on three lanes while the main thread runs frames and replaces the scheduler after
// every frame, releasing the old one. Every completion must arrive, once, on the main thread,
// and (under ThreadSanitizer, `make tsan`) no worker may touch a scheduler being released.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "base/AsyncTaskPool.h"
#include "base/Director.h"
#include "base/Scheduler.h"

namespace {

using gx::AsyncTaskPool;
using TaskType = AsyncTaskPool::TaskType;

TEST(SchedulerSwap, CompletionsSurviveEverySwapAndArriveOnceOnTheMainThread) {
  gx::Director* director = gx::Director::getInstance();
  AsyncTaskPool* pool = AsyncTaskPool::getInstance();
  const std::thread::id mainThread = std::this_thread::get_id();

  constexpr int kTasks = 900;
  constexpr int kTasksPerSwap = 10;
  std::atomic<int> swaps{0};
  std::atomic<int> ran{0};
  int completed = 0;  // main thread only
  int offMainThread = 0;
  for (int i = 0; i < kTasks; ++i) {
    pool->enqueue(
        static_cast<TaskType>(i % 3),
        [&](void*) {
          if (std::this_thread::get_id() != mainThread) ++offMainThread;
          ++completed;
        },
        nullptr,
        [&, i] {
          // Spread the finishing over the swaps: task i waits for swap i / kTasksPerSwap.
          while (swaps < i / kTasksPerSwap) std::this_thread::yield();
          ++ran;
        });
  }

  // A frame's scheduler step, then a new scheduler: whatever finished in between must not
  // be lost with the old one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (completed < kTasks && std::chrono::steady_clock::now() < deadline) {
    director->getScheduler()->update(0.016f);
    auto* next = new gx::Scheduler();
    director->setScheduler(next);
    next->release();
    ++swaps;
  }
  // A few more frames: a completion delivered twice would show up here.
  for (int frame = 0; frame < 5; ++frame) director->getScheduler()->update(0.016f);

  EXPECT_EQ(ran, kTasks);
  EXPECT_EQ(completed, kTasks);
  EXPECT_EQ(offMainThread, 0);
  EXPECT_GE(swaps, kTasks / kTasksPerSwap);
  AsyncTaskPool::destoryInstance();
}

}  // namespace
