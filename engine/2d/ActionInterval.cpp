/*
 * Turns elapsed seconds into a progress between 0 and 1 and passes it down through nested actions.
 * Only step advances a clock, and composites other than RepeatForever drive their inner actions
 * through update, so those inner clocks stay at 0. A start must come before any update, because it
 * resets the run state and derives the split and lap points from the durations fixed at init.
 * Lists are folded into nested pairs, and copies and reverses are built recursively by asking the
 * inner actions for theirs.
 */
#include "2d/ActionInterval.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "2d/ActionInstant.h"
#include "2d/Node.h"
#include "base/Console.h"
#include "base/Macros.h"

namespace gx {

namespace {

// Folds a list of actions from the left into pairs of `Pair` (a, b, c becomes ((a, b), c));
// a single action is paired with an ExtraAction. Null for an empty list, a null entry or a
// pair that cannot be made.
template <class Pair>
Pair* foldPairs(const std::vector<FiniteTimeAction*>& actions, const char* where) {
  // Calling front() on an empty list is undefined, so an empty list is passed to the check as null
  // and refused like a null first entry.
  if (!checkInnerAction(actions.empty() ? nullptr : actions.front(), where)) return nullptr;
  if (actions.size() == 1) return Pair::createWithTwoActions(actions.front(), ExtraAction::create());
  FiniteTimeAction* folded = actions.front();
  Pair* pair = nullptr;
  for (size_t i = 1; i < actions.size(); ++i) {
    pair = Pair::createWithTwoActions(folded, actions[i]);
    if (pair == nullptr) return nullptr;
    folded = pair;
  }
  return pair;
}

// The actions of a null-terminated argument list, `first` included.
std::vector<FiniteTimeAction*> collectActions(FiniteTimeAction* first, va_list args) {
  // Stops at the first null and reads nothing after it. The caller owns the va_list and must call
  // va_end.
  std::vector<FiniteTimeAction*> actions;
  if (first == nullptr) return actions;
  actions.push_back(first);
  while (auto* action = va_arg(args, FiniteTimeAction*)) actions.push_back(action);
  return actions;
}

std::vector<FiniteTimeAction*> collectActions(const Vector<FiniteTimeAction*>& list) {
  return std::vector<FiniteTimeAction*>(list.begin(), list.end());
}

// A new pair (Sequence or Spawn) of two actions, both required.
template <class Pair>
Pair* createPair(FiniteTimeAction* first, FiniteTimeAction* second, const char* where) {
  if (!checkInnerAction(first, where) || !checkInnerAction(second, where)) return nullptr;
  return gx::create<Pair>([&](Pair* self) { return self->initWithTwoActions(first, second); });
}

}  // namespace

// ---------------------------------------------------------------------------
// ActionInterval
// ---------------------------------------------------------------------------

bool ActionInterval::initWithDuration(float d) {
  // Only 0 is replaced; a negative duration is kept and counts as done at once. The replacement is
  // what lets Sequence and Repeat divide by _duration when they start.
  _duration = d == 0 ? kMinimumActionDuration : d;
  _elapsed = 0;
  _firstTick = true;
  return true;
}

bool ActionInterval::isDone() const {
  return _elapsed >= _duration;
}

void ActionInterval::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  _elapsed = 0;
  _firstTick = true;
}

void ActionInterval::step(float dt) {
  if (_firstTick) {
    _firstTick = false;
    _elapsed = 0;
  } else {
    // For a duration of 1 and steps of 0.5, the progress goes 0, 0.5, 1, so the action needs three
    // steps, not two.
    _elapsed += dt;
  }
  float t = _elapsed / std::max(_duration, kMinimumActionDuration);
  // A NaN fails the first test and becomes 1, like any time past the end.
  if (!(t < 1.0f)) t = 1.0f;
  if (t <= 0.0f) t = 0.0f;
  update(t);
}

// ---------------------------------------------------------------------------
// ExtraAction and DelayTime
// ---------------------------------------------------------------------------

ExtraAction* ExtraAction::create() {
  return gx::create<ExtraAction>([](ExtraAction*) { return true; });
}

ExtraAction* ExtraAction::clone() const {
  return create();
}

ExtraAction* ExtraAction::reverse() const {
  return create();
}

void ExtraAction::update(float) {}

void ExtraAction::step(float) {}

DelayTime* DelayTime::create(float d) {
  return gx::create<DelayTime>([d](DelayTime* self) { return self->initWithDuration(d); });
}

DelayTime* DelayTime::clone() const {
  return create(_duration);
}

