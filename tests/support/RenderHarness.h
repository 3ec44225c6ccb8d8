// Brings up a headless WxH GL surface for a render test, and reads what was drawn.
// Pixel coordinates are GL's: origin at the bottom-left of the surface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/GLSurface.h"
#include "renderer/Texture2D.h"

namespace gxtest {

struct Pixel {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool near(const Pixel& other, int tolerance) const;
};

std::string describe(const Pixel& pixel);

// Forgets the engine's process-wide GL state (program caches, the state cache, the default
// texture format). Every new test surface brings a new GL context, in which programs and
// bindings cached for an earlier test's context name objects that do not exist.
void forgetEngineGLState();

class RenderHarness {
 public:
  // Creates the surface and makes it current; `ok()` tells whether GL came up.
  explicit RenderHarness(int width = 256, int height = 256, const host::SurfaceAttributes& attributes = {});
  bool ok() const { return surface_ != nullptr; }
  host::GLSurface& surface() { return *surface_; }

  // Runs `draw` and reads the whole frame back.
  void render(const std::function<void()>& draw);
  // Reads the current framebuffer again (after drawing without `render`).
  void capture();

  Pixel pixelAt(int x, int y) const;
  // Number of pixels that satisfy the predicate.
  int countPixels(const std::function<bool(const Pixel&)>& predicate) const;
  // Writes the last frame as a PNG (for a person to look at when a test fails).
  bool save(const std::string& path) const;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  std::unique_ptr<host::GLSurface> surface_;
  std::vector<uint8_t> frame_;  // RGBA, bottom-up rows
};

// An opaque white RGBA texture, autoreleased.
inline gx::Texture2D* whiteTexture(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
  auto* texture = new gx::Texture2D();
  texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                        gx::Texture2D::PixelFormat::RGBA8888, width, height,
                        gx::Size(static_cast<float>(width), static_cast<float>(height)));
  texture->autorelease();
  return texture;
}

}  // namespace gxtest
