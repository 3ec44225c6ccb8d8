// The engine's headline figure: whole frames of the real frame loop, headless, with N sprites
// of one sprite sheet that all move and rotate every frame (N = 1,000, 10,000, 50,000),
// drawn as plain sprites (the renderer batches their quad commands) and under sprite batch
// nodes (one batch command per node; an atlas holds at most 16,384 quads, so 50,000 sprites
// take four nodes). Each run reports the frame's wall and main-thread CPU time, the draw
// calls and vertices the renderer counted, and the heap allocations per frame once the
// frame has reached its steady state (expected: 0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrameCache.h"
#include "AllocationCounter.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/Clock.h"
#include "host/GLSurface.h"
#include "host/Host.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kSpritesPerBatchNode = 12500;
constexpr int kWarmUpFrames = 5;

// The director's view: a headless surface that presents by finishing the frame.
class BenchGLView : public gx::GLView {
 public:
  static BenchGLView* create() {
    auto* view = new BenchGLView();
    view->surface_ = host::GLSurface::create(kWidth, kHeight);
    if (!view->surface_) {
      delete view;
      return nullptr;
    }
    view->setFrameSize(kWidth, kHeight);
    view->setDesignResolutionSize(kWidth, kHeight, gx::RESOLUTION_EXACT_FIT);
    view->autorelease();
    return view;
  }
  void end() override { release(); }
  bool isOpenGLReady() override { return true; }
  void swapBuffers() override { surface_->present(); }
  void setIMEKeyboardState(bool) override {}

 private:
  std::unique_ptr<host::GLSurface> surface_;  // the drawing surface, owned
};

// One moving sprite: where it circles and how fast it turns.
struct Mover {
  gx::Sprite* sprite;  // held by the scene tree
  float centreX;
  float centreY;
  float spin;  // degrees per frame
};

class SpriteFrameScene {
 public:
  bool setUp(int count, bool batched) {
    host::initialize();
    host::setClock(&clock_);
    director_ = gx::Director::getInstance();
    BenchGLView* view = BenchGLView::create();
    if (view == nullptr) return false;
    director_->setOpenGLView(view);
    gx::SpriteFrameCache* frames = gx::SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile(GX_SOURCE_DIR "/tests/data/sprite/sheet.plist");
    if (frames->getSpriteFrameByName("hero_0.png") == nullptr) return false;

    scene_ = gx::Scene::create();
    director_->runWithScene(scene_);
    gx::SpriteBatchNode* batch = nullptr;
    movers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      gx::Sprite* sprite = gx::Sprite::createWithSpriteFrameName("hero_" + std::to_string(i % 8) + ".png");
      if (sprite == nullptr) return false;
      if (batched && i % kSpritesPerBatchNode == 0) {
        batch = gx::SpriteBatchNode::createWithTexture(sprite->getTexture(), kSpritesPerBatchNode);
        if (batch == nullptr) return false;
        scene_->addChild(batch);
      }
      (batched ? static_cast<gx::Node*>(batch) : scene_)->addChild(sprite);
      movers_.push_back({sprite, static_cast<float>((i * 37) % kWidth),
                         static_cast<float>((i * 53) % kHeight), static_cast<float>(i % 7) - 3.0f});
    }
    director_->getScheduler()->schedulePerFrame([this](float) { move(); }, this, 0, false);
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    return true;
  }

  void frame() {
    clock_.advance();
    director_->mainLoop();
  }

  gx::Renderer* renderer() const { return director_->getRenderer(); }

  ~SpriteFrameScene() {
    if (director_ != nullptr) {
      director_->getScheduler()->unscheduleUpdate(this);
      gx::SpriteFrameCache::destroyInstance();
      director_->end();
      director_->mainLoop();
      gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    host::setClock(nullptr);
  }

 private:
  // Every sprite circles its centre and turns: every transform changes every frame.
  void move() {
    ++tick_;
    const float angle = static_cast<float>(tick_) * 0.05f;
    const float dx = 20.0f * std::cos(angle);
    const float dy = 20.0f * std::sin(angle);
    for (Mover& mover : movers_) {
      mover.sprite->setPosition(mover.centreX + dx, mover.centreY + dy);
      mover.sprite->setRotation(mover.spin * static_cast<float>(tick_));
    }
  }

  host::FixedStepClock clock_{16'667};
  gx::Director* director_ = nullptr;
  gx::Scene* scene_ = nullptr;
  std::vector<Mover> movers_;
  int tick_ = 0;
};

void BM_FrameSprites(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool batched = state.range(1) != 0;
  SpriteFrameScene scene;
  if (!scene.setUp(count, batched)) {
    state.SkipWithError("no GL surface or no sprite sheet");
    return;
  }
  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) scene.frame();
  const long allocations = gxbench::allocations() - allocationsBefore;

  state.SetLabel(batched ? "batch nodes" : "plain sprites");
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["draw_calls"] = static_cast<double>(scene.renderer()->getDrawnBatches());
  state.counters["vertices"] = static_cast<double>(scene.renderer()->getDrawnVertices());
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameSprites)
    ->ArgNames({"sprites", "batched"})
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
