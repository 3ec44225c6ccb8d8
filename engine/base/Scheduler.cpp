/*
 * Runs recurring work once per frame: per-frame callbacks in priority order, then selector timers
 * grouped by target, then script timers, and last the main run loop's frame tasks. update scales
 * the delta once and passes it through these stages. Callbacks and selector timers sit in lists
 * for walking and in hash maps for look-up by target, and each pair must change together.
 * Callbacks may schedule and unschedule during a walk, so removals are then marked or postponed,
 * and a timer being stepped is held until its step ends.
 */
#include "base/Scheduler.h"

#include <new>
#include <utility>

#include "base/Macros.h"
#include "base/ScopedFlag.h"
#include "host/RunLoop.h"

namespace gx {

// unscheduleAll passes this lowest int, so every per-frame entry qualifies for removal. Passing
// the next constant instead spares the entries at exactly INT_MIN.
const int Scheduler::PRIORITY_SYSTEM = INT_MIN;
const int Scheduler::PRIORITY_NON_SYSTEM_MIN = PRIORITY_SYSTEM + 1;

namespace {
// Room reserved up front so that the usual number of script timers never grows the storage
// during a frame.
constexpr ssize_t scriptEntriesCapacity = 20;
constexpr ssize_t timersPerTargetCapacity = 10;
}  // namespace

// =============================================================================================
// Timers
// =============================================================================================

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
  // -1 marks a timer that has not started; the first update turns it into 0 without triggering.
  _elapsed = -1.0f;
  _interval = seconds;
  _delay = delay;
  _useDelay = _delay > 0.0f;
  _repeat = repeat;
  _runForever = _repeat == GX_REPEAT_FOREVER;
}

// Triggers at most once per step, however large dt is. A timer with repeat 2 runs three times: the
// count reaches 1, 2 and then 3, which is greater than 2 and cancels it. Repeat 0 therefore runs
// once.
void Timer::update(float dt) {
  if (_elapsed == -1.0f) {
    // The step that follows scheduling only starts the count.
    _elapsed = 0.0f;
    _timesExecuted = 0;
    return;
  }

  _elapsed += dt;
  if (_runForever && !_useDelay) {
    if (_elapsed >= _interval) {
      // The trigger comes before the reset because it passes _elapsed on as the time since the
      // last run.
      trigger();
      _elapsed = 0.0f;
    }
    return;
  }

  if (_useDelay) {
    if (_elapsed >= _delay) {
      trigger();
      // The time past the delay counts towards the first interval: with a delay of 1 second and
      // 1.25 elapsed, 0.25 is carried over. Later intervals start again from 0 and drop the
      // excess.
      _elapsed -= _delay;
      _timesExecuted += 1;
      // From the next step on, a timer that runs forever takes the branch above and is no longer
      // counted.
      _useDelay = false;
    }
  } else if (_elapsed >= _interval) {
    trigger();
    _elapsed = 0.0f;
    _timesExecuted += 1;
  }

  if (!_runForever && _timesExecuted > _repeat) cancel();
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
  _scheduler = scheduler;
  _target = target;
  _selector = selector;
  setupTimerWithInterval(seconds, repeat, delay);
  return true;
}

void TimerTargetSelector::trigger() {
  if (_target != nullptr && _selector != nullptr) (_target->*_selector)(_elapsed);
}

void TimerTargetSelector::cancel() {
  // The scheduler finds the timer by target and selector and removes it while its own update is
  // still running. That works because removeTimerAt retains the timer being stepped.
  _scheduler->unschedule(_selector, _target);
}

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds) {
  _scriptHandler = handler;
  // Running forever without a delay keeps update in its early-return branch, so a script timer
  // never gets as far as cancel.
  setupTimerWithInterval(seconds, GX_REPEAT_FOREVER, 0.0f);
  return true;
}

void TimerScriptHandler::trigger() {
  if (_scriptHandler == 0) return;
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine == nullptr) return;
  // The event points at this local data, which is valid only until trigger returns.
  ScheduleEventData data(_scriptHandler, _elapsed);
  ScriptEvent event(SCRIPT_EVENT_SCHEDULER_TICK, &data);
  engine->sendEvent(&event);
}

