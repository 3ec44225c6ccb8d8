// A host file that reaches into the engine twice.
#include "host/Window.h"

#include <cstdio>

#include "base/Console.h"
#include "math/Vec2.h"
