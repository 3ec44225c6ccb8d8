/*
 * Makes autoreleased test views, optionally over a host surface, and counts swaps even when there
 * is nothing to present.
 */
#include "support/TestGLView.h"

#include <new>

#include "support/RenderHarness.h"

namespace gxtest {

TestGLView* TestGLView::create(int width, int height, bool withSurface) {
  auto* view = new (std::nothrow) TestGLView();
  if (view == nullptr) return nullptr;
  if (withSurface) {
    view->surface_ = host::GLSurface::create(width, height);
    if (view->surface_ == nullptr) {
      delete view;
      return nullptr;
    }
    forgetEngineGLState();
  }
  view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
  // The caller does not own the view: it must be retained before the pool drains to outlive it.
  view->autorelease();
  return view;
}

void TestGLView::end() {
  release();
}

void TestGLView::swapBuffers() {
  ++swapCount_;
  if (surface_ != nullptr) surface_->present();
}

}  // namespace gxtest
