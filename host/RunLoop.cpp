#include "host/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "host/Clock.h"

namespace host {

namespace {

// Set while the process starts, before main() and before any thread of ours exists.
const std::thread::id kMainThread = std::this_thread::get_id();

// Room for the usual number of tasks a frame receives, so the frame allocates nothing.
constexpr size_t kFrameTaskCapacity = 30;

}  // namespace

bool isMainThread() {
  return std::this_thread::get_id() == kMainThread;
}

RunLoop& RunLoop::main() {
  // Never destroyed: objects that static destructors end at exit (the application and the
  // script host it owns, and the sockets and players they hold) still take their polls and
  // timers off it.
  static RunLoop* const loop = new RunLoop();
  return *loop;
}

void RunLoop::post(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(task));
  }
  wakeUp_.notify_one();
}

void RunLoop::postToFrame(Task task) {
  std::lock_guard<std::mutex> lock(frameMutex_);
  if (frameTasks_.capacity() == 0) frameTasks_.reserve(kFrameTaskCapacity);
  frameTasks_.push_back(std::move(task));
}

size_t RunLoop::waitingFrameTasks() {
  std::lock_guard<std::mutex> lock(frameMutex_);
  return frameTasks_.size();
}

void RunLoop::runFrameTasks(float frameDelta) {
  // A task that runs a frame of its own (a nested scheduler update) must not run the tasks
  // after it ahead of those before it.
  if (runningFrameTasks_) return;
  runningFrameTasks_ = true;
  {
    std::lock_guard<std::mutex> lock(frameMutex_);
    frameTasksRunning_.swap(frameTasks_);
  }
  // Outside the lock: a task may hand over more, which waits for the next frame.
  for (Task& task : frameTasksRunning_) task();
  frameTasksRunning_.clear();
  runFramePolls(frameDelta);
  runningFrameTasks_ = false;
}

void RunLoop::runFramePolls(float frameDelta) {
  if (framePolls_.empty()) return;
  const TimerId last = nextId_ - 1;  // polls added from here on wait for the next frame
  for (auto poll = framePolls_.begin(); poll != framePolls_.end() && poll->first <= last;) {
    const TimerId id = poll->first;
    // A copy: the poll may remove itself, or its owner, while it runs.
    FramePoll call = poll->second;
    call(frameDelta);
    poll = framePolls_.upper_bound(id);
  }
}

RunLoop::TimerId RunLoop::addFramePoll(FramePoll poll) {
  const TimerId id = nextId_++;
  framePolls_.emplace(id, std::move(poll));
  return id;
}

void RunLoop::removeFramePoll(TimerId id) {
  framePolls_.erase(id);
}

RunLoop::TimerId RunLoop::addTimer(int64_t dueMicros, Task fire) {
  const TimerId id = nextId_++;
  timers_.emplace(id, Timer{dueMicros, std::move(fire)});
  return id;
}

void RunLoop::removeTimer(TimerId id) {
  timers_.erase(id);
}

int64_t RunLoop::nextDue() const {
  int64_t earliest = INT64_MAX;
  for (const auto& [id, timer] : timers_) earliest = std::min(earliest, timer.due);
  return earliest;
}

RunLoop::TimerId RunLoop::addObserver(Task observer) {
  const TimerId id = nextId_++;
  observers_.emplace(id, std::move(observer));
  return id;
}

void RunLoop::removeObserver(TimerId id) {
  observers_.erase(id);
}

void RunLoop::run() {
  while (!stopRequested()) runOnce(INT64_MAX);
}

void RunLoop::runUntil(int64_t deadlineMicros) {
  while (!stopRequested() && clock().nowMicros() < deadlineMicros) runOnce(deadlineMicros);
}

void RunLoop::runOnce(int64_t waitUntilMicros) {
  wait(std::min(waitUntilMicros, nextDue()));
  // Observers may remove themselves; walk a copy of the ids.
  std::vector<TimerId> observerIds;
  for (const auto& [id, observer] : observers_) observerIds.push_back(id);
  for (TimerId id : observerIds) {
    auto found = observers_.find(id);
    if (found != observers_.end()) {
      Task observer = found->second;  // the observer may remove itself while it runs
      observer();
    }
  }
  runPostedTasks();
  fireDueTimers();
}

void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
  }
  wakeUp_.notify_all();
}

bool RunLoop::stopRequested() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopRequested_;
}

void RunLoop::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopRequested_ = false;
}

void RunLoop::wait(int64_t untilMicros) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!posted_.empty() || stopRequested_) return;
  const int64_t now = clock().nowMicros();
  if (untilMicros <= now) return;
  // Virtual time: nothing else can happen before the deadline, so jump to it.
  if (auto* fixed = dynamic_cast<FixedStepClock*>(&clock())) {
    if (untilMicros != INT64_MAX) fixed->advanceBy(untilMicros - now);
    return;
  }
  auto ready = [this] { return !posted_.empty() || stopRequested_; };
  if (untilMicros == INT64_MAX) {
    wakeUp_.wait(lock, ready);
  } else {
    wakeUp_.wait_for(lock, std::chrono::microseconds(untilMicros - now), ready);
  }
}

void RunLoop::runPostedTasks() {
  std::vector<Task> tasks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks.swap(posted_);
  }
  for (Task& task : tasks) task();
}

void RunLoop::fireDueTimers() {
  const int64_t now = clock().nowMicros();
  // Timers added by a firing timer wait for the next turn, even when already due.
  std::vector<std::pair<int64_t, TimerId>> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.due <= now) due.emplace_back(timer.due, id);
  }
  std::sort(due.begin(), due.end());
  for (const auto& [when, id] : due) {
    auto found = timers_.find(id);
    if (found == timers_.end()) continue;  // removed by an earlier timer of this turn
    Task fire = std::move(found->second.fire);
    timers_.erase(found);
    fire();
  }
}

}  // namespace host
