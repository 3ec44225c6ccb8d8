// Animated skeletons headless: 100 skeletons of 30 bones and 30 region slots on one atlas
// page, each playing a looping animation. Four figures per run:
// - frame: whole frames of the real frame loop (wall and main-thread CPU time), with the
//   renderer's draw calls and vertices and the heap allocations per steady-state frame
//   (operator new and the runtime's own allocation functions; expected: 0);
// - update: the nodes' update alone (advance the state, apply it, world transforms);
// - draw: the nodes' draw commands run directly (world vertices, colours, batching and the
//   GL calls of the flushes);
// - vertex work: the draw's work before GL (world vertices and vertex records of every slot);
// - flushes: the same batches flushed alone, the GL driver's share of the draw on this
//   thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "2d/Scene.h"
#include "AllocationCounter.h"
#include "HeadlessFrame.h"
#include "editor-support/skel/Extension.h"
#include "editor-support/skel/PolygonBatch.h"
#include "editor-support/skel/SkeletonAnimation.h"
#include "host/GLES.h"
#include "math/Mat4.h"
#include "renderer/Renderer.h"

namespace {

constexpr int kSkeletons = 100;
constexpr int kWarmUpFrames = 10;
constexpr float kFrameDelta = 1.0f / 60;
const char* const kSkeletonFile = GX_SOURCE_DIR "/tests/data/skel/crowd.json";
const char* const kAtlasFile = GX_SOURCE_DIR "/tests/data/skel/parts.atlas";

std::atomic<long> runtimeAllocations{0};
void* countingMalloc(size_t size) {
  runtimeAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
long allAllocations() { return gxbench::allocations() + runtimeAllocations.load(std::memory_order_relaxed); }

// A skeleton whose draw command the benchmark can run by hand.
class BenchSkeleton : public skel::SkeletonAnimation {
 public:
  static BenchSkeleton* create() { return createLoaded<BenchSkeleton>(kSkeletonFile, kAtlasFile, 1.0f); }
  void drawNow(const gx::Mat4& transform) { drawSkeleton(transform, 0); }
  // The draw's work before GL: every slot's world vertices and vertex records, into `batch`.
  void batchSlots(skel::PolygonBatch* batch) const {
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
      Drawable drawable;
      if (!computeDrawable(_skeleton->drawOrder[i], &drawable)) continue;
      batch->add(drawable.texture, _worldVertices.data(), drawable.uvs, drawable.verticesCount, drawable.triangles,
                 drawable.trianglesCount, {255, 255, 255, 255});
    }
  }
  skel::PolygonBatch* batch() const { return _batch; }

 private:
  friend class skel::SkeletonRenderer;
  BenchSkeleton() = default;
};

// 100 skeletons over the scene, each a little further into the animation than the last.
class Crowd {
 public:
  bool setUp(gxbench::DirectorSession& session) {
    skel::_setMalloc(countingMalloc);
    if (!session.start(960, 640)) return false;
    gx::Scene* scene = gx::Scene::create();
    session.director()->runWithScene(scene);
    for (int i = 0; i < kSkeletons; ++i) {
      BenchSkeleton* node = BenchSkeleton::create();
      if (node == nullptr) return false;
      node->setPosition(static_cast<float>(40 + (i % 10) * 90), static_cast<float>(30 + (i / 10) * 60));
      node->setAnimation(0, "wave", true);
      node->update(static_cast<float>(i) * 0.01f);
      scene->addChild(node);
      nodes_.push_back(node);
    }
    for (int i = 0; i < kWarmUpFrames; ++i) session.frame();
    return true;
  }

  const std::vector<BenchSkeleton*>& nodes() const { return nodes_; }

 private:
  std::vector<BenchSkeleton*> nodes_;  // held by the scene
};

// Runs `body` (which holds the timing loop) over a crowd on a fresh session and reports the
// heap allocations per iteration; skips the benchmark without GL.
template <class Body>
void onCrowd(benchmark::State& state, Body body) {
  gxbench::DirectorSession session;
  Crowd crowd;
  if (!crowd.setUp(session)) {
    state.SkipWithError("no GL surface or no skeleton");
    return;
  }
  const long before = allAllocations();
  body(session, crowd);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allAllocations() - before) / static_cast<double>(state.iterations());
}

