// Background work in three lanes: one worker thread per task type, each with its own queue,
// mutex and condition variable, so a slow file read never waits behind a network request. A
// task runs on its worker; its completion callback runs afterwards on the main thread.
//
// Completions are handed over through one locked queue of the pool's own, which outlives any
// pool and any scheduler. A worker appends to it and, under the same lock, asks the installed
// scheduler to drain it on the main thread; the director installs its scheduler, so its frame
// drains the queue at the end of the scheduler's update. Installing another scheduler takes
// that lock too: a worker never touches a scheduler that is being replaced or released, and a
// completion waiting in the queue is never lost with one.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>

namespace gx {

class Scheduler;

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

  // The scheduler whose main-thread step drains the completions: the director's, which the
  // director installs before it releases the one it replaces. Completions finished while none
  // is installed wait for the next one. Main thread.
  static void setScheduler(Scheduler* scheduler);
  // Runs the completion callbacks of the tasks finished so far, in the order they finished.
  // Main thread.
  static void performCompletions();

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
