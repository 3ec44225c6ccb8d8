// Widgets in real frames: 1,000 nine-slice image views of one sheet (draw calls and heap
// allocations per frame); 1,000 buttons disabled and enabled in turn (whether greying makes
// any GL program or shader after the first grey, and the time of a toggle of all of them);
// and the rebuild of a rich text whose one 10 KB text element wraps into 300-point lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "bench/AllocationCounter.h"
#include "bench/HeadlessFrame.h"
#include "host/GLES.h"
#include "renderer/Renderer.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/RichText.h"

namespace {

using gx::Size;
using gx::Vec2;

// A fresh GL name: names of programs and shaders are handed out in rising order, so the
// difference between two probes counts the programs and shaders made in between.
GLuint glNameProbe() {
  const GLuint name = glCreateProgram();
  glDeleteProgram(name);
  return name;
}

// The session's director running a new, empty scene; null (the benchmark skipped) without GL.
gx::Scene* runningScene(gxbench::DirectorSession& session, benchmark::State& state) {
  if (!session.start(960, 640)) {
    state.SkipWithError("no headless GL surface");
    return nullptr;
  }
  gx::Scene* scene = gx::Scene::create();
  session.director()->runWithScene(scene);
  return scene;
}

void BM_NineSliceImageViewsOfOneSheet(benchmark::State& state) {
  gxbench::DirectorSession session;
  gx::Scene* scene = runningScene(session, state);
  if (scene == nullptr) return;
  gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(GX_SOURCE_DIR "/tests/data/ui/sheet.plist");
  for (int i = 0; i < 1000; ++i) {
    auto* view = gx::ui::ImageView::create("nine_plain.png", gx::ui::Widget::TextureResType::PLIST);
    view->setScale9Enabled(true);
    view->setCapInsets(gx::Rect(10, 10, 10, 10));
    view->setContentSize(Size(40 + static_cast<float>(i % 7), 30));
    view->setPosition(Vec2(static_cast<float>(30 + (i * 37) % 900), static_cast<float>(20 + (i * 53) % 600)));
    scene->addChild(view);
  }
  session.frame();
  session.frame();
  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) session.frame();
  const long allocations = gxbench::allocations() - allocationsBefore;
  state.counters["draw_calls"] = static_cast<double>(session.director()->getRenderer()->getDrawnBatches());
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NineSliceImageViewsOfOneSheet)->Unit(benchmark::kMillisecond);

void BM_ButtonsDisabledAndEnabledInTurn(benchmark::State& state) {
  gxbench::DirectorSession session;
  gx::Scene* scene = runningScene(session, state);
  if (scene == nullptr) return;
  std::vector<gx::ui::Button*> buttons;
  for (int i = 0; i < 1000; ++i) {
    auto* button = gx::ui::Button::create(GX_SOURCE_DIR "/tests/data/ui/button_normal.png");
    button->setPosition(
        Vec2(static_cast<float>(20 + (i * 37) % 920), static_cast<float>(20 + (i * 53) % 600)));
    scene->addChild(button);
    buttons.push_back(button);
  }
  session.frame();
  // The first grey makes the shared grey program.
  buttons.front()->setBright(false);
  buttons.front()->setBright(true);
  session.frame();
  const GLuint before = glNameProbe();
  bool bright = true;
  for (auto _ : state) {
    bright = !bright;
    for (gx::ui::Button* button : buttons) button->setBright(bright);
    session.frame();
  }
  const GLuint after = glNameProbe();
  state.counters["gl_programs_made"] = static_cast<double>(after - before - 1);
}
BENCHMARK(BM_ButtonsDisabledAndEnabledInTurn)->Unit(benchmark::kMillisecond);

void BM_RichTextOfTenKilobytesWrapped(benchmark::State& state) {
  gxbench::DirectorSession session;
  if (runningScene(session, state) == nullptr) return;
  std::string text;
  while (text.size() < 10 * 1024) text += "The quick brown fox jumps over the lazy dog. ";
  auto* rich = gx::ui::RichText::create();
  rich->retain();
  rich->ignoreContentAdaptWithSize(false);
  rich->setContentSize(Size(300, 640));
  auto* element = gx::ui::RichElementText::create(0, gx::Color3B::WHITE, 255, text,
                                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16);
  element->retain();
  rich->pushBackElement(element);
  for (auto _ : state) {
    // Any change of the elements marks the layout for the rebuild.
    rich->removeElement(element);
    rich->pushBackElement(element);
    rich->formatText();
  }
  state.counters["lines"] = static_cast<double>(rich->getRenderersContainer()->getChildrenCount());
  rich->release();
  element->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_RichTextOfTenKilobytesWrapped)->Unit(benchmark::kMillisecond);

}  // namespace
