// The script host may not reach into the bindings, even into a header the build generates.
#include "scripting/lua/LuaStack.h"

#include "scripting/lua-bindings/GeneratedBindings.h"