DelayTime* DelayTime::reverse() const {
  return create(_duration);
}

void DelayTime::update(float) {}

// ---------------------------------------------------------------------------
// Sequence
// ---------------------------------------------------------------------------

Sequence* Sequence::create(FiniteTimeAction* action1, ...) {
  va_list args;
  va_start(args, action1);
  Sequence* sequence = createWithVariableList(action1, args);
  va_end(args);
  return sequence;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args) {
  return foldPairs<Sequence>(collectActions(action1, args), "Sequence::create");
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& arrayOfActions) {
  return foldPairs<Sequence>(collectActions(arrayOfActions), "Sequence::create");
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo) {
  return createPair<Sequence>(actionOne, actionTwo, "Sequence::createWithTwoActions");
}

Sequence::~Sequence() {
  // First before second, as they were retained.
  _actions[0].reset();
  _actions[1].reset();
}

bool Sequence::initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo) {
  if (actionOne == nullptr || actionTwo == nullptr) return false;
  initWithDuration(actionOne->getDuration() + actionTwo->getDuration());
  _actions[0] = actionOne;
  _actions[1] = actionTwo;
  return true;
}

Sequence* Sequence::clone() const {
  return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

// Swaps the order as well as reversing each half: ((a, b), c) becomes (c', (b', a')).
Sequence* Sequence::reverse() const {
  return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // A zero-length first action gives a split of 0, so the first update goes straight to the second
  // half and runs the first on the way. Neither half is started here; update does that when its
  // turn comes.
  _split = _actions[0]->getDuration() / _duration;
  _last = -1;
}

void Sequence::stop() {
  // At most one half is running at a time, the one in _last, since update stops a half before
  // leaving it.
  if (_last != -1) _actions[_last]->stop();
  Action::stop();
}

// Actions of 1 s and 3 s split at 0.25: t = 0.125 gives the first action 0.5, and t = 0.625 gives
// the second (0.625 - 0.25) / 0.75 = 0.5.
void Sequence::update(float t) {
  int found = 0;
  float localTime = 0;
  if (t < _split) {
    localTime = _split != 0 ? t / _split : 1.0f;
    if (_last == 1) {
      // Time went back into the first action: rewind the second one and leave it.
      _actions[1]->update(0);
      _actions[1]->stop();
    }
  } else {
    found = 1;
    // A split of 1 means the second action has no length; it gets its final progress at once
    // instead of 0 / 0.
    localTime = _split == 1 ? 1.0f : (t - _split) / (1 - _split);
    if (_last == -1) {
      // A step jumped over the whole first action: it still runs to its end.
      _actions[0]->startWithTarget(_target);
      _actions[0]->update(1.0f);
      _actions[0]->stop();
    } else if (_last == 0) {
      _actions[0]->update(1.0f);
      _actions[0]->stop();
    }
  }
  // Keeps an instant half, or a finished Repeat, from being updated again. A plain interval half
  // is not caught, because update does not advance its clock and its isDone stays false.
  if (found == _last && _actions[found]->isDone()) return;
  if (found != _last) _actions[found]->startWithTarget(_target);
  _actions[found]->update(localTime);
  _last = found;
}

// ---------------------------------------------------------------------------
// Repeat
// ---------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
  if (!checkInnerAction(action, "Repeat::create")) return nullptr;
  return gx::create<Repeat>([&](Repeat* self) { return self->initWithAction(action, times); });
}

Repeat::~Repeat() = default;

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
  if (action == nullptr) return false;
  initWithDuration(action->getDuration() * static_cast<float>(times));
  _innerAction = action;
  _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
  // An instant action's first run would fall before the clock starts, so it gets one lap
  // less; a count of 0 stays 0 (the repeat then ends at once) instead of wrapping around.
  _times = _actionInstant && times > 0 ? times - 1 : times;
  _total = 0;
  return true;
}

// Adds back the lap that initWithAction took off: 3 laps of an instant action are stored as 2 and
// passed on as 3, so a clone of a clone does not lose one more each time.
unsigned int Repeat::requestedTimes() const {
  return _actionInstant ? _times + 1 : _times;
}

void Repeat::setInnerAction(FiniteTimeAction* action) {
  if (!checkInnerAction(action, "Repeat::setInnerAction")) return;
  _innerAction = action;
}

Repeat* Repeat::clone() const {
  return create(_innerAction->clone(), requestedTimes());
}

Repeat* Repeat::reverse() const {
  return create(_innerAction->reverse(), requestedTimes());
}

