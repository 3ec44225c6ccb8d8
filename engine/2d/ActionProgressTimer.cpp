/*
 * Moves a ProgressTimer's percentage in a straight line over an action's duration. Starting looks
 * the target up as a timer and logs a mismatch once; every update then goes through setProgress,
 * which repeats the cast silently. ProgressTo reads its starting percentage from the timer at that
 * point, while ProgressFromTo carries both ends from its initialisation.
 */
#include "2d/ActionProgressTimer.h"

#include "2d/ProgressTimer.h"
#include "base/Console.h"

namespace gx {

namespace {

// The target as a progress timer; logs (naming `who`) when it is something else.
ProgressTimer* timerOf(Node* target, const char* who) {
  auto* timer = dynamic_cast<ProgressTimer*>(target);
  if (timer == nullptr) log("%s: the target is not a ProgressTimer; the action does nothing", who);
  return timer;
}

// Sets the percentage part way from `from` to `to`; the timer clamps it.
void setProgress(Node* target, float from, float to, float time) {
  // From 20 to 80, a time of 0.5 gives 20 + 60 * 0.5 = 50. A wrong target is skipped without a
  // log, since this runs on every update.
  if (auto* timer = dynamic_cast<ProgressTimer*>(target)) timer->setPercentage(from + (to - from) * time);
}

}  // namespace

// ---------------------------------------------------------------------------
// ProgressTo
// ---------------------------------------------------------------------------

ProgressTo* ProgressTo::create(float duration, float percent) {
  return gx::create<ProgressTo>([&](ProgressTo* self) { return self->initWithDuration(duration, percent); });
}

bool ProgressTo::initWithDuration(float duration, float percent) {
  if (!ActionInterval::initWithDuration(duration)) return false;
  _to = percent;
  return true;
}

// _from is not handed over: the clone reads its own when it starts.
ProgressTo* ProgressTo::clone() const {
  return create(_duration, _to);
}

ProgressTo* ProgressTo::reverse() const {
  return nullptr;
}

void ProgressTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Read again at every start, so a repeated run continues from where the timer stands then.
  if (ProgressTimer* timer = timerOf(target, "ProgressTo")) _from = timer->getPercentage();
}

void ProgressTo::update(float time) {
  setProgress(_target, _from, _to, time);
}

// ---------------------------------------------------------------------------
// ProgressFromTo
// ---------------------------------------------------------------------------

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
  return gx::create<ProgressFromTo>(
      [&](ProgressFromTo* self) { return self->initWithDuration(duration, fromPercentage, toPercentage); });
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage) {
  if (!ActionInterval::initWithDuration(duration)) return false;
  _from = fromPercentage;
  _to = toPercentage;
  return true;
}

ProgressFromTo* ProgressFromTo::clone() const {
  return create(_duration, _from, _to);
}

ProgressFromTo* ProgressFromTo::reverse() const {
  return create(_duration, _to, _from);
}

void ProgressFromTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Called for its log alone. The percentage does not jump to _from here; the first update sets
  // it.
  timerOf(target, "ProgressFromTo");
}

void ProgressFromTo::update(float time) {
  setProgress(_target, _from, _to, time);
}

}  // namespace gx