void BM_SkeletonsFrame(benchmark::State& state) {
  onCrowd(state, [&](gxbench::DirectorSession& session, const Crowd&) {
    for (auto _ : state) session.frame();
    gx::Renderer* renderer = session.director()->getRenderer();
    state.counters["draw_calls"] = static_cast<double>(renderer->getDrawnBatches());
    state.counters["vertices"] = static_cast<double>(renderer->getDrawnVertices());
  });
}
BENCHMARK(BM_SkeletonsFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_SkeletonsUpdate(benchmark::State& state) {
  onCrowd(state, [&](gxbench::DirectorSession&, const Crowd& crowd) {
    for (auto _ : state) {
      for (BenchSkeleton* node : crowd.nodes()) node->update(kFrameDelta);
    }
  });
}
BENCHMARK(BM_SkeletonsUpdate)->Unit(benchmark::kMicrosecond);

void BM_SkeletonsDraw(benchmark::State& state) {
  onCrowd(state, [&](gxbench::DirectorSession&, const Crowd& crowd) {
    const gx::Mat4 transform;
    for (auto _ : state) {
      for (BenchSkeleton* node : crowd.nodes()) node->drawNow(transform);
    }
    glFinish();
  });
}
BENCHMARK(BM_SkeletonsDraw)->Unit(benchmark::kMicrosecond);

void BM_SkeletonsVertexWork(benchmark::State& state) {
  // Room for every skeleton's quads, so nothing is drawn while timing.
  skel::PolygonBatch* batch = skel::PolygonBatch::createWithCapacity(kSkeletons * 30 * 4);
  batch->retain();
  onCrowd(state, [&](gxbench::DirectorSession&, const Crowd& crowd) {
    for (auto _ : state) {
      for (BenchSkeleton* node : crowd.nodes()) node->batchSlots(batch);
      batch->clear();
    }
  });
  batch->release();
}
BENCHMARK(BM_SkeletonsVertexWork)->Unit(benchmark::kMicrosecond);

// The GL calls of the draw alone: each skeleton's 30 quads, already in world space, flushed.
void BM_SkeletonsFlushes(benchmark::State& state) {
  onCrowd(state, [&](gxbench::DirectorSession&, const Crowd& crowd) {
    BenchSkeleton* first = crowd.nodes().front();
    first->drawNow(gx::Mat4());  // the program and blend state of a draw
    skel::spSkeleton* skeleton = first->getSkeleton();
    auto* region = static_cast<skel::spRegionAttachment*>(skeleton->slots[0]->attachment);
    gx::Texture2D* texture = first->getTexture(region);
    std::vector<float> quads(static_cast<size_t>(skeleton->slotsCount) * 8);
    std::vector<int> triangles(static_cast<size_t>(skeleton->slotsCount) * 6);
    for (int slot = 0; slot < skeleton->slotsCount; ++slot) {
      for (int i = 0; i < 6; ++i) triangles[static_cast<size_t>(slot * 6 + i)] = skel::quadTriangles[i] + slot * 4;
      skel::spRegionAttachment_computeWorldVertices(region, skeleton->slots[slot]->bone,
                                                    &quads[static_cast<size_t>(slot) * 8]);
    }
    const std::vector<float> uvs(quads.size(), 0.5f);
    skel::PolygonBatch* batch = first->batch();
    for (auto _ : state) {
      for (int i = 0; i < kSkeletons; ++i) {
        batch->add(texture, quads.data(), uvs.data(), static_cast<int>(quads.size()), triangles.data(),
                   static_cast<int>(triangles.size()), {255, 255, 255, 255});
        batch->flush();
      }
    }
    glFinish();
  });
}
BENCHMARK(BM_SkeletonsFlushes)->Unit(benchmark::kMicrosecond);

}  // namespace
