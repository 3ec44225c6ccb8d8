// Whole frames of the real frame loop, headless, with 10 particle systems of 1,000 particles
// each, every one of them emitting and dying all the time (a full pool in the steady state):
// drawn as plain systems (one quad command each, batched by the renderer) and as children
// of one particle batch node (one batch command). Each run reports the frame's wall time,
// the particles alive, the draw calls the renderer counted and the heap allocations per
// frame once the systems are running (expected: 0). A second benchmark times the systems'
// own share of a frame alone: their updates, which write the quads.
#include <benchmark/benchmark.h>

#include <vector>

#include "2d/ParticleBatchNode.h"
#include "2d/ParticleExamples.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "AllocationCounter.h"
#include "HeadlessFrame.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace {

constexpr int kSystems = 10;
constexpr int kParticlesPerSystem = 1000;
// Enough frames at 60 per second for every pool to fill and particles to start dying.
constexpr int kWarmUpFrames = 240;

class ParticleFrameScene {
 public:
  bool setUp(bool batched) {
    if (!session_.start(960, 640)) return false;
    gx::Texture2D* texture = gx::getDefaultTexture();
    if (texture == nullptr) return false;

    gx::Scene* scene = gx::Scene::create();
    session_.director()->runWithScene(scene);
    gx::Node* parent = scene;
    if (batched) {
      gx::ParticleBatchNode* batch =
          gx::ParticleBatchNode::createWithTexture(texture, kSystems * kParticlesPerSystem);
      scene->addChild(batch);
      parent = batch;
    }
    for (int i = 0; i < kSystems; ++i) {
      gx::ParticleSystemQuad* system = emitter(texture);
      system->setPosition(static_cast<float>(80 + 90 * i), 200.0f);
      parent->addChild(system);
      systems_.push_back(system);
    }
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    return true;
  }

  void frame() { session_.frame(); }

  // The systems' own work of a frame without the rest of it: emission, simulation and the
  // quads written (into their own arrays or the batch atlas).
  void stepSystems() {
    for (gx::ParticleSystemQuad* system : systems_) system->update(1.0f / 60.0f);
  }

  int liveParticles() const {
    int live = 0;
    for (const gx::ParticleSystemQuad* system : systems_) live += system->getParticleCount();
    return live;
  }
  gx::Renderer* renderer() const { return session_.director()->getRenderer(); }

 private:
  // A fountain that keeps its pool full: 600 a second living 2 ± 0.5 s, turning and fading.
  static gx::ParticleSystemQuad* emitter(gx::Texture2D* texture) {
    gx::ParticleSystemQuad* system = gx::ParticleSystemQuad::createWithTotalParticles(kParticlesPerSystem);
    system->setTexture(texture);
    system->setDuration(gx::ParticleSystem::DURATION_INFINITY);
    system->setEmissionRate(600.0f);
    system->setLife(2.0f);
    system->setLifeVar(0.5f);
    system->setAngle(90.0f);
    system->setAngleVar(30.0f);
    system->setSpeed(120.0f);
    system->setSpeedVar(30.0f);
    system->setGravity(gx::Vec2(0.0f, -60.0f));
    system->setStartSize(12.0f);
    system->setStartSizeVar(4.0f);
    system->setEndSize(4.0f);
    system->setStartSpinVar(90.0f);
    system->setEndSpin(180.0f);
    system->setStartColor(gx::Color4F(1.0f, 0.6f, 0.2f, 1.0f));
    system->setEndColor(gx::Color4F(0.2f, 0.2f, 0.8f, 0.0f));
    system->setBlendAdditive(true);
    return system;
  }

  gxbench::DirectorSession session_;
  std::vector<gx::ParticleSystemQuad*> systems_;  // held by the scene tree
};

// Runs `work` on a scene in its steady state as the timed loop and reports the counters.
template <class Work>
void measure(benchmark::State& state, Work work) {
  const bool batched = state.range(0) != 0;
  ParticleFrameScene scene;
  if (!scene.setUp(batched)) {
    state.SkipWithError("no GL surface or no default texture");
    return;
  }
  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) work(scene);
  const long allocations = gxbench::allocations() - allocationsBefore;

  state.SetLabel(batched ? "one batch node" : "plain systems");
  state.SetItemsProcessed(state.iterations() * kSystems * kParticlesPerSystem);
  state.counters["particles"] = static_cast<double>(scene.liveParticles());
  state.counters["draw_calls"] = static_cast<double>(scene.renderer()->getDrawnBatches());
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_FrameParticles(benchmark::State& state) {
  measure(state, [](ParticleFrameScene& scene) { scene.frame(); });
}
BENCHMARK(BM_FrameParticles)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UpdateParticles(benchmark::State& state) {
  measure(state, [](ParticleFrameScene& scene) { scene.stepSystems(); });
}
BENCHMARK(BM_UpdateParticles)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
