// What the scroll, list, page and focus tests share: a flat 2D scene on a 1/30 s clock,
// touches injected through the real GL view and event dispatcher in scene points, and the
// frame step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "base/Director.h"
#include "host/Clock.h"
#include "platform/GLView.h"
#include "support/SceneHarness.h"
#include "ui/Widget.h"

namespace gxtest {

class UiScrollingTest : public ::testing::Test {
 public:
  static constexpr float kFrame = 1.0f / 30.0f;

  void SetUp() override {
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    host::setClock(&clock);
  }

  gx::Scene* scene() const { return harness.scene(); }

  // One frame of the director, 1/30 s after the last.
  void frame() {
    clock.advance();
    harness.drawFrame();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }

  // Touch phases at scene points (GL y up); the view takes frame pixels, y down.
  void touch(void (gx::GLView::*phase)(int, intptr_t[], float[], float[]), float x, float y) {
    intptr_t ids[] = {1};
    float xs[] = {x};
    float ys[] = {static_cast<float>(harness.height()) - y};
    (harness.director()->getOpenGLView()->*phase)(1, ids, xs, ys);
  }
  void began(float x, float y) { touch(&gx::GLView::handleTouchesBegin, x, y); }
  void moved(float x, float y) { touch(&gx::GLView::handleTouchesMove, x, y); }
  void ended(float x, float y) { touch(&gx::GLView::handleTouchesEnd, x, y); }

  // A touch-enabled widget of the size with its lower-left corner at (x, y) of its parent,
  // whose touch phases and click go to the log as "<name> began" and so on.
  gx::ui::Widget* touchable(const std::string& name, gx::Size size, float x, float y) {
    gx::ui::Widget* widget = gx::ui::Widget::create();
    widget->setName(name);
    widget->setContentSize(size);
    widget->setAnchorPoint(gx::Vec2::ZERO);
    widget->setPosition(gx::Vec2(x, y));
    widget->setTouchEnabled(true);
    widget->addTouchEventListener([this, name](gx::Ref*, gx::ui::Widget::TouchEventType type) {
      static const char* const kNames[] = {"began", "moved", "ended", "canceled"};
      log.push_back(name + " " + kNames[static_cast<int>(type)]);
    });
    widget->addClickEventListener([this, name](gx::Ref*) { log.push_back(name + " click"); });
    return widget;
  }

  host::FixedStepClock clock{33'333};  // outlives the harness, which reads it to its end
  SceneHarness harness{480, 360, SceneHarness::View::Flat2D};
  std::vector<std::string> log;
};

}  // namespace gxtest
