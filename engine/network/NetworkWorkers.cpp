#include "network/NetworkWorkers.h"

#include <chrono>

#include "host/HttpTransfer.h"
#include "host/RunLoop.h"

namespace gx {
namespace network {

void performInMainThread(std::function<void()> function) {
  host::RunLoop::main().postToFrame(std::move(function));
}

void WorkerPool::submit(Job job) {
  std::lock_guard<std::mutex> lock(_mutex);
  _jobs.push_back(std::move(job));
  // An idle worker that was woken counts as idle until it takes its job, so a burst of jobs
  // must be matched against the idle workers, not merely find one: otherwise a job waits
  // behind a long transfer while the pool is below its size.
  if (_jobs.size() > _idleWorkers && _workers.size() < _maxWorkers) {
    _workers.emplace_back(&WorkerPool::workerLoop, this);
  } else {
    _wake.notify_one();
  }
}

void WorkerPool::workerLoop() {
  std::unique_lock<std::mutex> lock(_mutex);
  for (;;) {
    ++_idleWorkers;
    _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
    --_idleWorkers;
    if (_jobs.empty()) return;  // stopping, with nothing left to finish
    Job job = std::move(_jobs.front());
    _jobs.pop_front();
    ++_running;
    lock.unlock();
    job(_cancel);
    job = nullptr;  // what the job holds goes before the pool says it is idle
    lock.lock();
    --_running;
    _idle.notify_all();
  }
}

void WorkerPool::shutdown() {
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _stopping = true;
    _cancel = true;  // waiting jobs still run, cut short, so each still reports
    workers.swap(_workers);
  }
  _wake.notify_all();
  for (std::thread& worker : workers) worker.join();
  std::lock_guard<std::mutex> lock(_mutex);
  _stopping = false;
  _cancel = false;
  _idleWorkers = 0;
  _running = 0;
  _idle.notify_all();
}

bool WorkerPool::waitIdle(int millis) {
  std::unique_lock<std::mutex> lock(_mutex);
  return _idle.wait_for(lock, std::chrono::milliseconds(millis), [this] { return _running == 0 && _jobs.empty(); });
}

// libcurl (and OpenSSL) are set up before a pool exists, so that at exit the pool, made
// later, joins its threads before OpenSSL's own clean-up runs: a worker that outlived it would
// leave its thread state behind.
WorkerPool& httpWorkers() {
  static WorkerPool pool((host::initialiseTransfers(), 16));
  return pool;
}

WorkerPool& downloadWorkers() {
  static WorkerPool pool((host::initialiseTransfers(), 16));
  return pool;
}

void shutdownNetworkWorkers() {
  httpWorkers().shutdown();
  downloadWorkers().shutdown();
}

}  // namespace network
}  // namespace gx
