/*
 * Binds a target, a member function and an event bit, and makes that call when invoked.
 */
#include "extensions/Invocation.h"

#include <new>

#include "base/RefPtr.h"

namespace gx::extension {

Invocation::Invocation(Ref* target, ControlHandler action, ControlEventType controlEvent)
    : _action(action), _target(target), _controlEvent(controlEvent) {}

Invocation* Invocation::create(Ref* target, ControlHandler action, ControlEventType controlEvent) {
  return gx::createFrom(new (std::nothrow) Invocation(target, action, controlEvent),
                        [](auto*) { return true; });
}

void Invocation::invoke(Ref* sender) {
  // Both tests are needed, since calling through a null object or a null member pointer is
  // undefined.
  if (_target != nullptr && _action != nullptr) (_target->*_action)(sender, _controlEvent);
}

}  // namespace gx::extension
