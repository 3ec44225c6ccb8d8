// The particle property-list reader under hostile input: the bytes are read as a property
// list (XML or binary) and loaded into a quad particle system, which takes every key, decodes
// and inflates an embedded image and hands it to the image decoders; a loaded system is
// then stepped a few times. Runs headless over a small GL surface made once.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "2d/ParticleSystemQuad.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/ZipUtils.h"
#include "host/Host.h"
#include "platform/FileUtils.h"
#include "platform/ios/GLViewImpl.h"
#include "renderer/TextureCache.h"

namespace {

bool engineReady() {
  static const bool ready = [] {
    host::initialize();
    gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("fuzz", gx::Rect(0, 0, 64, 64));
    if (view == nullptr) return false;
    gx::Director::getInstance()->setOpenGLView(view);
    // Small enough that an inflation bomb is refused quickly.
    gx::ZipUtils::setInflateLimit(16 * 1024 * 1024);
    return true;
  }();
  return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!engineReady() || size > static_cast<size_t>(INT_MAX)) return 0;
  gx::ValueMap dictionary = gx::FileUtils::getInstance()->getValueMapFromData(
      reinterpret_cast<const char*>(data), static_cast<int>(size));
  if (gx::ParticleSystemQuad* system = gx::ParticleSystemQuad::create(dictionary)) {
    for (int step = 0; step < 3; ++step) system->update(0.1f);
  }
  // Embedded images are cached by name: every input starts from an empty cache.
  gx::Director::getInstance()->getTextureCache()->removeAllTextures();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  return 0;
}
