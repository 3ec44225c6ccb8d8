// What a native text field over the GL view costs a frame: the view's overlay pass with no
// field shown (it must cost nothing), with one field shown whose look did not change (one
// blended quad, no upload), and with a field that changed (drawn again and uploaded).
// Each iteration finishes the GL work, so the time is the pass's whole cost.
#include <benchmark/benchmark.h>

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

std::unique_ptr<gx::CCEAGLView> makeView() {
  host::initialize();
  return gx::CCEAGLView::viewWithFrame(gx::Rect(0, 0, 960, 640), gx::kEAGLColorFormatRGBA8);
}

void placeField(BenchField& field, gx::CCEAGLView& view) {
  field.setFrame({100, 100, 300, 40});
  field.setFont(std::string(), 24);
  field.setText("the quick brown fox");
  view.addSubview(&field);
}

void BM_OverlayNoField(benchmark::State& state) {
  auto view = makeView();
  if (!view) {
    state.SkipWithError("no GL surface");
    return;
  }
  BenchField field;
  placeField(field, *view);
  field.setHidden(true);
  for (auto _ : state) {
    view->drawSubviews();
    glFinish();
  }
  view->removeSubview(&field);
}
BENCHMARK(BM_OverlayNoField)->Unit(benchmark::kMicrosecond);

void BM_OverlaySteadyField(benchmark::State& state) {
  auto view = makeView();
  if (!view) {
    state.SkipWithError("no GL surface");
    return;
  }
  BenchField field;
  placeField(field, *view);
  view->drawSubviews();  // the first draw and upload
  for (auto _ : state) {
    view->drawSubviews();
    glFinish();
  }
  state.counters["uploads"] = static_cast<double>(view->overlayUploads());
  view->removeSubview(&field);
}
BENCHMARK(BM_OverlaySteadyField)->Unit(benchmark::kMicrosecond);

void BM_OverlayChangingField(benchmark::State& state) {
  auto view = makeView();
  if (!view) {
    state.SkipWithError("no GL surface");
    return;
  }
  BenchField field;
  placeField(field, *view);
  bool flip = false;
  for (auto _ : state) {
    field.setText(flip ? "the quick brown fox" : "jumps over the lazy dog");
    flip = !flip;
    view->drawSubviews();
    glFinish();
  }
  view->removeSubview(&field);
}
BENCHMARK(BM_OverlayChangingField)->Unit(benchmark::kMicrosecond);

}  // namespace