// =============================================================================================
// Script timer entries
// =============================================================================================

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused) {
  auto* entry = new (std::nothrow) SchedulerScriptHandlerEntry(handler);
  if (entry == nullptr) return nullptr;
  if (!entry->init(interval, paused)) {
    delete entry;
    return nullptr;
  }
  // The pool now owns the only reference, so the caller must store the entry in something that
  // retains it before the pool is cleared.
  entry->autorelease();
  return entry;
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused) {
  _timer = new (std::nothrow) TimerScriptHandler();
  if (_timer == nullptr) return false;
  _timer->initWithScriptHandler(_handler, interval);
  _paused = paused;
  return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry() {
  GX_SAFE_RELEASE(_timer);
}

// =============================================================================================
// Scheduler: construction
// =============================================================================================

Scheduler::Scheduler() {
  _scriptHandlerEntries.reserve(scriptEntriesCapacity);
}

Scheduler::~Scheduler() {
  unscheduleAll();
}

// =============================================================================================
// Per-frame update callbacks
// =============================================================================================

void Scheduler::schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused) {
  auto found = _hashForUpdates.find(target);
  if (found != _hashForUpdates.end()) {
    ListEntry& entry = *found->second.entry;
    // A target has one entry across the three lists. An entry kept here also keeps the callback it
    // was first given; only its paused state and deletion mark change.
    if (entry.priority == priority || _updateHashLocked) {
      // A priority cannot change while the lists are walked: only revive the entry.
      entry.markedForDeletion = false;
      entry.paused = paused;
      return;
    }
    // The lists are not being walked here, so this erases the entry at once. Both found and entry
    // are invalid afterwards, and a new entry is linked below.
    unscheduleUpdate(target);
  }

  if (priority == 0) {
    appendIn(_updates0List, callback, target, paused);
  } else if (priority < 0) {
    priorityIn(_updatesNegList, callback, target, priority, paused);
  } else {
    priorityIn(_updatesPosList, callback, target, priority, paused);
  }
}

// Adding priority 3 to a list of 1, 3, 5 places it after the existing 3 and before the 5.
void Scheduler::priorityIn(UpdateList& list, const SchedulerFunc& callback, void* target, int priority,
                           bool paused) {
  // Before the first entry of a greater priority, so equal priorities keep their order.
  auto position = list.begin();
  while (position != list.end() && position->priority <= priority) ++position;
  linkUpdateEntry(list, position, callback, target, priority, paused);
}

void Scheduler::appendIn(UpdateList& list, const SchedulerFunc& callback, void* target, bool paused) {
  linkUpdateEntry(list, list.end(), callback, target, 0, paused);
}

void Scheduler::linkUpdateEntry(UpdateList& list, UpdateList::iterator position,
                                const SchedulerFunc& callback, void* target, int priority, bool paused) {
  auto entry = list.insert(position, ListEntry{callback, target, priority, paused, false});
  // A std::list iterator stays valid while other entries come and go, so the map can keep it for
  // direct access and removal.
  _hashForUpdates[target] = HashUpdateEntry{&list, entry};
}

void Scheduler::unscheduleUpdate(void* target) {
  if (target == nullptr) return;
  auto found = _hashForUpdates.find(target);
  if (found == _hashForUpdates.end()) return;
  // During a walk the entry is only marked, since erasing it could invalidate the successor that
  // update has already read. purgeMarkedUpdates erases it at the end of the walk.
  if (_updateHashLocked) {
    found->second.entry->markedForDeletion = true;
  } else {
    removeUpdateFromHash(target);
  }
}

void Scheduler::removeUpdateFromHash(void* target) {
  auto found = _hashForUpdates.find(target);
  if (found == _hashForUpdates.end()) return;
  // Copied because erasing the map element destroys what found refers to, and the list and
  // iterator are still needed.
  HashUpdateEntry element = found->second;
  _hashForUpdates.erase(found);
  element.list->erase(element.entry);
}

// =============================================================================================
// Timers
// =============================================================================================

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
  schedule(selector, target, interval, GX_REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused) {
  if (target == nullptr || selector == nullptr) return;

  auto found = _hashForTimers.find(target);
  HashTimerEntry* element;
  if (found == _hashForTimers.end()) {
    // The list keeps each element at a fixed address, so element pointers and the iterators in the
    // map survive later insertions.
    _timerTargets.emplace_back();
    auto position = std::prev(_timerTargets.end());
    element = &*position;
    element->target = target;
    element->paused = paused;  // only a new entry takes the paused flag
    element->timers.reserve(timersPerTargetCapacity);
    _hashForTimers.emplace(target, position);
  } else {
    element = &*found->second;
  }

  for (Timer* timer : element->timers) {
    auto* selectorTimer = static_cast<TimerTargetSelector*>(timer);
    if (selectorTimer->getSelector() == selector) {
      // Scheduling the same selector again changes only the interval. The elapsed time, repeat
      // count, delay and paused state stay as they were.
      selectorTimer->setInterval(interval);
      return;
    }
  }

  auto* timer = new (std::nothrow) TimerTargetSelector();
  if (timer == nullptr) return;
  timer->initWithSelector(this, selector, target, interval, repeat, delay);
  element->timers.pushBack(timer);
  timer->release();
}

