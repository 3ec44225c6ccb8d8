#include "2d/Sprite.h"

#include "base/Ref.h"
#include "host/GLES.h"
#include "renderer/Renderer.h"
