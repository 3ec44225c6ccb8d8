#include "ios/RunWatcher.h"

#include <memory>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/Director.h"
#include "host/Application.h"
#include "host/Clock.h"
#include "host/ImageWriter.h"
#include "host/RunLoop.h"
#include "ios/AppController.h"
#include "platform/ios/CCEAGLView.h"
#include "shell/WindowPicture.h"

namespace {

constexpr int kHeadlessFrames = 90;
constexpr int64_t kWatchIntervalMicros = 100000;

// The last frame as shown: in a window, with what is shown in it over the GL frame (a web page).
bool writeViewScreenshot(gx::CCEAGLView& view, const std::string& path) {
  view.makeContextCurrent();
  host::GLSurface& surface = view.renderer().context();
  std::vector<uint8_t> pixels;
  if (surface.isWindow()) {
    // The window gets the last frame from the presenter's thread, maybe not yet.
    surface.waitUntilShown();
    pixels = gx::readWindowWithChildren(surface.windowId(), surface.width(), surface.height());
  }
  if (pixels.empty()) pixels = surface.readFrameTopDown();
  if (!host::writePngFile(path, pixels.data(), surface.width(), surface.height(), true)) return false;
  gx::log("gx-app: screenshot written to %s", path.c_str());
  return true;
}

}  // namespace

RunWatcher::RunWatcher(const gx::LaunchOptions& options, AppController*& controller)
    : options_(options), controller_(controller) {
  frames_ = options.frames >= 0 ? options.frames : (options.window ? -1 : kHeadlessFrames);
}

RunWatcher::~RunWatcher() {
  if (!loop_) return;
  loop_->removeObserver(observerId_);
  loop_->removeTimer(heartbeatId_);
}

void RunWatcher::watch(host::RunLoop& loop) {
  loop_ = &loop;
  observerId_ = loop.addObserver([this] { check(); });
  heartbeat_ = [this] {
    if (!done_) heartbeatId_ = loop_->addTimer(host::clock().nowMicros() + kWatchIntervalMicros, heartbeat_);
  };
  heartbeat_();
}

void RunWatcher::check() {
  if (done_ || !controller_ || !controller_->viewController()) return;
  gx::CCEAGLView* view = controller_->viewController()->view();
  if (!view) return;
  if (view != watchedView_) {
    watchedView_ = view;
    // The view may outlive the watcher: its handler checks only while the watcher lives.
    view->setFramePresentedHandler([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) check();
    });
  }
  const bool enoughFrames = frames_ >= 0 && view->framesPresented() >= static_cast<uint64_t>(frames_);
  // The launch gave the director a GL view; the director's end lets go of it. Whether this
  // check comes before the first frame or after the end was already processed (the end of a
  // game whose entry script decided there was nothing to play can run in the launch's own
  // turn of the loop), the view without its GL view is the end.
  const bool directorEnded = controller_->glViewInstalled() && view->glView() == nullptr;
  if (!enoughFrames && !view->windowClosed() && !directorEnded) return;
  done_ = true;
  directorEnded_ = directorEnded;
  // No frame is drawn while the end, posted to the run loop, waits for its turn.
  if (!directorEnded) gx::Director::getInstance()->stopAnimation();
  if (directorEnded) gx::log("gx-app: the game ended the director; the application ends");
  if (!options_.screenshotPath.empty() && !writeViewScreenshot(*view, options_.screenshotPath)) failed_ = true;
  if (host::Application* application = host::Application::shared()) application->terminate();
}
