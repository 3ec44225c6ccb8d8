// The fixed cost of a headless frame on this machine: clearing and presenting the surface,
// and reading a frame back (what a screenshot or a render test pays).
#include <benchmark/benchmark.h>

#include "host/GLES.h"
#include "host/GLSurface.h"
#include "host/Host.h"

namespace {

void BM_ClearAndPresent(benchmark::State& state) {
  host::initialize();
  auto surface = host::GLSurface::create(960, 640);
  if (!surface) {
    state.SkipWithError("no GL surface");
    return;
  }
  for (auto _ : state) {
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    surface->present();
  }
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMicrosecond);

void BM_ReadFrameBack(benchmark::State& state) {
  auto surface = host::GLSurface::create(960, 640);
  if (!surface) {
    state.SkipWithError("no GL surface");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(surface->readFrameTopDown());
  }
}
BENCHMARK(BM_ReadFrameBack)->Unit(benchmark::kMicrosecond);

}  // namespace
