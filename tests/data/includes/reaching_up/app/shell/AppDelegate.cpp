// The shell lies below the entry that makes it.
#include "shell/AppDelegate.h"

#include "ios/LuaNativeInterface.h"