void Scheduler::removeTimerAt(HashTimerEntry& element, ssize_t index) {
  Timer* timer = element.timers.at(index);
  // The flag limits this to one extra reference per step, which stepTimers releases after the
  // timer's update returns.
  if (timer == element.currentTimer && !element.currentTimerSalvaged) {
    // Keep the timer being stepped alive until its step has ended.
    timer->retain();
    element.currentTimerSalvaged = true;
  }
  element.timers.erase(index);
  // Makes up for the shift so that the walk skips no timer. If the timer at index 2 is being
  // stepped and the one at 0 or 2 is removed, the index drops to 1, and the loop's increment
  // brings it to 2, where the old index 3 now sits.
  if (element.timerIndex >= index) element.timerIndex -= 1;
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
  if (target == nullptr || selector == nullptr) return;
  auto found = _hashForTimers.find(target);
  if (found == _hashForTimers.end()) return;

  HashTimerEntry& element = *found->second;
  for (ssize_t i = 0; i < element.timers.size(); ++i) {
    if (static_cast<TimerTargetSelector*>(element.timers.at(i))->getSelector() != selector) continue;
    removeTimerAt(element, i);
    if (element.timers.empty()) {
      // stepTimers still uses the entry it is walking, so the entry stays in place and the flag
      // asks stepTimers to remove it afterwards.
      if (_currentTarget == &element) {
        _currentTargetSalvaged = true;
      } else {
        removeHashElement(found->second);
      }
    }
    return;
  }
}

void Scheduler::removeHashElement(TimerList::iterator element) {
  // The map goes first, because the key is read from the list entry that the next line destroys.
  _hashForTimers.erase(element->target);
  _timerTargets.erase(element);  // its Vector releases the remaining timers
}

void Scheduler::unscheduleAllForTarget(void* target) {
  if (target == nullptr) return;

  auto found = _hashForTimers.find(target);
  if (found != _hashForTimers.end()) {
    HashTimerEntry& element = *found->second;
    // Clearing the vector could free the timer whose trigger led here. If that timer was removed
    // earlier in the step, it is no longer in the vector and already has its extra reference.
    if (element.currentTimer != nullptr && element.timers.contains(element.currentTimer) &&
        !element.currentTimerSalvaged) {
      element.currentTimer->retain();
      element.currentTimerSalvaged = true;
    }
    element.timers.clear();
    if (_currentTarget == &element) {
      _currentTargetSalvaged = true;
    } else {
      removeHashElement(found->second);
    }
  }

  unscheduleUpdate(target);
}

// The minimum applies only to per-frame entries; selector timers and script timers have no
// priority and all go.
void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
  for (auto element = _timerTargets.begin(); element != _timerTargets.end();) {
    void* target = element->target;
    ++element;  // the entry may be removed by the call
    unscheduleAllForTarget(target);
  }

  auto unscheduleFrom = [this, minPriority](UpdateList& list) {
    for (auto entry = list.begin(); entry != list.end();) {
      void* target = entry->target;
      int priority = entry->priority;
      ++entry;  // removed at once unless the lists are being walked
      if (priority >= minPriority) unscheduleUpdate(target);
    }
  };
  // Lists that cannot hold a qualifying priority are skipped. A minimum of 1 visits only the
  // positive list, 0 adds the zero list, and -5 visits all three but leaves entries below -5 in
  // place.
  if (minPriority < 0) unscheduleFrom(_updatesNegList);
  if (minPriority <= 0) unscheduleFrom(_updates0List);
  unscheduleFrom(_updatesPosList);

  _scriptHandlerEntries.clear();
}

void Scheduler::unscheduleAll() {
  unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

bool Scheduler::isScheduled(const std::string& /*key*/, void* /*target*/) const {
  return false;
}

void Scheduler::pauseTarget(void* target) {
  auto timers = _hashForTimers.find(target);
  if (timers != _hashForTimers.end()) timers->second->paused = true;
  auto update = _hashForUpdates.find(target);
  if (update != _hashForUpdates.end()) update->second.entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
  auto timers = _hashForTimers.find(target);
  if (timers != _hashForTimers.end()) timers->second->paused = false;
  auto update = _hashForUpdates.find(target);
  if (update != _hashForUpdates.end()) update->second.entry->paused = false;
}

// The timer entry is asked first, so its flag decides when the two differ, as they can when timers
// and the per-frame callback were scheduled with different paused values. A target with neither
// counts as not paused.
bool Scheduler::isTargetPaused(void* target) const {
  auto timers = _hashForTimers.find(target);
  if (timers != _hashForTimers.end()) return timers->second->paused;
  auto update = _hashForUpdates.find(target);
  if (update != _hashForUpdates.end()) return update->second.entry->paused;
  return false;
}

// =============================================================================================
// Script timers and the main-thread queue
// =============================================================================================

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused) {
  SchedulerScriptHandlerEntry* entry =
      SchedulerScriptHandlerEntry::create(static_cast<int>(handler), interval, paused);
  if (entry == nullptr) return 0;
  // The vector's reference keeps the entry alive once the autorelease pool is cleared.
  _scriptHandlerEntries.pushBack(entry);
  return static_cast<unsigned int>(entry->getEntryId());
}

