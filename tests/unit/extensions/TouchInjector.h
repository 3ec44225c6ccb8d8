// Touches for the extension tests, injected through the harness's real GL view and event
// dispatcher at scene points (GL y up; the view takes frame pixels, y down).
#pragma once

#include <cstdint>

#include "base/Director.h"
#include "platform/GLView.h"
#include "support/SceneHarness.h"

namespace gxtest {

class TouchInjector {
 public:
  explicit TouchInjector(SceneHarness& harness) : harness_(harness) {}

  void began(float x, float y, int id = 1) { send(&gx::GLView::handleTouchesBegin, x, y, id); }
  void moved(float x, float y, int id = 1) { send(&gx::GLView::handleTouchesMove, x, y, id); }
  void ended(float x, float y, int id = 1) { send(&gx::GLView::handleTouchesEnd, x, y, id); }
  void cancelled(float x, float y, int id = 1) { send(&gx::GLView::handleTouchesCancel, x, y, id); }

 private:
  void send(void (gx::GLView::*phase)(int, intptr_t[], float[], float[]), float x, float y, int id) {
    intptr_t ids[] = {id};
    float xs[] = {x};
    float ys[] = {static_cast<float>(harness_.height()) - y};
    (harness_.director()->getOpenGLView()->*phase)(1, ids, xs, ys);
  }

  SceneHarness& harness_;
};

}  // namespace gxtest
