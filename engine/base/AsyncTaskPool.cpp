/*
 * Runs tasks on one worker thread per task type and hands each completion callback to the main run
 * loop. enqueue puts the task and its callback into two parallel queues under one mutex; the
 * worker takes a pair from the fronts, runs the task without the lock, then posts the callback.
 * Tasks of one type therefore run one at a time in the order queued, while different types do not
 * wait for each other.
 */
#include "base/AsyncTaskPool.h"

#include "base/Console.h"
#include "host/RunLoop.h"

namespace gx {

AsyncTaskPool* AsyncTaskPool::s_asyncTaskPool = nullptr;

namespace {

// The lane indexes _threadTasks, so an enum value cast from an integer outside 0..TASK_MAX_TYPE -
// 1 must be turned away.
bool isLane(AsyncTaskPool::TaskType type) {
  const int lane = static_cast<int>(type);
  return lane >= 0 && lane < static_cast<int>(AsyncTaskPool::TaskType::TASK_MAX_TYPE);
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
  // Joins the workers, so this blocks until the tasks already running have returned.
  delete s_asyncTaskPool;
  s_asyncTaskPool = nullptr;
}

// The workers are array elements: they stop from the highest type down, the reverse of their start.
AsyncTaskPool::~AsyncTaskPool() = default;

// Drops waiting tasks together with their callbacks. One already running finishes, and its
// callback is still posted.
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
    // Pushed under the same lock as the task, so that the two fronts stay a pair; an empty
    // callback is queued too.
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
      // The predicate covers spurious wakeups and a task queued before the wait began.
      _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
      if (_stop && _tasks.empty()) return;
      task = std::move(_tasks.front());
      _tasks.pop();
      completion = std::move(_taskCallBacks.front());
      _taskCallBacks.pop();
    }

    // Run unlocked, so enqueue and clear need not wait for a long task. An empty task is skipped,
    // but its callback is still posted.
    if (task) task();

    // The main run loop's frame queue outlives every director and scheduler, so the worker
    // never reads either; the next frame on the main thread calls the callback.
    host::RunLoop::main().postToFrame([completion = std::move(completion)] {
      // callbackParam is passed on as a bare pointer, so its target must live until this frame.
      if (completion.callback) completion.callback(completion.callbackParam);
    });
  }
}

}  // namespace gx
