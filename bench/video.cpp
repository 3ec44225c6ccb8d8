// What a playing movie costs the main thread a frame: a 640 x 360, 30 fps clip shown over a
// view of that size, on a clock stepped by 1/60 s a frame. Decoding and conversion run on the
// player's worker; the main thread takes the picture whose time came and uploads it (every
// other frame at 30 fps). The worker is let catch up before each frame, so each iteration
// shows exactly what a real frame would, and the CPU time is the main thread's alone (waiting
// costs none). The clip is made when the benchmarks are built (tests/data/ui/video/
// make_fixtures.py --bench). Counters: uploads and allocations per frame, once playing.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "bench/Smoke.h"
#include "host/Clock.h"
#include "host/GLES.h"
#include "host/Host.h"
#include "host/MoviePlayer.h"
#include "platform/ios/CCEAGLView.h"

namespace {

class BenchMovie : public host::MoviePlayer, public gx::CCEAGLView::Subview {
 public:
  using host::MoviePlayer::MoviePlayer;
  const char* className() const override { return "MPMoviePlayerController"; }
  bool isFirstResponder() const override { return false; }
  void resignFirstResponder() override {}
  host::MoviePlayer* nativeMovie() override { return this; }
};

// 500 frames of 1/60 s stay inside the 10 s clip, so the measured frames never restart it; the
// brief run (bench/Smoke.h) takes 30.
const int kFrames = gxbench::fullOrBrief(500, 30);

void BM_VideoPlayingFrame(benchmark::State& state) {
  host::initialize();
  auto view = gx::CCEAGLView::viewWithFrame(gx::Rect(0, 0, 640, 360), gx::kEAGLColorFormatRGBA8);
  if (!view) {
    state.SkipWithError("no GL surface");
    return;
  }
  host::FixedStepClock clock(16'667);
  host::setClock(&clock);
  host::MoviePlayer::setDecoderCatchUp(true);
  {
    BenchMovie movie(GX_BENCH_VIDEO_CLIP, host::MovieSourceType::File);
    movie.setFrame({0, 0, 640, 360});
    view->addSubview(&movie);
    movie.play();
    for (int warm = 0; warm < 10; ++warm) {  // open, start and fill the queue
      clock.advance();
      view->drawSubviews();
    }
    const uint64_t uploadsBefore = view->overlayUploads();
    const long allocationsBefore = gxbench::allocations();
    for (auto _ : state) {
      clock.advance();
      view->drawSubviews();
      glFinish();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["uploads/frame"] = static_cast<double>(view->overlayUploads() - uploadsBefore) / frames;
    state.counters["allocs/frame"] = static_cast<double>(gxbench::allocations() - allocationsBefore) / frames;
    if (movie.playbackState() != host::MoviePlaybackState::Playing) state.SkipWithError("the movie did not play");
    view->removeSubview(&movie);
  }
  host::MoviePlayer::setDecoderCatchUp(false);
  host::setClock(nullptr);
}
BENCHMARK(BM_VideoPlayingFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

}  // namespace
