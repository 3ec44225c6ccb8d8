#include "host/Log.h"

#include <cstdio>
