// 1.x UI layout files: a layout of 300 plain widgets and layouts, each with a linear layout
// parameter, read through the layout reader by the JSON road and by the binary road (the
// binary road binds the file in place; the JSON road parses it into a DOM first). The binary
// road should be no slower.
#include <benchmark/benchmark.h>

#include <string>

#include "base/AutoreleasePool.h"
#include "bench/HeadlessFrame.h"
#include "editor-support/studio/ActionManagerEx.h"
#include "editor-support/studio/GUIReader.h"
#include "platform/FileUtils.h"
#include "ui/Widget.h"

namespace {

int countWidgets(gx::Node* node) {
  if (node == nullptr) return 0;
  int count = 1;
  for (gx::Node* child : node->getChildren()) count += countWidgets(child);
  return count;
}

void loadLayout(benchmark::State& state, const char* file, bool binary) {
  gxbench::DirectorSession session;
  if (!session.start(64, 64)) {
    state.SkipWithError("no GL surface");
    return;
  }
  gx::FileUtils::getInstance()->addSearchPath(std::string(GX_SOURCE_DIR) + "/tests/data/studio/", true);
  studio::GUIReader* reader = studio::GUIReader::getInstance();
  reader->registerCustomClass("Plain", [] { return static_cast<gx::Ref*>(gx::ui::Widget::create()); }, nullptr,
                              nullptr);
  auto read = [&] { return binary ? reader->widgetFromBinaryFile(file) : reader->widgetFromJsonFile(file); };
  const int widgets = countWidgets(read());
  for (auto _ : state) {
    benchmark::DoNotOptimize(read());
    state.PauseTiming();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    state.ResumeTiming();
  }
  state.counters["widgets"] = widgets;
  studio::ActionManagerEx::destroyInstance();
  studio::GUIReader::destroyInstance();
}

void BM_UILayoutOf300WidgetsJson(benchmark::State& state) {
  loadLayout(state, "ui/bench.json", false);
}
BENCHMARK(BM_UILayoutOf300WidgetsJson)->Unit(benchmark::kMillisecond);

void BM_UILayoutOf300WidgetsBinary(benchmark::State& state) {
  loadLayout(state, "ui/bench.csb", true);
}
BENCHMARK(BM_UILayoutOf300WidgetsBinary)->Unit(benchmark::kMillisecond);

}  // namespace
