// One target-action pair of a control, registered for one event bit.
//
// A control keeps, per event bit, the pairs in the order they were added and calls each with
// itself as sender and the pair's own bit. The target is not retained: whoever registers a
// pair keeps its target alive and removes the pair before the target goes.
#pragma once

#include "base/Ref.h"

namespace gx::extension {

// The control event bits (Control::EventType): nine kinds, any combination of which makes a
// mask; operations look at bits 0 to 8 only.
enum class ControlEventType : int {
  PRESSED = 1 << 0,           // a touch went down on the control and the control claimed it
  DRAGGED_INSIDE = 1 << 1,    // a held touch moved and is still inside
  DRAGGED_OUTSIDE = 1 << 2,   // a held touch moved and is still outside
  DRAGGED_IN = 1 << 3,        // a held touch moved back inside
  DRAGGED_OUT = 1 << 4,       // a held touch moved out
  RELEASED_INSIDE = 1 << 5,   // the touch ended inside
  RELEASED_OUTSIDE = 1 << 6,  // the touch ended outside
  CANCELLED = 1 << 7,         // the touch was cancelled
  VALUE_CHANGED = 1 << 8,     // the control's value changed
};

inline ControlEventType operator|(ControlEventType a, ControlEventType b) {
  return static_cast<ControlEventType>(static_cast<int>(a) | static_cast<int>(b));
}

// A member function of any Ref that takes (sender, event bit).
using ControlHandler = void (Ref::*)(Ref*, ControlEventType);

class Invocation : public Ref {
 public:
  static Invocation* create(Ref* target, ControlHandler action, ControlEventType controlEvent);

  // Calls the action on the target with (sender, this pair's bit); nothing when either is unset.
  void invoke(Ref* sender);

  virtual ControlHandler getAction() const { return _action; }
  virtual Ref* getTarget() const { return _target; }
  virtual ControlEventType getControlEvent() const { return _controlEvent; }

 protected:
  Invocation(Ref* target, ControlHandler action, ControlEventType controlEvent);

 private:
  ControlHandler _action;
  Ref* _target;  // not retained
  ControlEventType _controlEvent;
};

}  // namespace gx::extension
