// The director's header lies in base: what includes it must not see the node layer.
#pragma once

#include "base/Ref.h"
#include "2d/Scene.h"
