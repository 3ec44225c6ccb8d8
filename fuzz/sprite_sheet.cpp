// Sprite sheets given as property-list text, into the sprite-frame cache. The frames refer to
// a texture that was never uploaded: reading a sheet needs none of its pixels.
#include <string>

#include "2d/SpriteFrameCache.h"
#include "FuzzSupport.h"
#include "renderer/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
  static gx::Texture2D* const texture = new gx::Texture2D();
  gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
  cache->addSpriteFramesWithFileContent(std::string(reinterpret_cast<const char*>(data), size), texture);
  cache->removeSpriteFrames();
  gxfuzz::endFrame();
  return 0;
}
