// A GL view for tests: the portable view over a headless host surface, or over nothing at
// all for tests that only need its sizes and touch table. Presenting finishes the frame.
#pragma once

#include <memory>

#include "host/GLSurface.h"
#include "platform/GLView.h"

namespace gxtest {

class TestGLView : public gx::GLView {
 public:
  // A view whose frame is width x height pixels; with a surface when `withSurface`.
  static TestGLView* create(int width, int height, bool withSurface);

  void end() override;
  bool isOpenGLReady() override { return surface_ != nullptr; }
  void swapBuffers() override;
  void setIMEKeyboardState(bool) override {}

  host::GLSurface* surface() { return surface_.get(); }
  int swapCount() const { return swapCount_; }

 private:
  std::unique_ptr<host::GLSurface> surface_;  // null for a view without GL
  int swapCount_ = 0;                         // frames presented
};

}  // namespace gxtest