// Counts laps instead of elapsed time. Equality is enough because update raises _total only while
// it is below _times.
bool Repeat::isDone() const {
  return _total == _times;
}

void Repeat::startWithTarget(Node* target) {
  _total = 0;
  // Three laps of 2 s make a duration of 6 s, so the first lap ends at 2 / 6, about 0.333.
  _nextDt = _innerAction->getDuration() / _duration;
  ActionInterval::startWithTarget(target);
  _innerAction->startWithTarget(target);
}

void Repeat::stop() {
  _innerAction->stop();
  Action::stop();
}

void Repeat::update(float t) {
  if (t < _nextDt) {
    // Scales to laps and keeps the fraction: with 3 laps, t = 0.25 is 0.75 into the first lap, and
    // t = 0.5 is 0.5 into the second.
    _innerAction->update(std::fmod(t * static_cast<float>(_times), 1.0f));
    return;
  }
  const float lap = _innerAction->getDuration() / _duration;
  // Finish every lap the progress has passed, restarting the inner action in place.
  while (t > _nextDt && _total < _times) {
    // Every lap passed in a long frame gets its full end state and a fresh start. An instant
    // action has a lap length of 0, so all its laps run here the first time t is above 0.
    _innerAction->update(1.0f);
    ++_total;
    _innerAction->stop();
    _innerAction->startWithTarget(_target);
    // Computed from the lap count rather than added up, so rounding errors do not accumulate.
    _nextDt = lap * static_cast<float>(_total + 1);
  }
  // The loop needs t above _nextDt, but the last lap ends at about 1 and t goes no higher.
  // Counting it here lets isDone turn true: with 3 laps, _total goes from 2 to 3.
  if (t >= 1.0f && _total < _times) ++_total;
  // The effect of an instant action has already run in the loop; another update would repeat it.
  if (_actionInstant) return;
  if (_total == _times) {
    _innerAction->update(1.0f);
    _innerAction->stop();
  } else {
    _innerAction->update(t - (_nextDt - lap));
  }
}

// ---------------------------------------------------------------------------
// RepeatForever
// ---------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
  if (!checkInnerAction(action, "RepeatForever::create")) return nullptr;
  return gx::create<RepeatForever>([action](RepeatForever* self) { return self->initWithAction(action); });
}

RepeatForever::~RepeatForever() = default;

bool RepeatForever::initWithAction(ActionInterval* action) {
  if (action == nullptr) return false;
  _innerAction = action;
  return true;
}

void RepeatForever::setInnerAction(ActionInterval* action) {
  if (!checkInnerAction(action, "RepeatForever::setInnerAction")) return;
  _innerAction = action;
}

RepeatForever* RepeatForever::clone() const {
  return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const {
  return create(_innerAction->reverse());
}

bool RepeatForever::isDone() const {
  return false;
}

void RepeatForever::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _innerAction->startWithTarget(target);
}

// Steps the inner action on its own clock; that is what makes its isDone and getElapsed usable
// here, unlike in the composites that pass progress.
void RepeatForever::step(float dt) {
  _innerAction->step(dt);
  if (!_innerAction->isDone()) return;
  const float duration = _innerAction->getDuration();
  // A 1 s action at 3.25 s has overshot by 2.25; the fmod drops the two whole laps, which are not
  // replayed, and carries 0.25 on.
  float overshoot = _innerAction->getElapsed() - duration;
  if (overshoot > duration) overshoot = std::fmod(overshoot, duration);
  _innerAction->startWithTarget(_target);
  // The first step after a start only starts the inner clock; the second carries the time
  // the last run overshot.
  _innerAction->step(0.0f);
  _innerAction->step(overshoot);
}

// ---------------------------------------------------------------------------
// Spawn
// ---------------------------------------------------------------------------

Spawn* Spawn::create(FiniteTimeAction* action1, ...) {
  va_list args;
  va_start(args, action1);
  Spawn* spawn = createWithVariableList(action1, args);
  va_end(args);
  return spawn;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args) {
  return foldPairs<Spawn>(collectActions(action1, args), "Spawn::create");
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& arrayOfActions) {
  return foldPairs<Spawn>(collectActions(arrayOfActions), "Spawn::create");
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2) {
  return createPair<Spawn>(action1, action2, "Spawn::createWithTwoActions");
}

Spawn::~Spawn() {
  // First before second, as they were retained.
  _one.reset();
  _two.reset();
}

