// A folder the layer map does not know.
#include "base/Ref.h"
