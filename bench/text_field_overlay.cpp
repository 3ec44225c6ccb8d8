// What a native text field over the GL view costs a frame: the view's overlay pass with no
// field shown (it must cost nothing), with one field shown whose look did not change (one
// blended quad, no upload), and with a field that changed (drawn again and uploaded).
// Each iteration finishes the GL work, so the time is the pass's whole cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/GLES.h"
#include "host/Host.h"
#include "host/TextField.h"
#include "platform/ios/CCEAGLView.h"

namespace {

class BenchField : public host::TextField, public gx::CCEAGLView::Subview {
 public:
  const char* className() const override { return "UICustomUITextField"; }
  bool isFirstResponder() const override { return host::TextField::isFirstResponder(); }
  void resignFirstResponder() override { host::TextField::resignFirstResponder(); }
  host::TextField* nativeField() override { return this; }
};

// A 960 x 640 view showing one field; each pass draws the view's overlay and waits for the GL
// work to finish.
class OverlayScene {
 public:
  // False (the benchmark skipped) without a GL surface.
  bool start(benchmark::State& state) {
    host::initialize();
    view = gx::CCEAGLView::viewWithFrame(gx::Rect(0, 0, 960, 640), gx::kEAGLColorFormatRGBA8);
    if (!view) {
      state.SkipWithError("no GL surface");
      return false;
    }
    field.setFrame({100, 100, 300, 40});
    field.setFont(std::string(), 24);
    field.setText("the quick brown fox");
    view->addSubview(&field);
    return true;
  }
  ~OverlayScene() {
    if (view) view->removeSubview(&field);
  }

  void pass() {
    view->drawSubviews();
    glFinish();
  }

  BenchField field;  // declared first: it outlives the view that shows it
  std::unique_ptr<gx::CCEAGLView> view;
};

void BM_OverlayNoField(benchmark::State& state) {
  OverlayScene scene;
  if (!scene.start(state)) return;
  scene.field.setHidden(true);
  for (auto _ : state) scene.pass();
}
BENCHMARK(BM_OverlayNoField)->Unit(benchmark::kMicrosecond);

void BM_OverlaySteadyField(benchmark::State& state) {
  OverlayScene scene;
  if (!scene.start(state)) return;
  scene.pass();  // the first draw and upload
  for (auto _ : state) scene.pass();
  state.counters["uploads"] = static_cast<double>(scene.view->overlayUploads());
}
BENCHMARK(BM_OverlaySteadyField)->Unit(benchmark::kMicrosecond);

void BM_OverlayChangingField(benchmark::State& state) {
  OverlayScene scene;
  if (!scene.start(state)) return;
  bool flip = false;
  for (auto _ : state) {
    scene.field.setText(flip ? "the quick brown fox" : "jumps over the lazy dog");
    flip = !flip;
    scene.pass();
  }
}
BENCHMARK(BM_OverlayChangingField)->Unit(benchmark::kMicrosecond);

}  // namespace