bool Spawn::initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2) {
  if (action1 == nullptr || action2 == nullptr) return false;
  const float d1 = action1->getDuration();
  const float d2 = action2->getDuration();
  initWithDuration(std::max(d1, d2));
  // The shorter half waits out the difference, so both halves see the spawn's own progress.
  FiniteTimeAction* one = action1;
  FiniteTimeAction* two = action2;
  // With actions of 1 s and 3 s, the first becomes a Sequence of itself and a 2 s delay, 3 s in
  // all. Equal lengths need no delay.
  if (d1 > d2) {
    two = Sequence::createWithTwoActions(action2, DelayTime::create(d1 - d2));
  } else if (d1 < d2) {
    one = Sequence::createWithTwoActions(action1, DelayTime::create(d2 - d1));
  }
  if (one == nullptr || two == nullptr) return false;
  _one = one;
  _two = two;
  return true;
}

Spawn* Spawn::clone() const {
  return createWithTwoActions(_one->clone(), _two->clone());
}

// The padding is reversed with its half, so the delay comes first: a 1 s action beside a 3 s one
// waits 2 s and runs in the last second.
Spawn* Spawn::reverse() const {
  return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _one->startWithTarget(target);
  _two->startWithTarget(target);
}

void Spawn::stop() {
  _one->stop();
  _two->stop();
  Action::stop();
}

void Spawn::update(float time) {
  // The order is fixed: if both halves set the same property, the second has the last word.
  _one->update(time);
  _two->update(time);
}

// ---------------------------------------------------------------------------
// ReverseTime
// ---------------------------------------------------------------------------

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
  if (!checkInnerAction(action, "ReverseTime::create")) return nullptr;
  FiniteTimeAction* copy = action->clone();
  // A clone can be null, for instance when a composite's own inner action could not be copied, so
  // the copy needs its own check.
  if (!checkInnerAction(copy, "ReverseTime::create")) return nullptr;
  return gx::create<ReverseTime>([copy](ReverseTime* self) { return self->initWithAction(copy); });
}

ReverseTime::~ReverseTime() = default;

// Takes the action as given, without cloning; create and clone both hand it a fresh copy, so the
// running action is not shared.
bool ReverseTime::initWithAction(FiniteTimeAction* action) {
  if (action == nullptr) return false;
  initWithDuration(action->getDuration());
  _other = action;
  return true;
}

// Does not go through create, which would clone a second time.
ReverseTime* ReverseTime::clone() const {
  FiniteTimeAction* copy = _other->clone();
  if (!checkInnerAction(copy, "ReverseTime::clone")) return nullptr;
  return gx::create<ReverseTime>([copy](ReverseTime* self) { return self->initWithAction(copy); });
}

ActionInterval* ReverseTime::reverse() const {
  if (auto* interval = dynamic_cast<ActionInterval*>(_other.get())) return interval->clone();
  return clone();
}

void ReverseTime::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _other->startWithTarget(target);
}

void ReverseTime::stop() {
  _other->stop();
  Action::stop();
}

void ReverseTime::update(float time) {
  // The inner action begins at its end: a Sequence gets 1 first, runs its first half through and
  // lands in the second, and later goes back over the split, which is when its rewind branch is
  // used.
  _other->update(1 - time);
}

// ---------------------------------------------------------------------------
// TargetedAction
// ---------------------------------------------------------------------------

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
  if (!checkInnerAction(action, "TargetedAction::create")) return nullptr;
  if (target == nullptr) {
    gx::log("TargetedAction::create: a target is required");
    return nullptr;
  }
  return gx::create<TargetedAction>(
      [&](TargetedAction* self) { return self->initWithTarget(target, action); });
}

TargetedAction::~TargetedAction() {
  // The action before its target.
  _action.reset();
  _forcedTarget.reset();
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action) {
  if (target == nullptr || action == nullptr) return false;
  initWithDuration(action->getDuration());
  _forcedTarget = target;
  _action = action;
  return true;
}

void TargetedAction::setForcedTarget(Node* forcedTarget) {
  if (forcedTarget == nullptr) {
    gx::log("TargetedAction::setForcedTarget: a target is required");
    return;
  }
  // Takes effect at the next start; an inner action already running keeps the node it was started
  // on.
  _forcedTarget = forcedTarget;
}

TargetedAction* TargetedAction::clone() const {
  return create(_forcedTarget, _action->clone());
}

TargetedAction* TargetedAction::reverse() const {
  return create(_forcedTarget, _action->reverse());
}

void TargetedAction::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop() {
  _action->stop();
}

void TargetedAction::update(float time) {
  _action->update(time);
}

}  // namespace gx
