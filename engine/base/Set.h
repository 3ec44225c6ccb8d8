// __Set exists only as the parameter type of older touch and script-engine signatures; it
// has no operations.
#pragma once

#include "base/Ref.h"

namespace gx {

class __Set : public Ref {};

}  // namespace gx
