#include "base/AsyncTaskPool.h"

#include <vector>

#include "base/Console.h"
#include "base/Scheduler.h"

namespace gx {

AsyncTaskPool* AsyncTaskPool::s_asyncTaskPool = nullptr;

namespace {

bool isLane(AsyncTaskPool::TaskType type) {
  const int lane = static_cast<int>(type);
  return lane >= 0 && lane < static_cast<int>(AsyncTaskPool::TaskType::TASK_MAX_TYPE);
}

// The completions of finished tasks on their way to the main thread, and the scheduler that
// drains them. Never destroyed: a worker of a pool nobody destroyed may still finish a task
// while the process exits.
struct Completions {
  std::mutex mutex;                            // guards both fields
  std::vector<std::function<void()>> pending;  // in the order the tasks finished
  Scheduler* scheduler = nullptr;              // not owned; the director's
};

Completions& completions() {
  static Completions* shared = new Completions();
  return *shared;
}

// Asks the scheduler for one drain on the main thread; the caller holds the lock.
void requestDrain(Completions& queue) {
  if (queue.scheduler != nullptr && !queue.pending.empty()) {
    queue.scheduler->performFunctionInMainThread(&AsyncTaskPool::performCompletions);
  }
}

void complete(std::function<void()> completion) {
  Completions& queue = completions();
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.pending.push_back(std::move(completion));
  requestDrain(queue);
}

}  // namespace

// =============================================================================================
// Pool
// =============================================================================================

AsyncTaskPool* AsyncTaskPool::getInstance() {
  if (s_asyncTaskPool == nullptr) s_asyncTaskPool = new AsyncTaskPool();
  return s_asyncTaskPool;
}

void AsyncTaskPool::destoryInstance() {
  delete s_asyncTaskPool;
  s_asyncTaskPool = nullptr;
}

void AsyncTaskPool::setScheduler(Scheduler* scheduler) {
  Completions& queue = completions();
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.scheduler = scheduler;
  // Drains asked of the scheduler being replaced may never run: ask the new one.
  requestDrain(queue);
}

void AsyncTaskPool::performCompletions() {
  std::vector<std::function<void()>> ready;
  {
    Completions& queue = completions();
    std::lock_guard<std::mutex> lock(queue.mutex);
    ready.swap(queue.pending);
  }
  // Outside the lock: a callback may queue more work, whose completion then waits for the
  // next drain.
  for (auto& completion : ready) completion();
}

// The workers are array elements: they stop from the highest type down, the reverse of their start.
AsyncTaskPool::~AsyncTaskPool() = default;

void AsyncTaskPool::stopTasks(TaskType type) {
  if (!isLane(type)) {
    gx::log("AsyncTaskPool::stopTasks: no task type %d", static_cast<int>(type));
    return;
  }
  _threadTasks[static_cast<int>(type)].clear();
}

void AsyncTaskPool::enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam,
                            std::function<void()> task) {
  if (!isLane(type)) {
    gx::log("AsyncTaskPool::enqueue: no task type %d", static_cast<int>(type));
    return;
  }
  _threadTasks[static_cast<int>(type)].enqueue(callback, callbackParam, std::move(task));
}

// =============================================================================================
// One worker
// =============================================================================================

AsyncTaskPool::ThreadTasks::ThreadTasks() : _thread([this] { run(); }) {}

AsyncTaskPool::ThreadTasks::~ThreadTasks() {
  {
    std::lock_guard<std::mutex> lock(_queueMutex);
    _stop = true;
    while (!_tasks.empty()) _tasks.pop();
    while (!_taskCallBacks.empty()) _taskCallBacks.pop();
  }
  _condition.notify_all();
  if (_thread.joinable()) _thread.join();
}

void AsyncTaskPool::ThreadTasks::clear() {
  std::lock_guard<std::mutex> lock(_queueMutex);
  while (!_tasks.empty()) _tasks.pop();
  while (!_taskCallBacks.empty()) _taskCallBacks.pop();
}

void AsyncTaskPool::ThreadTasks::enqueue(const TaskCallBack& callback, void* callbackParam,
                                         std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(_queueMutex);
    if (_stop) return;
    _tasks.push(std::move(task));
    _taskCallBacks.push(AsyncTaskCallBack{callback, callbackParam});
  }
  _condition.notify_one();
}

void AsyncTaskPool::ThreadTasks::run() {
  for (;;) {
    std::function<void()> task;
    AsyncTaskCallBack completion;
    {
      std::unique_lock<std::mutex> lock(_queueMutex);
      _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
      if (_stop && _tasks.empty()) return;
      task = std::move(_tasks.front());
      _tasks.pop();
      completion = std::move(_taskCallBacks.front());
      _taskCallBacks.pop();
    }

    if (task) task();

    complete([completion = std::move(completion)] {
      if (completion.callback) completion.callback(completion.callbackParam);
    });
  }
}

}  // namespace gx
