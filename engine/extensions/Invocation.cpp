#include "extensions/Invocation.h"

#include <new>

namespace gx::extension {

Invocation::Invocation(Ref* target, ControlHandler action, ControlEventType controlEvent)
    : _action(action), _target(target), _controlEvent(controlEvent) {}

Invocation* Invocation::create(Ref* target, ControlHandler action, ControlEventType controlEvent) {
  auto* invocation = new (std::nothrow) Invocation(target, action, controlEvent);
  if (invocation != nullptr) invocation->autorelease();
  return invocation;
}

void Invocation::invoke(Ref* sender) {
  if (_target != nullptr && _action != nullptr) (_target->*_action)(sender, _controlEvent);
}

}  // namespace gx::extension
