#include "2d/Sprite.h"

#include "base/Ref.h"
#include "host/GLES.h"
#include "math/Vec2.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
