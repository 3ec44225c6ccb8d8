#include "shell/AppDelegate.h"

#include "2d/Scene.h"
#include "scripting/lua/LuaEngine.h"
