// What the whole-frame benchmarks share: the director's view over a headless surface (or a
// window, for the cost of showing the frame), and a session that installs the director on it
// with a fixed-step clock, runs frames of the real frame loop and ends the director again when
// it goes. Each benchmark builds its scene on a session and times `frame()`.
#pragma once

#include <memory>

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "host/Clock.h"
#include "host/GLSurface.h"
#include "host/Host.h"
#include "platform/GLView.h"

namespace gxbench {

// The director's view: a headless surface that presents by finishing the frame, or an X
// window (on $DISPLAY) that presents by showing it.
class BenchView : public gx::GLView {
 public:
  // An autoreleased view of width x height points (one pixel each), or null without EGL (or,
  // for a window, without an X display).
  static BenchView* create(int width, int height, bool window = false) {
    std::unique_ptr<host::GLSurface> surface = host::GLSurface::create(width, height, {}, window, "gx bench");
    if (!surface) return nullptr;
    auto* view = new BenchView(std::move(surface));
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                  gx::RESOLUTION_EXACT_FIT);
    view->autorelease();
    return view;
  }
  void end() override { release(); }
  bool isOpenGLReady() override { return true; }
  // A window's events are read every frame, as the shell reads them, and dropped.
  void swapBuffers() override {
    if (surface_->isWindow()) surface_->pollEvents();
    surface_->present();
  }
  void setIMEKeyboardState(bool) override {}

 private:
  explicit BenchView(std::unique_ptr<host::GLSurface> surface) : surface_(std::move(surface)) {}
  std::unique_ptr<host::GLSurface> surface_;  // the drawing surface, owned
};

// The director on a bench view, driven frame by frame at 60 frames a second of a clock
// that moves only when a frame is run.
class DirectorSession {
 public:
  DirectorSession() = default;
  DirectorSession(const DirectorSession&) = delete;
  DirectorSession& operator=(const DirectorSession&) = delete;

  // False when no GL surface can be had.
  bool start(int width = 960, int height = 640, bool window = false) {
    host::initialize();
    host::setClock(&clock_);
    director_ = gx::Director::getInstance();
    BenchView* view = BenchView::create(width, height, window);
    if (view == nullptr) return false;
    director_->setOpenGLView(view);
    return true;
  }

  void frame() {
    clock_.advance();
    director_->mainLoop();
  }

  gx::Director* director() const { return director_; }

  // Ends the director (the next frame purges it) and drops what the frames autoreleased.
  ~DirectorSession() {
    if (director_ != nullptr) {
      director_->end();
      director_->mainLoop();
      gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    host::setClock(nullptr);
  }

 private:
  host::FixedStepClock clock_{16'667};
  gx::Director* director_ = nullptr;
};

}  // namespace gxbench
