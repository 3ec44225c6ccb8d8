/*
 * Interpolates linearly between two floats and hands each value, together with its key, to a
 * target that implements ActionTweenDelegate. startWithTarget fixes the span that update works
 * from, so it has to run first.
 */
#include "2d/ActionTween.h"

#include "2d/Node.h"
#include "base/Console.h"

namespace gx {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to) {
  return gx::create<ActionTween>(
      [&](ActionTween* self) { return self->initWithDuration(duration, key, from, to); });
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to) {
  if (!ActionInterval::initWithDuration(duration)) return false;
  _key = key;
  _from = from;
  _to = to;
  return true;
}

ActionTween* ActionTween::clone() const {
  return create(_duration, _key, _from, _to);
}

ActionTween* ActionTween::reverse() const {
  return create(_duration, _key, _to, _from);
}

void ActionTween::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (dynamic_cast<ActionTweenDelegate*>(target) == nullptr) {
    log("ActionTween: the target does not take tweened values; the action does nothing");
  }
  _delta = _to - _from;
}

void ActionTween::update(float time) {
  if (auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target)) {
    // From 10 to 30 the delta is 20: time 0.25 gives 30 - 20 * 0.75 = 15, and time 1 gives 30.
    delegate->updateTweenAction(_to - _delta * (1 - time), _key);
  }
}

}  // namespace gx
