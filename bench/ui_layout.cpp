// Widget layout: 1,000 widgets in boxes nested six deep whose root is resized every frame
// (every percent-sized box follows and is laid out again, then the tree is visited; the
// engine's share, nothing drawn), with the heap allocations per frame; one relative layout
// pass over 200 widgets chained in reverse order; and 1,000 nine-slice images of one sheet
// drawn in a real frame, with the renderer's draw calls.
#include <benchmark/benchmark.h>

#include <string>

#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "bench/AllocationCounter.h"
#include "bench/HeadlessFrame.h"
#include "renderer/Renderer.h"
#include "ui/Box.h"
#include "ui/LayoutParameter.h"
#include "ui/Scale9Sprite.h"

namespace {

using gx::Size;
using gx::Vec2;
using gx::ui::Layout;
using gx::ui::Widget;

constexpr int kBoxDepth = 6;          // levels of boxes, the root included
constexpr int kWidgetsPerLeafBox = 31;  // 32 innermost boxes: 992 widgets and 63 boxes

// A box of the level's direction that takes the given fraction of its parent.
Layout* box(int level, const Vec2& percent) {
  Layout* made = level % 2 == 0 ? static_cast<Layout*>(gx::ui::VBox::create()) : gx::ui::HBox::create();
  made->setSizeType(Widget::SizeType::PERCENT);
  made->setSizePercent(percent);
  return made;
}

void fill(Layout* parent, int level, int* widgets) {
  if (level == kBoxDepth - 1) {
    for (int i = 0; i < kWidgetsPerLeafBox; ++i) {
      Widget* widget = Widget::create();
      widget->setContentSize(Size(10, 10));
      parent->addChild(widget);
      ++*widgets;
    }
    return;
  }
  // Two halves along the parent's direction.
  const Vec2 half = level % 2 == 0 ? Vec2(1.0f, 0.5f) : Vec2(0.5f, 1.0f);
  for (int i = 0; i < 2; ++i) {
    Layout* child = box(level + 1, half);
    parent->addChild(child);
    ++*widgets;
    fill(child, level + 1, widgets);
  }
}

void BM_NestedBoxesResizedEveryFrame(benchmark::State& state) {
  gx::Director::getInstance();
  Layout* root = gx::ui::VBox::create(Size(960, 640));
  root->retain();
  int widgets = 1;
  fill(root, 0, &widgets);
  root->onEnter();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  root->visit(nullptr, gx::Mat4::IDENTITY, 0);  // the first pass sorts and fills the caches

  float width = 960;
  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) {
    width = width > 1000 ? 900 : width + 1;
    root->setContentSize(Size(width, 640));
    root->visit(nullptr, gx::Mat4::IDENTITY, 0);
  }
  const long allocations = gxbench::allocations() - allocationsBefore;
  state.counters["widgets"] = widgets;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  root->onExit();
  root->release();
}
BENCHMARK(BM_NestedBoxesResizedEveryFrame)->Unit(benchmark::kMillisecond);

void BM_RelativeChainInReverseOrder(benchmark::State& state) {
  using gx::ui::RelativeLayoutParameter;
  gx::Director::getInstance();
  constexpr int kChain = 200;
  Layout* relative = gx::ui::RelativeBox::create(Size(960, 640));
  relative->retain();
  // Child i sits right of child i + 1; the last is placed against the layout: each sweep can
  // place only one, the worst order for the manager.
  for (int i = 0; i < kChain; ++i) {
    Widget* widget = Widget::create();
    widget->setContentSize(Size(4, 4));
    relative->addChild(widget);
    auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    parameter->setRelativeName("w" + std::to_string(i));
    if (i + 1 < kChain) {
      parameter->setRelativeToWidgetName("w" + std::to_string(i + 1));
      parameter->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_RIGHT_OF_CENTER);
    } else {
      parameter->setAlign(RelativeLayoutParameter::RelativeAlign::PARENT_LEFT_BOTTOM);
    }
  }
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  relative->forceDoLayout();
  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) relative->forceDoLayout();
  const long allocations = gxbench::allocations() - allocationsBefore;
  state.counters["allocs_per_pass"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  relative->release();
}
BENCHMARK(BM_RelativeChainInReverseOrder)->Unit(benchmark::kMicrosecond);

void BM_NineSliceImagesOfOneSheet(benchmark::State& state) {
  gxbench::DirectorSession session;
  if (!session.start(960, 640)) {
    state.SkipWithError("no headless GL surface");
    return;
  }
  gx::Scene* scene = gx::Scene::create();
  session.director()->runWithScene(scene);
  gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(GX_SOURCE_DIR "/tests/data/ui/sheet.plist");
  for (int i = 0; i < 1000; ++i) {
    auto* image = gx::ui::Scale9Sprite::createWithSpriteFrameName("nine_plain.png", gx::Rect(10, 10, 10, 10));
    image->setPreferredSize(Size(40 + static_cast<float>(i % 7), 30));
    image->setPosition(Vec2(static_cast<float>(30 + (i * 37) % 900), static_cast<float>(20 + (i * 53) % 600)));
    scene->addChild(image);
  }
  session.frame();
  for (auto _ : state) session.frame();
  state.counters["draw_calls"] = static_cast<double>(session.director()->getRenderer()->getDrawnBatches());
}
BENCHMARK(BM_NineSliceImagesOfOneSheet)->Unit(benchmark::kMillisecond);

}  // namespace
