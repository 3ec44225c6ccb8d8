// Table views of 10,000 cells 40 points high in a 320 x 480 view: reloadData with a C++ data
// source and with a Lua one (the script functions behind the bindings' data source), and a
// fling through every cell at 60 points a frame, as the scroll turnover alone (the offset set,
// the table recycling and filling its cells) and as whole frames drawn headless. Reported: the
// cells made after the first screenful ("cells_made") and the heap allocations per frame in
// the steady state ("allocs_per_frame").
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/AllocationCounter.h"
#include "bench/HeadlessFrame.h"

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptSupport.h"
#include "extensions/TableView.h"
#include "shell/AppDelegate.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

namespace {

using gx::Size;
using gx::Vec2;
using gx::extension::TableView;
using gx::extension::TableViewCell;

constexpr ssize_t kCells = 10'000;
constexpr float kCellHeight = 40;
constexpr float kStepPerFrame = 60;
const Size kViewSize(320, 480);

class CppSource : public gx::extension::TableViewDataSource {
 public:
  Size tableCellSizeForIndex(TableView*, ssize_t) override { return Size(kViewSize.width, kCellHeight); }
  TableViewCell* tableCellAtIndex(TableView* table, ssize_t) override {
    if (TableViewCell* cell = table->dequeueCell()) return cell;
    ++made;
    TableViewCell* cell = TableViewCell::create();
    cell->setContentSize(Size(kViewSize.width, kCellHeight));
    return cell;
  }
  ssize_t numberOfCellsInTableView(TableView*) override { return kCells; }
  long made = 0;
};

// A session running a scene with one table of the source's cells, filled top down.
struct TableScene {
  bool start(gx::extension::TableViewDataSource* source) {
    if (!session.start(960, 640)) return false;
    scene = gx::Scene::create();
    session.director()->runWithScene(scene);
    table = TableView::create(source, kViewSize);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->reloadData();
    scene->addChild(table);
    session.frame();
    return true;
  }
  // The next offset of a fling down the list; back to the top at the end.
  void step() {
    Vec2 offset = table->getContentOffset();
    offset.y += kStepPerFrame;
    if (offset.y > 0) offset.y = table->minContainerOffset().y;
    table->setContentOffset(offset);
  }

  gxbench::DirectorSession session;
  gx::Scene* scene = nullptr;
  TableView* table = nullptr;
};

void BM_ReloadDataCppSource(benchmark::State& state) {
  CppSource source;
  TableScene tableScene;
  if (!tableScene.start(&source)) {
    state.SkipWithError("no headless GL surface");
    return;
  }
  for (auto _ : state) tableScene.table->reloadData();
  state.counters["cells_made"] = static_cast<double>(source.made);
}
BENCHMARK(BM_ReloadDataCppSource)->Unit(benchmark::kMillisecond);

// The table of the bindings: count, size and cell answered by script functions.
constexpr const char* kLuaTable = R"(
  local table = cc.TableView:create({ width = 320, height = 480 })
  table:registerScriptHandler(function() return 10000 end, 8)
  table:registerScriptHandler(function() return 40, 320 end, 6)
  table:registerScriptHandler(function(t, idx) return t:dequeueCell() or cc.TableViewCell:create() end, 7)
  table:setVerticalFillOrder(0)
  table:reloadData()
  cc.Director:getInstance():getRunningScene():addChild(table)
)";

void BM_ReloadDataLuaSource(benchmark::State& state) {
  auto session = std::make_unique<gxbench::DirectorSession>();
  if (!session->start(960, 640)) {
    state.SkipWithError("no headless GL surface");
    return;
  }
  gx::Scene* scene = gx::Scene::create();
  session->director()->runWithScene(scene);
  session->frame();
  gx::LuaStack::setStartupModules(AppDelegate::scriptModules());
  gx::LuaEngine* engine = gx::LuaEngine::getInstance();
  gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
  TableView* table = nullptr;
  if (engine->executeString(kLuaTable) == 0 && !scene->getChildren().empty()) {
    table = dynamic_cast<TableView*>(scene->getChildren().back());
  }
  if (table == nullptr) {
    state.SkipWithError("the script table was not made");
  } else {
    for (auto _ : state) table->reloadData();
  }
  session.reset();  // the scene goes while the script engine can still forget its objects
  gx::ScriptEngineManager::getInstance()->removeScriptEngine();
}
BENCHMARK(BM_ReloadDataLuaSource)->Unit(benchmark::kMillisecond);

// A fling through the list, one `frame` per iteration after 200 to settle the reuse queue.
template <class Frame>
void runFling(benchmark::State& state, Frame frame) {
  CppSource source;
  TableScene tableScene;
  if (!tableScene.start(&source)) {
    state.SkipWithError("no headless GL surface");
    return;
  }
  const long madeAtStart = source.made;
  for (int i = 0; i < 200; ++i) frame(tableScene);
  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) frame(tableScene);
  state.counters["allocs_per_frame"] = static_cast<double>(gxbench::allocations() - allocationsBefore) /
                                       static_cast<double>(state.iterations());
  state.counters["cells_made"] = static_cast<double>(source.made - madeAtStart);
}

// The engine's work of a fling frame: the offset moves, the table recycles and fills.
void BM_FlingTurnover(benchmark::State& state) {
  runFling(state, [](TableScene& scene) { scene.step(); });
}
BENCHMARK(BM_FlingTurnover)->Unit(benchmark::kMicrosecond);

// Whole frames of the fling, drawn headless: the visit, the renderer and the driver too.
void BM_FlingFrames(benchmark::State& state) {
  runFling(state, [](TableScene& scene) {
    scene.step();
    scene.session.frame();
  });
}
BENCHMARK(BM_FlingFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
