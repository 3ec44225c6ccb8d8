// Looks down only, yet sees the node layer through the director's header.
#include "renderer/Texture2D.h"

#include "base/Director.h"
