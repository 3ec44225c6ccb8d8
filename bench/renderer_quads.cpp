// The renderer's cost for 10,000 sprite-like quads per frame: each quad command is refilled
// (as a sprite's draw does), queued, transformed into the shared vertex array and drawn in
// batches. "Submit" stops the clock before GL finishes the frame (the CPU cost of the engine
// and of handing the work to the driver); "Frame" includes the finish.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "host/GLES.h"
#include "host/GLSurface.h"
#include "host/Host.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kQuads = 10000;

class BenchContext : public gx::RenderContext {
 public:
  BenchContext() { gx::Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection_); }
  const gx::Mat4& getProjectionMatrix() const override { return projection_; }
  gx::Renderer* getRenderer() const override { return renderer; }
  gx::Renderer* renderer = nullptr;

 private:
  gx::Mat4 projection_;
};

// One sprite: its quad, its transform and the command it refills every frame.
struct Sprite {
  gx::V3F_C4B_T2F_Quad quad;
  gx::Mat4 transform;
  gx::QuadCommand command;
};

// The GL side of the benchmark: surface, engine caches, renderer and 10,000 sprites.
struct Scene {
  std::unique_ptr<host::GLSurface> surface;
  BenchContext context;
  std::unique_ptr<gx::Renderer> renderer;
  std::vector<Sprite> sprites;
  gx::GLProgramState* state = nullptr;
  GLuint texture = 0;

  bool setUp() {
    host::initialize();
    surface = host::GLSurface::create(kWidth, kHeight);
    if (!surface) return false;
    gx::Configuration::getInstance()->gatherGPUInfo();
    gx::GL::invalidateStateCache();
    gx::RenderContext::setCurrent(&context);
    renderer = std::make_unique<gx::Renderer>();
    context.renderer = renderer.get();
    renderer->initGLView();
    glViewport(0, 0, kWidth, kHeight);
    state = gx::GLProgramState::getOrCreateWithGLProgramName(
        gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);

    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gx::GL::invalidateStateCache();

    sprites = std::vector<Sprite>(kQuads);
    for (int i = 0; i < kQuads; ++i) {
      Sprite& sprite = sprites[static_cast<size_t>(i)];
      const gx::Color4B color(static_cast<uint8_t>(i), 128, 255, 255);
      sprite.quad.tl = {gx::Vec3(0, 16, 0), color, {0, 1}};
      sprite.quad.bl = {gx::Vec3(0, 0, 0), color, {0, 0}};
      sprite.quad.tr = {gx::Vec3(16, 16, 0), color, {1, 1}};
      sprite.quad.br = {gx::Vec3(16, 0, 0), color, {1, 0}};
      gx::Mat4::createTranslation(static_cast<float>(i * 7 % kWidth), static_cast<float>(i * 13 % kHeight), 0,
                                  &sprite.transform);
    }
    return true;
  }

  // What a frame's visit does for every sprite: refill and queue the command.
  void queueSprites() {
    for (Sprite& sprite : sprites) {
      sprite.command.init(0, texture, state, gx::BlendFunc::ALPHA_PREMULTIPLIED, &sprite.quad, 1,
                          sprite.transform, 0);
      renderer->addCommand(&sprite.command);
    }
  }

  ~Scene() {
    renderer.reset();
    if (texture) glDeleteTextures(1, &texture);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    gx::GLProgramStateCache::destroyInstance();
    gx::GLProgramCache::destroyInstance();
    gx::Configuration::destroyInstance();
    gx::RenderContext::setCurrent(nullptr);
  }
};

// Frames of the 10,000 quads; with `timeTheFinish` false the clock stops while GL finishes.
void runQuadFrames(benchmark::State& state, bool timeTheFinish) {
  Scene scene;
  if (!scene.setUp()) {
    state.SkipWithError("no GL surface");
    return;
  }
  for (auto _ : state) {
    scene.renderer->clearDrawStats();
    scene.renderer->clear();
    scene.queueSprites();
    scene.renderer->render();
    if (timeTheFinish) {
      scene.surface->present();
    } else {
      state.PauseTiming();
      glFinish();
      state.ResumeTiming();
    }
  }
  state.counters["draw_calls"] = static_cast<double>(scene.renderer->getDrawnBatches());
  state.counters["quads"] = kQuads;
}

void BM_Renderer10000QuadsSubmit(benchmark::State& state) {
  runQuadFrames(state, false);
}
BENCHMARK(BM_Renderer10000QuadsSubmit)->Unit(benchmark::kMillisecond);

void BM_Renderer10000QuadsFrame(benchmark::State& state) {
  runQuadFrames(state, true);
}
BENCHMARK(BM_Renderer10000QuadsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
