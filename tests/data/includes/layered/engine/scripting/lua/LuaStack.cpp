#include "scripting/lua/LuaStack.h"

#include "2d/Node.h"
#include "base/Director.h"
