// Animation lists (both versions) into the animation cache, over a sprite-frame cache that
// holds the frames the seed lists name, so their frames are found and built.
#include <string>

#include "2d/AnimationCache.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "FuzzSupport.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
  static const bool framesAdded = [] {
    auto* texture = new gx::Texture2D();
    for (int i = 0; i < 8; ++i) {
      gx::SpriteFrameCache::getInstance()->addSpriteFrame(
          gx::SpriteFrame::createWithTexture(texture, gx::Rect(float(i) * 8, 0, 8, 8)),
          "hero_" + std::to_string(i) + ".png");
    }
    texture->release();
    gxfuzz::endFrame();
    return true;
  }();
  (void)framesAdded;
  const gx::ValueMap list = gx::FileUtils::getInstance()->getValueMapFromData(
      reinterpret_cast<const char*>(data), static_cast<int>(size));
  gx::AnimationCache::getInstance()->addAnimationsWithDictionary(list, "animations/list.plist");
  gx::AnimationCache::destroyInstance();
  gxfuzz::endFrame();
  return 0;
}
