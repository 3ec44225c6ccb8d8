// The call-function action whose body is a script function: "cc.CallFunc" made from Lua.
// Its function receives the executing action and its target, so that every copy calls the
// script function under its own CALL_FUNC_ACTION handler (a clone gets a new function id
// of the same Lua function and keeps working after its source is gone).
#pragma once

#include <functional>

#include "2d/ActionInstant.h"

namespace gx {

class LuaCallFunc : public CallFuncN {
 public:
  // Called with the executing action and its target (null when none).
  using Function = std::function<void(void* self, Node* target)>;

  // Autoreleased; null when it cannot be made.
  static LuaCallFunc* create(const Function& func);

  LuaCallFunc() = default;

  bool initWithFunction(const Function& func);

  // Calls the function when it is set, else behaves as a CallFuncN.
  void execute() override;
  // A working copy: the same function and, when the action has a script handler, a new id
  // of the same Lua function registered for the copy.
  LuaCallFunc* clone() const override;

 protected:
  ~LuaCallFunc() override = default;

  Function _functionLua;  // empty: CallFuncN's behaviour
};

}  // namespace gx
