// Touches injected through a scene harness's real GL view and event dispatcher, at scene
// points (GL y up, one point a pixel in the harness's flat view), for the widget tests.
#pragma once

#include <cstdint>

#include "base/Director.h"
#include "platform/GLView.h"
#include "support/SceneHarness.h"

namespace gxtest {

class WidgetTouches {
 public:
  explicit WidgetTouches(SceneHarness& harness) : harness_(harness) {}

  void began(float x, float y) { send(&gx::GLView::handleTouchesBegin, x, y); }
  void moved(float x, float y) { send(&gx::GLView::handleTouchesMove, x, y); }
  void ended(float x, float y) { send(&gx::GLView::handleTouchesEnd, x, y); }
  void cancelled(float x, float y) { send(&gx::GLView::handleTouchesCancel, x, y); }
  void tap(float x, float y) {
    began(x, y);
    ended(x, y);
  }

 private:
  void send(void (gx::GLView::*phase)(int, intptr_t[], float[], float[]), float x, float y) {
    intptr_t ids[] = {1};
    float xs[] = {x};
    // The view takes frame pixels, y down.
    float ys[] = {static_cast<float>(harness_.height()) - y};
    (harness_.director()->getOpenGLView()->*phase)(1, ids, xs, ys);
  }

  SceneHarness& harness_;
};

}  // namespace gxtest
