#include "math/Vec2.h"

#include "MathBase.h"
