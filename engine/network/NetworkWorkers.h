// The worker threads of the HTTP client and the downloader. Jobs wait in order and run on at
// most `maxWorkers` threads; every thread is tracked, so none outlives the engine: `shutdown`
// (also run at exit) raises the cancel flag that the jobs' transfers watch through their
// progress callbacks, and joins the threads. Results go to the main thread through
// `performInMainThread`, the engine's one frame queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gx {
namespace network {

// Hands `function` to the main thread's next frame, through the frame queue every thread of
// the engine uses, so answers come in the order they were handed over. Any thread.
void performInMainThread(std::function<void()> function);

class WorkerPool {
 public:
  using Job = std::function<void(const std::atomic<bool>& cancel)>;

  explicit WorkerPool(size_t maxWorkers) : _maxWorkers(maxWorkers) {}
  ~WorkerPool() { shutdown(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `job` on a worker as soon as one is free; jobs start in the order they came.
  void submit(Job job);
  // Cuts running and waiting jobs short (each still runs and reports its failure) and joins
  // every worker. The pool takes jobs
  // again afterwards.
  void shutdown();
  // Waits until no job runs or waits (tests); false when `millis` passed first.
  bool waitIdle(int millis);

 private:
  void workerLoop();

  const size_t _maxWorkers;
  std::mutex _mutex;                  // guards everything below
  std::condition_variable _wake;      // a job came, or the pool stops
  std::condition_variable _idle;      // a job ended
  std::deque<Job> _jobs;              // waiting, in order
  std::vector<std::thread> _workers;  // every thread started and not yet joined
  size_t _idleWorkers = 0;
  size_t _running = 0;
  bool _stopping = false;
  std::atomic<bool> _cancel{false};   // read by the running transfers
};

// The pools of the HTTP client (16 workers) and of the downloader.
WorkerPool& httpWorkers();
WorkerPool& downloadWorkers();
// Stops both pools: what the engine's shutdown (and a test's end) calls.
void shutdownNetworkWorkers();

}  // namespace network
}  // namespace gx
