// The scheduler drives everything that happens once per frame or at intervals. The director
// calls `update` once per drawn frame; within it, in this fixed order, run: the per-frame
// update callbacks (one per target, by priority: negative, zero, positive, first come first
// served among equals), the timers of every target (targets in the order they were first
// scheduled), the script timers (last registered first), and the functions that other threads
// queued with `performFunctionInMainThread`.
//
// Callbacks may schedule and unschedule anything, themselves included, while `update` walks
// its lists: removals of update callbacks only mark them until the walk ends, timers keep
// their walk index right, and the timer being stepped stays alive until its step ends.
// Everything but `performFunctionInMainThread` belongs to the main thread. The functions it
// queues wait in the main run loop's frame queue, which outlives every scheduler: whichever
// scheduler updates next on the main thread runs them.
#pragma once

#include <climits>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "base/Ref.h"
#include "base/ScriptSupport.h"
#include "base/Vector.h"

namespace gx {

class Scheduler;

// A member function of a Ref target taking the elapsed time: the callback of a selector timer.
typedef void (Ref::*SEL_SCHEDULE)(float);
#define GX_SCHEDULE_SELECTOR(_SELECTOR) static_cast<gx::SEL_SCHEDULE>(&_SELECTOR)

// A per-frame update callback, given the frame's (scaled) delta time.
using SchedulerFunc = std::function<void(float)>;

// The repeat count of a timer that never stops by itself.
constexpr unsigned int GX_REPEAT_FOREVER = UINT_MAX - 1;

// One timer: counts elapsed time and fires `trigger` at its interval, after an optional first
// delay, `repeat + 1` times in all unless it runs forever. A timer fires at most once per
// `update`, and its count restarts from zero when it fires (the excess of a long frame is
// dropped), except after the initial delay, where the remainder carries over.
class Timer : public Ref {
 public:
  // elapsed -1 (not started), the interval, repeat and delay as given.
  void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

  virtual void trigger() = 0;
  virtual void cancel() = 0;

  // Steps the timer by dt; the first step after scheduling only starts the count.
  void update(float dt);

  float getInterval() const { return _interval; }
  void setInterval(float interval) { _interval = interval; }

 protected:
  Timer() = default;

  Scheduler* _scheduler =
      nullptr;               // the scheduler of a selector timer (not retained); null for script timers
  float _elapsed = -1.0f;    // seconds counted since the last firing; -1 before the first step
  bool _runForever = false;  // the repeat count was GX_REPEAT_FOREVER
  bool _useDelay = false;    // the initial delay has not been served yet
  unsigned int _timesExecuted = 0;  // firings counted on the counting path
  unsigned int _repeat = 0;         // firings after the first (0 = fire once)
  float _delay = 0.0f;              // seconds before the first firing
  float _interval = 0.0f;           // seconds between firings (0 = every step)
};

// A timer calling a member function of a Ref target with the elapsed time.
class TimerTargetSelector : public Timer {
 public:
  TimerTargetSelector() = default;

  bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                        unsigned int repeat, float delay);

  SEL_SCHEDULE getSelector() const { return _selector; }

  void trigger() override;
  void cancel() override;

 protected:
  Ref* _target = nullptr;            // the object called (not retained: it unschedules before it dies)
  SEL_SCHEDULE _selector = nullptr;  // the member function called
};

// A timer calling a script function through the installed script engine.
class TimerScriptHandler : public Timer {
 public:
  TimerScriptHandler() = default;

  // Runs forever at the given interval, with no delay.
  bool initWithScriptHandler(int handler, float seconds);

  int getScriptHandler() const { return _scriptHandler; }

  void trigger() override;
  void cancel() override {}

 private:
  int _scriptHandler = 0;  // the script host's id of the function (owned by the script entry)
};

// A script timer: one script function, its timer and its removal mark. It owns the function
// reference (dropped with the entry) and its timer.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry {
 public:
  // An autoreleased entry with a new entry id; null when it cannot be made.
  static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
  ~SchedulerScriptHandlerEntry() override;

  TimerScriptHandler* getTimer() const { return _timer; }
  bool isPaused() const { return _paused; }
  void markedForDeletion() { _markedForDeletion = true; }
  bool isMarkedForDeletion() const { return _markedForDeletion; }

 private:
  explicit SchedulerScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}
  bool init(float interval, bool paused);

  TimerScriptHandler* _timer = nullptr;  // owned
  bool _paused = false;
  bool _markedForDeletion = false;  // removed by the scheduler's next update
};

class Scheduler : public Ref {
 public:
  // The priority of the director's action manager: the lowest, so it updates before all others.
  static const int PRIORITY_SYSTEM;
  // The lowest priority left for everything else.
  static const int PRIORITY_NON_SYSTEM_MIN;

  Scheduler();
  ~Scheduler() override;

