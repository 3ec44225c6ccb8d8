#include "math/Angle.h"

#include "math/Vec2.h"
#include "base/Utils.h"
