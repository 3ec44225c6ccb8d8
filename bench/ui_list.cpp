// The list view: 1,000 items (each a widget holding a nine-slice background and a label) in a
// list that is dragged and then flung over 120 frames. The engine's share of a frame is the
// scheduler's update (the list's motion) and the visit that lays out and queues the scene,
// with the queued commands dropped instead of drawn; the heap allocations per frame are
// counted over the steady frames (a run of 120 frames per iteration; the time reported is the
// run's engine share). Also one refreshView of the 1,000 items, and whole frames
// with drawing for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

#include "2d/Label.h"
#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "bench/AllocationCounter.h"
#include "bench/HeadlessFrame.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "ui/ListView.h"
#include "ui/Scale9Sprite.h"

namespace {

using gx::Size;
using gx::Vec2;
using gx::ui::ListView;
using gx::ui::Widget;

constexpr int kItems = 1000;
constexpr float kItemHeight = 40.0f;
constexpr int kFramesPerRun = 120;  // 30 frames of drag, then the fling
constexpr float kFrame = 1.0f / 60.0f;

// The list of the benchmark in a running scene on the session.
ListView* buildList(gxbench::DirectorSession& session) {
  gx::Scene* scene = gx::Scene::create();
  session.director()->runWithScene(scene);
  gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(GX_SOURCE_DIR "/tests/data/ui/sheet.plist");
  ListView* list = ListView::create();
  list->setContentSize(Size(400, 600));
  list->setPosition(Vec2(20, 20));
  const gx::TTFConfig font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 14);
  for (int i = 0; i < kItems; ++i) {
    Widget* item = Widget::create();
    item->setContentSize(Size(400, kItemHeight));
    auto* background = gx::ui::Scale9Sprite::createWithSpriteFrameName("nine_plain.png", gx::Rect(10, 10, 10, 10));
    background->setPreferredSize(Size(400, kItemHeight));
    background->setAnchorPoint(Vec2::ZERO);
    item->addProtectedChild(background, -1);
    gx::Label* label = gx::Label::createWithTTF(font, "Item " + std::to_string(i));
    label->setPosition(Vec2(60, kItemHeight / 2));
    item->addChild(label);
    list->pushBackCustomItem(item);
  }
  scene->addChild(list);
  session.frame();
  session.frame();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  return list;
}

// A touch of id 1 through the view, at scene points (y up).
void touch(void (gx::GLView::*phase)(int, intptr_t[], float[], float[]), float x, float y) {
  gx::GLView* view = gx::Director::getInstance()->getOpenGLView();
  intptr_t ids[] = {1};
  float xs[] = {x};
  float ys[] = {view->getFrameSize().height - y};
  (view->*phase)(1, ids, xs, ys);
}

// The touch input of frame `index` of a run: a press, 29 moves of 20 points up, the release.
void inputOf(int index) {
  const float y = 100.0f + 20.0f * static_cast<float>(index);
  if (index == 0) {
    touch(&gx::GLView::handleTouchesBegin, 200, y);
  } else if (index < 30) {
    touch(&gx::GLView::handleTouchesMove, 200, y);
  } else if (index == 30) {
    touch(&gx::GLView::handleTouchesEnd, 200, y);
  }
}

// The CPU seconds of this thread: on a shared, loaded machine the engine's share is its own
// CPU time, not the wall time it waited for a core.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One frame; gives the seconds of the engine's share: input, the scheduler (the list's
// motion) and the visit that lays out, culls and queues the scene. The drawing of the queued
// commands (the GL driver's work) follows untimed.
// Allocations go to allocations[0] on the 31 frames with a touch, allocations[1] on the
// others (the list's motion alone).
double engineFrame(gx::Scene* scene, gx::Renderer* renderer, int index, long allocations[2]) {
  const long allocationsBefore = gxbench::allocations();
  const double start = threadSeconds();
  inputOf(index);
  gx::Director::getInstance()->getScheduler()->update(kFrame);
  scene->visit(renderer, gx::Mat4::IDENTITY, 0);
  const double end = threadSeconds();
  allocations[index <= 30 ? 0 : 1] += gxbench::allocations() - allocationsBefore;
  renderer->render();
  return end - start;
}

void BM_ListDraggedAndFlung_EngineShare(benchmark::State& state) {
  gxbench::DirectorSession session;
  if (!session.start(960, 640)) {
    state.SkipWithError("no headless GL surface");
    return;
  }
  ListView* list = buildList(session);
  gx::Scene* scene = session.director()->getRunningScene();
  gx::Renderer* renderer = session.director()->getRenderer();
  // One run first, so that the caches and the dispatcher's lists have their sizes.
  long allocations[2] = {0, 0};
  for (int i = 0; i < kFramesPerRun; ++i) engineFrame(scene, renderer, i, allocations);
  list->jumpToTop();

  allocations[0] = allocations[1] = 0;
  long frames = 0;
  double engineSeconds = 0.0;
  for (auto _ : state) {
    double run = 0.0;
    for (int i = 0; i < kFramesPerRun; ++i) run += engineFrame(scene, renderer, i, allocations);
    state.SetIterationTime(run);
    engineSeconds += run;
    frames += kFramesPerRun;
    list->jumpToTop();
  }
  state.counters["engine_ms_per_frame"] = engineSeconds * 1000.0 / static_cast<double>(frames);
  const double runs = static_cast<double>(frames / kFramesPerRun);
  state.counters["allocs_per_touch_frame"] = static_cast<double>(allocations[0]) / (31.0 * runs);
  state.counters["allocs_per_motion_frame"] = static_cast<double>(allocations[1]) / (89.0 * runs);
  state.counters["items"] = kItems;
}
BENCHMARK(BM_ListDraggedAndFlung_EngineShare)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ListDraggedAndFlung_WholeFrames(benchmark::State& state) {
  gxbench::DirectorSession session;
  if (!session.start(960, 640)) {
    state.SkipWithError("no headless GL surface");
    return;
  }
  ListView* list = buildList(session);
  long frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kFramesPerRun; ++i) {
      inputOf(i);
      session.frame();
    }
    frames += kFramesPerRun;
    list->jumpToTop();
  }
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  state.counters["ms_per_frame"] = spent.count() / static_cast<double>(frames);
  state.counters["draw_calls"] = static_cast<double>(session.director()->getRenderer()->getDrawnBatches());
}
BENCHMARK(BM_ListDraggedAndFlung_WholeFrames)->Unit(benchmark::kMillisecond);

void BM_RefreshViewOfAThousandItems(benchmark::State& state) {
  gxbench::DirectorSession session;  // the widgets' programs need a GL context
  if (!session.start(960, 640)) {
    state.SkipWithError("no headless GL surface");
    return;
  }
  ListView* list = ListView::create();
  list->retain();
  list->setContentSize(Size(400, 600));
  list->setItemsMargin(2);
  for (int i = 0; i < kItems; ++i) {
    Widget* item = Widget::create();
    item->setContentSize(Size(400, kItemHeight));
    list->pushBackCustomItem(item);
  }
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  list->refreshView();
  const long before = gxbench::allocations();
  for (auto _ : state) list->refreshView();
  state.counters["allocs_per_refresh"] =
      static_cast<double>(gxbench::allocations() - before) / static_cast<double>(state.iterations());
  list->release();
}
BENCHMARK(BM_RefreshViewOfAThousandItems)->Unit(benchmark::kMicrosecond);

}  // namespace
