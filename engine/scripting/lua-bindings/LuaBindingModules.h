// The binding modules a script host opens with, in order: whoever starts the engine hands
// them to LuaStack::setStartupModules before the first stack opens. The generated core
// module comes first so that a hand-written entry of the same name replaces the generated
// one; each further module takes its place here when it is built.
#pragma once

#include <vector>

#include "scripting/lua/LuaStack.h"

namespace gx {

const std::vector<LuaModuleRegistration>& luaBindingModules();

}  // namespace gx
