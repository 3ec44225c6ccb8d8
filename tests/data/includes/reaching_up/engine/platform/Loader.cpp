#include "platform/Loader.h"

#include "base/Ref.h"
#include "2d/Node.h"
