// Background work in three lanes: one worker thread per task type, each with its own queue,
// mutex and condition variable, so a slow file read never waits behind a network request. A
// task runs on its worker; its completion callback runs afterwards on the main thread.
//
// Completions reach the main thread through the main run loop's frame queue (where
// Scheduler::performFunctionInMainThread puts its functions), which outlives any pool,
// director and scheduler: a worker never touches the director or a scheduler that is being
// replaced, and a completion is never lost with one. The frame runs them at the end of the
// scheduler's update.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>

namespace gx {

class AsyncTaskPool {
 public:
  enum class TaskType : int {
    TASK_IO = 0,
    TASK_NETWORK = 1,
    TASK_OTHER = 2,
    TASK_MAX_TYPE = 3,
  };

  // The completion callback, given the argument queued with its task.
  using TaskCallBack = std::function<void(void*)>;

  // Creates the pool (and starts its three workers) on first use.
  static AsyncTaskPool* getInstance();
  // Stops the workers, each after its current task, and frees the pool. (Spelled so: scripts
  // call it by this name.)
  static void destoryInstance();

  // Drops the tasks of one type that have not started, with their callbacks; a running task
  // still completes. Types outside the three lanes are ignored.
  void stopTasks(TaskType type);

  // Queues a task on the lane of its type; the callback runs with callbackParam on the main
  // thread once the task has run. Ignored for types outside the three lanes.
  void enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam, std::function<void()> task);

  AsyncTaskPool(const AsyncTaskPool&) = delete;
  AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

 private:
  // One worker thread with its own task queue.
  class ThreadTasks {
   public:
    ThreadTasks();
    ~ThreadTasks();

    void clear();
    void enqueue(const TaskCallBack& callback, void* callbackParam, std::function<void()> task);

   private:
    struct AsyncTaskCallBack {
      TaskCallBack callback;
      void* callbackParam;
    };

    void run();

    std::queue<std::function<void()>> _tasks;      // work not started yet
    std::queue<AsyncTaskCallBack> _taskCallBacks;  // the completion of each queued task, same order
    std::mutex _queueMutex;                        // guards both queues and _stop
    std::condition_variable _condition;            // wakes the worker
    bool _stop = false;                            // set once destruction begins
    std::thread _thread;                           // started last, joined by the destructor
  };

  AsyncTaskPool() = default;
  ~AsyncTaskPool();

  ThreadTasks _threadTasks[static_cast<int>(TaskType::TASK_MAX_TYPE)];

  static AsyncTaskPool* s_asyncTaskPool;
};

}  // namespace gx
