// Text per frame: 1,000 labels of 20 characters each, every one given a new text every frame
// so that each frame lays all of them out again (kerning, letter positions, quads) and draws
// them through the real frame loop, headless. Runs for a TrueType font (one shared atlas) and
// for the bitmap font of the tests; a third run keeps the texts fixed and measures drawing
// alone. Reports the frame's wall time, the draw calls and the heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "2d/FontAtlasCache.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "AllocationCounter.h"
#include "HeadlessFrame.h"
#include "base/Scheduler.h"
#include "renderer/Renderer.h"

namespace {

constexpr int kSurfaceWidth = 960;
constexpr int kSurfaceHeight = 640;
constexpr int kLabels = 1000;
constexpr int kWarmUpFrames = 3;

enum class TextSource { TrueType, BitmapFont };

class LabelFrames {
 public:
  bool setUp(TextSource source, bool newTextEveryFrame) {
    if (!session_.start(kSurfaceWidth, kSurfaceHeight)) return false;
    director_ = session_.director();
    scene_ = gx::Scene::create();
    director_->runWithScene(scene_);

    labels_.reserve(kLabels);
    for (int i = 0; i < kLabels; ++i) {
      gx::Label* label =
          source == TextSource::TrueType
              ? gx::Label::createWithTTF(gx::TTFConfig("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 14),
                                         textFor(i, 0))
              : gx::Label::createWithBMFont(GX_SOURCE_DIR "/tests/data/text/mono.fnt", textFor(i, 0));
      if (label == nullptr) return false;
      label->setPosition(static_cast<float>((i * 97) % kSurfaceWidth),
                         static_cast<float>((i * 31) % kSurfaceHeight));
      scene_->addChild(label);
      labels_.push_back(label);
    }
    if (newTextEveryFrame)
      director_->getScheduler()->schedulePerFrame([this](float) { retext(); }, this, 0, false);
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    return true;
  }

  void frame() { session_.frame(); }
  gx::Renderer* renderer() const { return director_->getRenderer(); }

  ~LabelFrames() {
    if (director_ != nullptr) director_->getScheduler()->unscheduleUpdate(this);
  }

 private:
  // 20 characters that differ from label to label and from frame to frame.
  static void formatText(char* text, size_t size, int label, int tick) {
    std::snprintf(text, size, "Score %06d Lv %04d!", (label * 7919 + tick) % 1000000, (label + tick) % 10000);
  }
  static std::string textFor(int label, int tick) {
    char text[32];
    formatText(text, sizeof(text), label, tick);
    return text;
  }
  // The new texts go through one string whose memory is kept, so every allocation counted is
  // the labels' own.
  void retext() {
    ++tick_;
    for (size_t i = 0; i < labels_.size(); ++i) {
      char text[32];
      formatText(text, sizeof(text), static_cast<int>(i), tick_);
      scratch_.assign(text);
      labels_[i]->setString(scratch_);
    }
  }

  gxbench::DirectorSession session_;
  gx::Director* director_ = nullptr;  // the session's
  gx::Scene* scene_ = nullptr;
  std::vector<gx::Label*> labels_;  // held by the scene
  std::string scratch_ = std::string(32, ' ');
  int tick_ = 0;
};

void BM_Labels(benchmark::State& state) {
  const auto source = static_cast<TextSource>(state.range(0));
  const bool newText = state.range(1) != 0;
  LabelFrames frames;
  if (!frames.setUp(source, newText)) {
    state.SkipWithError("no GL surface or no font");
    return;
  }
  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) frames.frame();
  const long allocations = gxbench::allocations() - allocationsBefore;

  state.SetLabel(std::string(source == TextSource::TrueType ? "TrueType" : "bitmap font") +
                 (newText ? ", new text every frame" : ", fixed text"));
  state.SetItemsProcessed(state.iterations() * kLabels);
  state.counters["draw_calls"] = static_cast<double>(frames.renderer()->getDrawnBatches());
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Labels)
    ->ArgNames({"font", "new_text"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
