// Actions that do one thing once: show, hide or toggle a node, remove it from its parent,
// flip a sprite, place a node or call a function. Starting one does nothing by itself; the
// first step after the start performs the effect (through `update` (1)) and the action is
// done. Inside a Sequence the effect happens when the sequence's progress reaches it.
#pragma once

#include <functional>

#include "2d/Action.h"
#include "base/RefPtr.h"
#include "math/Vec2.h"

namespace gx {

// A member function called on a call-function action's selector target, without and with
// the action's target node.
typedef void (Ref::*SEL_CallFunc)();
typedef void (Ref::*SEL_CallFuncN)(Node*);

class ActionInstant : public FiniteTimeAction {
 public:
  ActionInstant* clone() const override = 0;
  ActionInstant* reverse() const override = 0;
  bool isDone() const override;
  // Performs the effect: update (1); the frame's dt is not used.
  void step(float dt) override;
  void update(float time) override;

 protected:
  ActionInstant() = default;
  ~ActionInstant() override = default;
};

class Show : public ActionInstant {
 public:
  static Show* create();
  void update(float time) override;
  ActionInstant* reverse() const override;
  Show* clone() const override;
};

class Hide : public ActionInstant {
 public:
  static Hide* create();
  void update(float time) override;
  ActionInstant* reverse() const override;
  Hide* clone() const override;
};

class ToggleVisibility : public ActionInstant {
 public:
  static ToggleVisibility* create();
  void update(float time) override;
  ToggleVisibility* reverse() const override;
  ToggleVisibility* clone() const override;
};

// Removes the target from its parent; with cleanup, its actions and schedules stop as well.
class RemoveSelf : public ActionInstant {
 public:
  static RemoveSelf* create(bool isNeedCleanUp = true);
  bool init(bool isNeedCleanUp);
  void update(float time) override;
  RemoveSelf* reverse() const override;
  RemoveSelf* clone() const override;

 protected:
  bool _isNeedCleanUp = true;  // also clean the node up when removing it
};

// Sets a sprite's horizontal flip; a target that is not a sprite is left alone.
class FlipX : public ActionInstant {
 public:
  static FlipX* create(bool x);
  bool initWithFlipX(bool x);
  void update(float time) override;
  FlipX* reverse() const override;
  FlipX* clone() const override;

 protected:
  bool _flipX = false;
};

// Sets a sprite's vertical flip; a target that is not a sprite is left alone.
class FlipY : public ActionInstant {
 public:
  static FlipY* create(bool y);
  bool initWithFlipY(bool y);
  void update(float time) override;
  FlipY* reverse() const override;
  FlipY* clone() const override;

 protected:
  bool _flipY = false;
};

class Place : public ActionInstant {
 public:
  static Place* create(const Vec2& pos);
  bool initWithPosition(const Vec2& pos);
  void update(float time) override;
  Place* reverse() const override;
  Place* clone() const override;

 protected:
  Vec2 _position;
};

// Calls a function. After the native call the script engine, when one is installed, gets
// the call-function script event for this action and its target, so a script handler
// registered for the action runs too.
class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(const std::function<void()>& func);

  CallFunc() = default;

  bool initWithFunction(const std::function<void()>& func);
  // Keeps (retained) the object a selector is called on.
  bool initWithTarget(Ref* target);
  Ref* getTargetCallback() const { return _selectorTarget; }
  // Replaces the object a selector is called on (retained; null clears it).
  void setTargetCallback(Ref* target) { _selectorTarget = target; }

  // The call itself: the selector on its target when one is set, otherwise the function.
  virtual void execute();

  void update(float time) override;
  CallFunc* reverse() const override;
  CallFunc* clone() const override;

 protected:
  ~CallFunc() override;
  // Tells the installed script engine that this action ran.
  void sendCallFuncEvent();

  RefPtr<Ref> _selectorTarget;       // what the selector is called on
  SEL_CallFunc _callFunc = nullptr;  // set only by subclasses; copied by clone
  std::function<void()> _function;   // empty: nothing to call
};

// Calls a function with the action's target node.
class CallFuncN : public CallFunc {
 public:
  static CallFuncN* create(const std::function<void(Node*)>& func);

  bool initWithFunction(const std::function<void(Node*)>& func);

  void execute() override;
  CallFuncN* clone() const override;

 protected:
  ~CallFuncN() override = default;

  SEL_CallFuncN _callFuncN = nullptr;     // set only by subclasses; copied by clone
  std::function<void(Node*)> _functionN;  // empty: nothing to call
};

}  // namespace gx
