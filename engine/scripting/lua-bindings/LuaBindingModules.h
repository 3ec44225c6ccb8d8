// The core binding modules every script host opens with, in order: the engine's own classes,
// GL, math, physics, the native bridge, the older API and the script handlers. The generated
// core module comes first so that a hand-written entry of the same name replaces the
// generated one. The modules a game opens on top of these (audio, network, widgets,
// extensions, editor files...) are the shell's choice: it appends them and hands the whole
// list to LuaStack::setStartupModules before the first stack opens.
#pragma once

#include <vector>

#include "scripting/lua/LuaStack.h"

namespace gx {

const std::vector<LuaModuleRegistration>& luaBindingModules();

}  // namespace gx
