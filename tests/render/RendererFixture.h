// Shared set-up of the renderer's GL tests: a headless surface, the GPU information gathered
// (or not, to run the paths without vertex array objects), a render context with a pixel
// projection (origin bottom-left, one unit per pixel) and a renderer. Everything the engine
// caches per GL context is dropped when the test ends, since each test has its own context.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"
#include "renderer/VertexTypes.h"
#include "support/RenderHarness.h"

namespace gxtest {

// A frame loop stand-in: pixel projection, the test's renderer, an optional camera depth.
class TestRenderContext : public gx::RenderContext {
 public:
  TestRenderContext(int width, int height)
      : width_(static_cast<float>(width)), height_(static_cast<float>(height)) {
    gx::Mat4::createOrthographicOffCenter(0, width_, 0, height_, -1024, 1024, &projection_);
  }
  const gx::Mat4& getProjectionMatrix() const override { return projection_; }
  gx::Renderer* getRenderer() const override { return renderer; }
  float getWinWidth() const override { return width_; }
  float getWinHeight() const override { return height_; }
  bool isVisitingNonDefaultCamera() const override { return nonDefaultCamera; }
  // The view depth of a transform is its z translation, so tests choose depths directly.
  float getDepthInView(const gx::Mat4& transform) const override { return transform.m[14]; }
  const std::vector<gx::SceneLight>& getSceneLights() const override { return lights; }

  gx::Renderer* renderer = nullptr;
  bool nonDefaultCamera = false;
  std::vector<gx::SceneLight> lights;

 private:
  float width_;
  float height_;
  gx::Mat4 projection_;
};

class RendererFixture {
 public:
  explicit RendererFixture(int width = 256, int height = 256, bool gatherGPUInfo = true)
      : harness(width, height), context(width, height) {
    if (!harness.ok()) return;
    gx::Configuration::destroyInstance();  // a fresh record: no GPU information unless gathered
    if (gatherGPUInfo) gx::Configuration::getInstance()->gatherGPUInfo();
    gx::GL::invalidateStateCache();
    gx::RenderContext::setCurrent(&context);
    renderer = std::make_unique<gx::Renderer>();
    context.renderer = renderer.get();
    renderer->initGLView();
    glViewport(0, 0, width, height);
    renderer->setClearColor(gx::Color4F(0, 0, 0, 1));
    renderer->clear();
  }

  ~RendererFixture() {
    renderer.reset();
    context.renderer = nullptr;
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    gx::GLProgramStateCache::destroyInstance();
    gx::GLProgramCache::destroyInstance();
    gx::Configuration::destroyInstance();
    gx::RenderContext::setCurrent(nullptr);
    gx::GL::invalidateStateCache();
  }

  bool ok() const { return harness.ok(); }

  // The shared state of a built-in program.
  static gx::GLProgramState* state(const char* programName) {
    return gx::GLProgramState::getOrCreateWithGLProgramName(programName);
  }

  // Renders the queued commands and reads the frame back.
  void renderFrame() {
    harness.render([this] { renderer->render(); });
  }

  RenderHarness harness;
  TestRenderContext context;
  std::unique_ptr<gx::Renderer> renderer;
};

// An axis-aligned quad from (x, y) to (x + w, y + h) in one colour.
inline gx::V3F_C4B_T2F_Quad makeQuad(float x, float y, float w, float h, gx::Color4B color) {
  gx::V3F_C4B_T2F_Quad quad;
  quad.tl = {gx::Vec3(x, y + h, 0), color, {0, 1}};
  quad.bl = {gx::Vec3(x, y, 0), color, {0, 0}};
  quad.tr = {gx::Vec3(x + w, y + h, 0), color, {1, 1}};
  quad.br = {gx::Vec3(x + w, y, 0), color, {1, 0}};
  return quad;
}

// A 1x1 texture of one colour, made with GL directly.
inline GLuint makeSolidTexture(gx::Color4B color) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const uint8_t pixel[4] = {color.r, color.g, color.b, color.a};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  gx::GL::invalidateStateCache();  // the raw bind above went around the cache
  return texture;
}

}  // namespace gxtest
