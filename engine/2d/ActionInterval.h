// Actions that run over a duration, and the actions that compose other actions.
// `ActionInterval` turns the frame's delta time into a normalised progress from 0 to 1 and
// hands it to `update`; every timed action builds on it. The composites play their inner
// actions one after another (`Sequence`), together (`Spawn`), a number of times (`Repeat`),
// endlessly (`RepeatForever`), backwards (`ReverseTime`) or on another node
// (`TargetedAction`); `DelayTime` does nothing for a while and `ExtraAction` is the
// zero-length filler that completes one-action sequences and spawns.
//
// Composites own their inner actions (retained while held) and refuse a missing one:
// a `create` or `reverse` that would have to hold null answers null and logs why.
#pragma once

#include <cstdarg>

#include "2d/Action.h"
#include "base/RefPtr.h"
#include "base/Vector.h"

namespace gx {

// The shortest duration an interval action has: a duration of 0 is stored as this, so the
// progress never divides by zero.
constexpr float kMinimumActionDuration = 1.1920929e-7f;  // 2 to the power -23

class ActionInterval : public FiniteTimeAction {
 public:
  float getElapsed() const { return _elapsed; }

  // Duration d (kMinimumActionDuration when d is 0), clock reset.
  bool initWithDuration(float d);

  bool isDone() const override;
  void startWithTarget(Node* target) override;
  // The first step after a start only starts the clock: its dt is dropped.
  void step(float dt) override;

  // Grid effects scale their amplitude through these; the base has none.
  void setAmplitudeRate(float) {}
  float getAmplitudeRate() { return 0; }

  ActionInterval* clone() const override = 0;
  ActionInterval* reverse() const override = 0;

 protected:
  ActionInterval() = default;
  ~ActionInterval() override = default;

  float _elapsed = 0;      // seconds since the start, as accumulated by step
  bool _firstTick = true;  // the next step is the first after a start
};

// The zero-length filler: no clock, always done, does nothing.
class ExtraAction : public FiniteTimeAction {
 public:
  static ExtraAction* create();

  ExtraAction* clone() const override;
  ExtraAction* reverse() const override;
  void update(float time) override;
  void step(float dt) override;
};

// Nothing, for a while.
class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float d);

  DelayTime* clone() const override;
  DelayTime* reverse() const override;
  void update(float time) override;

 protected:
  ~DelayTime() override = default;
};

// Two actions one after the other; longer lists fold from the left, so a, b, c is
// ((a, b), c). The second action starts when the progress reaches `_split`; a frame that
// jumps over the first action still starts, finishes and stops it first.
class Sequence : public ActionInterval {
 public:
  // The actions up to a terminating null. Null when the first is null.
  static Sequence* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
  static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
  // Null for an empty list; one action is paired with an ExtraAction.
  static Sequence* create(const Vector<FiniteTimeAction*>& arrayOfActions);
  static Sequence* createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

  Sequence() = default;

  bool initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

  Sequence* clone() const override;
  Sequence* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 protected:
  ~Sequence() override;

  RefPtr<FiniteTimeAction> _actions[2];  // first, second
  float _split = 0;                      // progress at which the second begins
  int _last = -1;                        // the action that ran last, -1 for none
};

// An action a number of times. The inner action is finished, stopped and started again in
// place at every lap. An instant inner action runs one time fewer than asked (its first run
// would come before the clock starts); the laps asked for are kept for clones and reverses.
class Repeat : public ActionInterval {
 public:
  static Repeat* create(FiniteTimeAction* action, unsigned int times);

  Repeat() = default;

  bool initWithAction(FiniteTimeAction* action, unsigned int times);

  FiniteTimeAction* getInnerAction() const { return _innerAction; }
  // A null action is refused.
  void setInnerAction(FiniteTimeAction* action);

  Repeat* clone() const override;
  Repeat* reverse() const override;
  bool isDone() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 protected:
  ~Repeat() override;
  // The laps the repeat was asked for, as create takes them.
  unsigned int requestedTimes() const;

  unsigned int _times = 0;      // laps to run; one lower than asked when instant
  unsigned int _total = 0;      // laps completed
  float _nextDt = 0;            // progress at which the current lap ends
  bool _actionInstant = false;  // the inner action is an instant action
  RefPtr<FiniteTimeAction> _innerAction;
};

// An interval action restarted whenever it finishes, with the time it overshot carried
// into the next run. It never finishes; its own duration stays 0.
class RepeatForever : public ActionInterval {
 public:
  static RepeatForever* create(ActionInterval* action);

  RepeatForever() = default;

  bool initWithAction(ActionInterval* action);

  ActionInterval* getInnerAction() const { return _innerAction; }
  // A null action is refused.
  void setInnerAction(ActionInterval* action);

  RepeatForever* clone() const override;
  RepeatForever* reverse() const override;
  bool isDone() const override;
  void startWithTarget(Node* target) override;
  void step(float dt) override;

 protected:
  ~RepeatForever() override;

  RefPtr<ActionInterval> _innerAction;
};

// Two actions at once; the shorter is padded with a delay, so both see the same progress.
// Longer lists fold from the left as in Sequence.
class Spawn : public ActionInterval {
 public:
  static Spawn* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
  static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
  static Spawn* create(const Vector<FiniteTimeAction*>& arrayOfActions);
  static Spawn* createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

  Spawn() = default;

  bool initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

  Spawn* clone() const override;
  Spawn* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float time) override;

 protected:
  ~Spawn() override;

  RefPtr<FiniteTimeAction> _one;
  RefPtr<FiniteTimeAction> _two;
};

// Plays a copy of an action backwards: its progress runs from 1 to 0. Its reverse is the
// action played forwards: a clone of the inner interval action, or, for an instant inner
// action (which has no time to reverse), a clone of itself.
class ReverseTime : public ActionInterval {
 public:
  // Plays a clone of `action`; the action itself is not used.
  static ReverseTime* create(FiniteTimeAction* action);

  ReverseTime() = default;

  bool initWithAction(FiniteTimeAction* action);

  ReverseTime* clone() const override;
  ActionInterval* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float time) override;

 protected:
  ~ReverseTime() override;

  RefPtr<FiniteTimeAction> _other;
};

// Runs an action on a fixed node (the forced target) whatever node the action itself runs
// on. Stopping it stops the inner action and leaves its own target set.
class TargetedAction : public ActionInterval {
 public:
  // Null when the target or the action is null.
  static TargetedAction* create(Node* target, FiniteTimeAction* action);

  TargetedAction() = default;

  bool initWithTarget(Node* target, FiniteTimeAction* action);

  Node* getForcedTarget() const { return _forcedTarget; }
  // A null target is refused: the inner action would be started on nothing.
  void setForcedTarget(Node* forcedTarget);

  TargetedAction* clone() const override;
  TargetedAction* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float time) override;

 protected:
  ~TargetedAction() override;

  RefPtr<FiniteTimeAction> _action;
  // Outside the link rule, as a Follow's followed node is (see Follow).
  RefPtr<Node> _forcedTarget;
};

}  // namespace gx
