// The network workers: a burst of long jobs each gets a worker of its own while the pool is
// below its size, even when workers that were idle before the burst are still waking up.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "network/NetworkWorkers.h"

namespace {

using gx::network::WorkerPool;

// Jobs that start, then hold their worker until every one of them has started (or the bound
// passes, so a pool that keeps one back ends the test instead of hanging it).
class Gathering {
 public:
  explicit Gathering(int expected) : expected_(expected) {}

  WorkerPool::Job job() {
    return [this](const std::atomic<bool>&) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++started_;
      changed_.notify_all();
      changed_.wait_for(lock, kBound, [this] { return started_ >= expected_ || released_; });
    };
  }

  bool allStarted() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kBound, [this] { return started_ >= expected_; });
  }

  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  static constexpr std::chrono::seconds kBound{20};
  std::mutex mutex_;
  std::condition_variable changed_;
  const int expected_;
  int started_ = 0;
  bool released_ = false;
};

TEST(WorkerPool, ABurstOfLongJobsRunsAtOnceBesideIdleWorkers) {
  WorkerPool pool(8);
  // Two workers made and left idle by an earlier pair of jobs.
  {
    Gathering pair(2);
    for (int i = 0; i < 2; ++i) pool.submit(pair.job());
    ASSERT_TRUE(pair.allStarted());
    ASSERT_TRUE(pool.waitIdle(20000));
  }
  for (int round = 0; round < 20; ++round) {
    Gathering burst(8);
    for (int i = 0; i < 8; ++i) pool.submit(burst.job());
    const bool all = burst.allStarted();
    burst.release();
    ASSERT_TRUE(pool.waitIdle(20000));
    ASSERT_TRUE(all) << "round " << round << ": a job waited for a worker while the pool had room";
  }
  pool.shutdown();
}

}  // namespace
