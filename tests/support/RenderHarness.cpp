/*
 * Draws into a headless surface and keeps a copy of its pixels in memory for tests to probe.
 * Rendering or capturing replaces that copy, and the probing and saving methods read only the
 * copy, so drawing done outside render() shows up after capture(). Without a surface nothing is
 * drawn and the copy stays empty.
 */
#include "support/RenderHarness.h"

#include <cstdio>
#include <cstdlib>

#include "host/GLES.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "host/ImageWriter.h"

namespace gxtest {

// Channels are promoted to int before the subtraction, so 10 against 12 gives -2 and a distance of
// 2, with no unsigned wrap. The tolerance is inclusive and applies to each channel separately,
// alpha included.
bool Pixel::near(const Pixel& other, int tolerance) const {
  return std::abs(r - other.r) <= tolerance && std::abs(g - other.g) <= tolerance &&
         std::abs(b - other.b) <= tolerance && std::abs(a - other.a) <= tolerance;
}

std::string describe(const Pixel& pixel) {
  char text[48];
  std::snprintf(text, sizeof(text), "(%d, %d, %d, %d)", pixel.r, pixel.g, pixel.b, pixel.a);
  return text;
}

void forgetEngineGLState() {
  gx::GLProgramStateCache::destroyInstance();
  gx::GLProgramCache::destroyInstance();
  gx::GL::invalidateStateCache();
  // The director sets the default texture format from the configuration; start from the
  // engine's default so tests do not depend on which one ran first.
  gx::Texture2D::setDefaultAlphaPixelFormat(gx::Texture2D::PixelFormat::DEFAULT);
}

RenderHarness::RenderHarness(int width, int height, const host::SurfaceAttributes& attributes)
    : width_(width), height_(height), surface_(host::GLSurface::create(width, height, attributes)) {
  // The member initialisers have already created the new surface, so its context exists when the
  // old state is dropped.
  forgetEngineGLState();
}

void RenderHarness::render(const std::function<void()>& draw) {
  if (!surface_) return;
  // Another surface may have become current since the last call.
  surface_->makeCurrent();
  draw();
  glFinish();
  capture();
}

void RenderHarness::capture() {
  if (surface_) frame_ = surface_->readPixels(0, 0, width_, height_);
}

// Outside the surface, or before a first frame, the result is the default pixel, all zeros; a test
// expecting transparent black cannot tell these cases apart. In a 256-wide frame, (3, 2) starts at
// byte (2 * 256 + 3) * 4 = 2060.
Pixel RenderHarness::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || frame_.empty()) return {};
  const uint8_t* p =
      &frame_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

int RenderHarness::countPixels(const std::function<bool(const Pixel&)>& predicate) const {
  int count = 0;
  for (size_t i = 0; i + 3 < frame_.size(); i += 4) {
    if (predicate({frame_[i], frame_[i + 1], frame_[i + 2], frame_[i + 3]})) ++count;
  }
  return count;
}

bool RenderHarness::save(const std::string& path) const {
  if (frame_.empty()) return false;
  // The frame's rows run bottom-up while PNG stores the top row first.
  std::vector<uint8_t> topDown = host::flipRowsVertically(frame_.data(), width_, height_, 4);
  return host::writePngFile(path, topDown.data(), width_, height_, true);
}

}  // namespace gxtest
