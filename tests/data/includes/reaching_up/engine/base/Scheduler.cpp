// Found beside the file, as the compiler finds it, and followed.
#include "Director.h"
