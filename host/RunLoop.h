// The main thread's run loop, standing in for the platform's: one-shot timers that fire on
// the loop's thread at their due time, tasks posted from any thread, and observers called
// once per turn (the window's event pump).
//
// Time is host::clock(): with a FixedStepClock installed, waiting for a timer moves that
// clock to the timer's due time instead of sleeping, so a test runs the loop in virtual time
// and gets the same ticks on every run.
//
// It also holds the frame queue: the one road by which a thread of the engine (the task pool,
// the console, loaders, network, audio and video threads, motion readings) hands work to the
// main thread, and the frame polls of owners that keep a worker's results in a queue of their
// own. It lives as long as the process, so no director or scheduler that comes and goes can
// take queued work with it; the frame drains it once, where the scheduler runs the functions
// other threads queued (Scheduler::performFunctionInMainThread forwards here), the tasks in
// the order they were handed over, then the polls.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace host {

class RunLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = uint64_t;
  // Called with the frame's delta time in seconds, as the scheduler stepped it.
  using FramePoll = std::function<void(float frameDelta)>;

  // The loop of the application's main thread.
  static RunLoop& main();

  RunLoop() = default;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Runs `task` on the loop's thread at its next turn, after the tasks posted before it, outside
  // any frame. Thread-safe; wakes a waiting loop. Only for what the platform delivers between
  // frames, and which must come while no frame runs (a paused director, a stopped display
  // link): the application's life-cycle calls, which start and stop the frames themselves, and
  // the main thread's own deferred view work (layout, keyboard notices). Nothing a thread of
  // the engine hands to game code goes this way: that is postToFrame's.
  void post(Task task);

  // Loop thread only. Fires `fire` once when the clock reaches `dueMicros` (host::clock()
  // time). Timers due at the same time fire in the order they were added.
  TimerId addTimer(int64_t dueMicros, Task fire);
  // Loop thread only. A timer that already fired or was removed is ignored.
  void removeTimer(TimerId id);
  // The due time of the earliest timer; INT64_MAX when there is none.
  int64_t nextDue() const;

  // Loop thread only. Called at the start of every turn until removed.
  TimerId addObserver(Task observer);
  void removeObserver(TimerId id);

  // Runs turns until `stop`.
  void run();
  // Runs turns until the clock reaches `deadlineMicros` or `stop` is called. With a fixed-step
  // clock the clock ends exactly at the deadline.
  void runUntil(int64_t deadlineMicros);
  // One turn: observers, posted tasks, due timers. When `waitUntilMicros` is later than now,
  // waits first for a post, a stop or that time, whichever comes first (never past the next
  // timer).
  void runOnce(int64_t waitUntilMicros = 0);

  // Hands `task` to the main thread's next frame. Thread-safe; never runs the task itself.
  // Every result a thread of the engine hands to game code comes this way.
  void postToFrame(Task task);
  // Main thread: runs the tasks handed to the frame so far, in the order they came, then the
  // frame polls, in the order they were added. Tasks handed while they run wait for the next
  // call; a call from inside one of them does nothing.
  // `frameDelta` is what the frame's scheduler stepped, handed to the polls.
  void runFrameTasks(float frameDelta = 0);
  // How many tasks wait for the next frame. Thread-safe. For a test that must know a thread's
  // hand-off came before what it does next.
  size_t waitingFrameTasks();

  // Main thread. Calls `poll` once per frame, right after the frame's tasks, until removed:
  // for an owner whose worker fills a queue of the owner's own, which hands it over at the
  // owner's pace (one message per frame, one file per frame). Like the frame queue it outlives
  // directors and schedulers, so a script that swaps the scheduler strands nothing. A poll
  // added while polls run is first called on the next frame.
  TimerId addFramePoll(FramePoll poll);
  // Main thread. Takes effect at once, also for the poll that is running (it ends its call).
  void removeFramePoll(TimerId id);

  // Makes `run` and `runUntil` return after the current turn. Thread-safe.
  void stop();
  bool stopRequested() const;
  // Clears a stop so the loop can run again.
  void reset();

 private:
  struct Timer {
    int64_t due;
    Task fire;
  };

  void wait(int64_t untilMicros);
  void runPostedTasks();
  void fireDueTimers();
  void runFramePolls(float frameDelta);

  mutable std::mutex mutex_;           // guards posted_ and stopRequested_
  std::condition_variable wakeUp_;     // signalled by post and stop
  std::vector<Task> posted_;           // tasks waiting for the next turn, in post order
  bool stopRequested_ = false;         // set by stop, cleared by reset
  std::map<TimerId, Timer> timers_;    // pending timers by id (ids grow, so map order = add order)
  std::map<TimerId, Task> observers_;  // per-turn observers by id
  TimerId nextId_ = 1;                 // the next timer or observer id

  std::mutex frameMutex_;                    // guards frameTasks_ only
  std::vector<Task> frameTasks_;             // handed to the next frame, in order
  std::vector<Task> frameTasksRunning_;      // the batch being run (keeps its capacity; main thread)
  bool runningFrameTasks_ = false;           // set while a batch runs (main thread)
  std::map<TimerId, FramePoll> framePolls_;  // per-frame polls by id (main thread)
};

// Whether the caller runs on the main thread: the thread the process started on.
bool isMainThread();

}  // namespace host