void Scheduler::unscheduleScriptEntry(unsigned int scriptEntryID) {
  for (ssize_t i = _scriptHandlerEntries.size() - 1; i >= 0; --i) {
    SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries.at(i);
    if (static_cast<unsigned int>(entry->getEntryId()) == scriptEntryID) {
      // Only marks the entry, so a walk in progress keeps its indexes. A marked entry is not
      // stepped again, and stepScriptTimers erases it when it next reaches it.
      entry->markedForDeletion();
      return;
    }
  }
}

// The queue is the main run loop's frame queue, not this scheduler's: a function queued just
// before the director replaces or frees its scheduler still runs, on the next frame.
void Scheduler::performFunctionInMainThread(const std::function<void()>& function) {
  host::RunLoop::main().postToFrame(function);
}

// =============================================================================================
// The frame
// =============================================================================================

void Scheduler::update(float dt) {
  if (_timeScale != 1.0f) dt *= _timeScale;
  {
    // The lock also covers the selector timers and the purge, so a timer that unschedules a
    // per-frame callback marks it too. Script timers run after this block, where such a removal
    // takes effect at once.
    const ScopedFlag locked(_updateHashLocked);
    // Per-frame callbacks. The successor is read before the call: an entry inserted during a
    // call is reached this frame exactly when it lies after that successor.
    for (UpdateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
      for (auto entry = list->begin(); entry != list->end();) {
        auto next = std::next(entry);
        // The mark is checked here so that an entry unscheduled by an earlier callback is not
        // called later in the same frame.
        if (!entry->paused && !entry->markedForDeletion) entry->callback(dt);
        entry = next;
      }
    }

    stepTimers(dt);
    purgeMarkedUpdates();
  }
  // Still points at the last entry walked, which may be gone. If it stayed set, a script function
  // that removed that target's last timer would only set the salvage flag, and the empty entry
  // would remain.
  _currentTarget = nullptr;

  stepScriptTimers(dt);
  // What other threads handed to the frame, then the owners' frame polls, which get the delta
  // this update stepped, scaled as the timers saw it.
  host::RunLoop::main().runFrameTasks(dt);
}

void Scheduler::stepTimers(float dt) {
  for (auto element = _timerTargets.begin(); element != _timerTargets.end();) {
    _currentTarget = &*element;
    _currentTargetSalvaged = false;

    if (!element->paused) {
      // The count is read every turn: timers added during the walk are stepped in it too.
      for (element->timerIndex = 0; element->timerIndex < element->timers.size(); ++element->timerIndex) {
        element->currentTimer = element->timers.at(element->timerIndex);
        element->currentTimerSalvaged = false;
        element->currentTimer->update(dt);
        // Balances the retain made by removeTimerAt or unscheduleAllForTarget; the timer may be
        // freed by this, so it is not used afterwards.
        if (element->currentTimerSalvaged) element->currentTimer->release();
        element->currentTimer = nullptr;
      }
    }

    // The successor is read only after the timers have run, because a trigger may remove other
    // targets' entries, including the next one. The step forward must still come before this entry
    // is erased.
    auto walked = element++;
    // The vector is checked again because a trigger may have removed the last timer and then
    // scheduled a new one for the same target; the entry must then stay.
    if (_currentTargetSalvaged && walked->timers.empty()) removeHashElement(walked);
  }
}

void Scheduler::purgeMarkedUpdates() {
  for (UpdateList* list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
    for (auto entry = list->begin(); entry != list->end();) {
      // Taken first, because the removal erases this entry from the list.
      auto next = std::next(entry);
      if (entry->markedForDeletion) removeUpdateFromHash(entry->target);
      entry = next;
    }
  }
}

void Scheduler::stepScriptTimers(float dt) {
  // Last registered first. A script function may remove entries, even all of them: the index
  // is brought back inside the vector every turn, and the entry being run is held meanwhile.
  for (ssize_t i = _scriptHandlerEntries.size() - 1; i >= 0; --i) {
    if (i >= _scriptHandlerEntries.size()) {
      // The loop's decrement then lands on the last entry left. If the function run at index 4
      // clears the vector, i arrives as 3, is set to 0 here, drops to -1 and ends the loop.
      i = _scriptHandlerEntries.size();
      continue;
    }
    SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries.at(i);
    if (entry->isMarkedForDeletion()) {
      // Erasing shifts only entries at higher indexes, which this downward walk has already
      // passed.
      _scriptHandlerEntries.erase(i);
    } else if (!entry->isPaused()) {
      entry->retain();
      entry->getTimer()->update(dt);
      entry->release();
    }
  }
}

}  // namespace gx
