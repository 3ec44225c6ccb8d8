// The director may reach up: an exception of the check.
#include "base/Director.h"

#include "2d/Scene.h"
#include "renderer/Renderer.h"
