// The director's source lies in the top engine layer: it may include 2d and the renderer.
#include "base/Director.h"

#include "2d/Scene.h"
#include "renderer/Renderer.h"