  float getTimeScale() const { return _timeScale; }
  void setTimeScale(float timeScale) { _timeScale = timeScale; }

  // Runs one frame of callbacks, timers, script timers and queued functions.
  void update(float dt);

  // ---- per-frame update callbacks -------------------------------------------------------
  // Registers the target's per-frame callback. A target already registered at the same
  // priority, or any registered target while `update` walks the lists, only has its removal
  // mark cleared and its paused flag refreshed (its callback and priority stay).
  void schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused);

  // A per-frame callback calling target->update(dt).
  template <class T>
  void scheduleUpdate(T* target, int priority, bool paused) {
    schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
  }

  void unscheduleUpdate(void* target);

  // ---- timers -----------------------------------------------------------------------------
  // A timer of the target calling selector every `interval` seconds, `repeat + 1` times in
  // all after `delay`. Scheduling a selector the target already has only changes its interval.
  void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                bool paused);
  void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);

  void unschedule(SEL_SCHEDULE selector, Ref* target);

  // Removes the target's timers and its per-frame callback (not script timers).
  void unscheduleAllForTarget(void* target);

  // Removes every timer, the per-frame callbacks of priority >= minPriority, and every script
  // timer.
  void unscheduleAllWithMinPriority(int minPriority);
  void unscheduleAll();

  // Only keyed timers answer true, and this engine schedules selector timers only.
  bool isScheduled(const std::string& key, void* target) const;

  // Pauses or resumes the target's timers and its per-frame callback.
  void pauseTarget(void* target);
  void resumeTarget(void* target);
  bool isTargetPaused(void* target) const;

  // ---- script timers ----------------------------------------------------------------------
  // Returns the entry id that unscheduleScriptEntry takes.
  unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
  // Marks the entry; the next `update` removes it.
  void unscheduleScriptEntry(unsigned int scriptEntryID);

  // ---- other threads ----------------------------------------------------------------------
  // Queues a copy of the function to run on the main thread at the end of the next update
  // (of this scheduler or the one that replaced it). Callable from any thread.
  void performFunctionInMainThread(const std::function<void()>& function);

 private:
  // One per-frame callback.
  struct ListEntry {
    SchedulerFunc callback;  // what update calls
    void* target;            // the key of the entry (not owned)
    int priority;
    bool paused;
    bool markedForDeletion;  // unscheduled while the lists were walked; dropped after the walk
  };
  using UpdateList = std::list<ListEntry>;

  // Where a target's per-frame callback sits.
  struct HashUpdateEntry {
    UpdateList* list;
    UpdateList::iterator entry;
  };

  // The timers of one target.
  struct HashTimerEntry {
    Vector<Timer*> timers;              // retained; walked by index
    void* target = nullptr;             // the key (not owned)
    int timerIndex = 0;                 // position of the walk; corrected when timers before it go
    Timer* currentTimer = nullptr;      // the timer being stepped
    bool currentTimerSalvaged = false;  // it was unscheduled during its step and is held until the step ends
    bool paused = false;
  };
  // Insertion-ordered, so targets are stepped in the order they were first scheduled.
  using TimerList = std::list<HashTimerEntry>;

  void priorityIn(UpdateList& list, const SchedulerFunc& callback, void* target, int priority, bool paused);
  void appendIn(UpdateList& list, const SchedulerFunc& callback, void* target, bool paused);
  void linkUpdateEntry(UpdateList& list, UpdateList::iterator position, const SchedulerFunc& callback,
                       void* target, int priority, bool paused);
  void removeUpdateFromHash(void* target);
  void removeHashElement(TimerList::iterator element);

  // Removes timer `index` of the element, keeping the walk index right and the stepped timer alive.
  void removeTimerAt(HashTimerEntry& element, ssize_t index);
  void stepTimers(float dt);
  void purgeMarkedUpdates();
  void stepScriptTimers(float dt);

  float _timeScale = 1.0f;  // multiplies every delta unless exactly 1

  UpdateList _updatesNegList;                                  // priority < 0, ascending
  UpdateList _updates0List;                                    // priority 0, in order of registration
  UpdateList _updatesPosList;                                  // priority > 0, ascending
  std::unordered_map<void*, HashUpdateEntry> _hashForUpdates;  // target -> its per-frame callback

  TimerList _timerTargets;                                        // one entry per target with timers
  std::unordered_map<void*, TimerList::iterator> _hashForTimers;  // target -> its entry
  HashTimerEntry* _currentTarget = nullptr;                       // the entry whose timers are stepped
  bool _currentTargetSalvaged = false;  // the walked entry lost all its timers during its walk
  bool _updateHashLocked = false;       // true while update walks the callbacks and timers

  Vector<SchedulerScriptHandlerEntry*> _scriptHandlerEntries;  // retained
};

}  // namespace gx
