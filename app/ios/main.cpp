// gx-app: boots a game folder, whose entry script is src/main.lua. Headless by default (it
// runs anywhere, CI included); --window shows it in an X11 window where the mouse is a finger
// and keys are keys. A headless run whose entry script fails exits with status 1.
//
// Start-up follows the platform's: the shell's settings are read, the one AppDelegate is made,
// and the application main loop starts with "AppController" as the application's delegate;
// its launch creates the view, hands it to the director and runs the application, whose
// display link then drives Director::mainLoop once per tick.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/Director.h"
#include "host/Application.h"
#include "host/Bundle.h"
#include "host/Clock.h"
#include "host/Host.h"
#include "host/ImageWriter.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "host/Services.h"
#include "host/TextDrawing.h"
#include "ios/AppController.h"
#include "ios/LuaNativeInterface.h"
#include "ios/WindowPicture.h"
#include "shell/AppDelegate.h"
#include "shell/LaunchOptions.h"
#include "shell/ShellNativeClasses.h"
#include "shell/ShellSettings.h"
#ifdef GX_APP_PROBES
#include "test/WebViewProbe.h"
#endif

namespace {

constexpr int kHeadlessFrames = 90;
constexpr int64_t kWatchIntervalMicros = 100000;

// The last frame as shown: in a window, with what is shown in it over the GL frame (a web page).
bool writeScreenshot(gx::CCEAGLView& view, const std::string& path) {
  view.makeContextCurrent();
  host::GLSurface& surface = view.renderer().context();
  std::vector<uint8_t> pixels;
  if (surface.isWindow()) pixels = gx::readWindowWithChildren(surface.windowId(), surface.width(), surface.height());
  if (pixels.empty()) pixels = surface.readFrameTopDown();
  if (!host::writePngFile(path, pixels.data(), surface.width(), surface.height(), true)) return false;
  gx::log("gx-app: screenshot written to %s", path.c_str());
  return true;
}

// The folder as an absolute path without a trailing "/" (its last part names the game).
std::string absoluteFolder(const std::string& folder) {
  std::filesystem::path path = std::filesystem::absolute(folder).lexically_normal();
  if (!path.has_filename() && path.has_parent_path()) path = path.parent_path();
  return path.string();
}

// Whether the folder holds the entry script, as source or as bytecode.
bool hasMainScript(const std::string& gameDir) {
  const std::filesystem::path script = std::filesystem::path(gameDir) / AppDelegate::kMainScript;
  std::filesystem::path bytecode = script;
  bytecode += "c";
  std::error_code error;
  return std::filesystem::is_regular_file(script, error) || std::filesystem::is_regular_file(bytecode, error);
}

// Ends the run when enough frames were shown, the window was closed or the game ended the
// director (its end lets go of the GL view); takes the screenshot. Frames are counted as each
// is presented: a turn of the run loop can draw more than one (the first layout's and the
// display link's), and the run shows as many as were asked for, not one or two more.
class RunWatcher {
 public:
  RunWatcher(const gx::LaunchOptions& options, AppController*& controller)
      : options_(options), controller_(controller) {
    frames_ = options.frames >= 0 ? options.frames : (options.window ? -1 : kHeadlessFrames);
  }

  void check() {
    if (done_ || !controller_ || !controller_->viewController()) return;
    gx::CCEAGLView* view = controller_->viewController()->view();
    if (!view) return;
    if (view != watchedView_) {
      watchedView_ = view;
      view->setFramePresentedHandler([this] { check(); });
    }
    const bool enoughFrames = frames_ >= 0 && view->framesPresented() >= static_cast<uint64_t>(frames_);
    if (view->glView() != nullptr) hadGLView_ = true;
    const bool directorEnded = hadGLView_ && view->glView() == nullptr;
    if (!enoughFrames && !view->windowClosed() && !directorEnded) return;
    done_ = true;
    // No frame is drawn while the end, posted to the run loop, waits for its turn.
    if (!directorEnded) gx::Director::getInstance()->stopAnimation();
    if (directorEnded) gx::log("gx-app: the game ended the director; the application ends");
    if (!options_.screenshotPath.empty() && !writeScreenshot(*view, options_.screenshotPath)) failed_ = true;
    if (host::Application* application = host::Application::shared()) application->terminate();
  }

  bool failed() const { return failed_; }

 private:
  const gx::LaunchOptions& options_;
  AppController*& controller_;  // the delegate once the application made it
  gx::CCEAGLView* watchedView_ = nullptr;  // the view that reports its frames to check()
  int frames_ = 0;              // frames to show; -1 until the window closes
  bool hadGLView_ = false;      // the director drew through the view once
  bool done_ = false;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = gx::LaunchOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "gx-app: %s\n%s\n", error.c_str(), gx::LaunchOptions::usage());
    return 2;
  }
  if (options->help) {
    std::fputs(gx::LaunchOptions::helpText(), stdout);
    return 0;
  }
  if (!std::filesystem::is_directory(options->gameDir)) {
    std::fprintf(stderr, "gx-app: no game folder at %s\n", options->gameDir.c_str());
    return 2;
  }
  // Every path the engine resolves starts from the game folder: make it absolute once.
  options->gameDir = absoluteFolder(options->gameDir);
  if (!hasMainScript(options->gameDir)) {
    const std::filesystem::path expected = std::filesystem::path(options->gameDir) / AppDelegate::kMainScript;
    std::fprintf(stderr, "gx-app: %s is not a game folder: there is no %s\n", options->gameDir.c_str(),
                 expected.c_str());
    return 2;
  }
  host::initialize();
  // The game's folder is the bundle every relative resource name resolves in; its fonts are
  // the application's own.
  host::setBundlePath(options->gameDir);
  host::registerApplicationFonts(options->gameDir);
  host::Screen& screen = host::mainScreen();
  screen.width = static_cast<float>(options->width);
  screen.height = static_cast<float>(options->height);
  screen.window = options->window;
  screen.windowTitle = "gx — " + std::filesystem::path(options->gameDir).filename().string();

  gx::ShellSettings::setShared(gx::ShellSettings::readFromGameFolder(options->gameDir));
  host::ChannelPlatform::shared().setClassName(gx::ShellSettings::shared().channelWrapperClass);
  gx::registerShellNativeClasses(gx::ShellSettings::shared());
#ifdef GX_APP_PROBES
  gx::registerWebViewProbe();
#endif

  // The one application object, alive until the process ends.
  static AppDelegate application(RegisterLNI);

  gx::log("gx-app: running %s (%dx%d, %s)", options->gameDir.c_str(), options->width, options->height,
          options->window ? "window" : "headless");
  AppController* controller = nullptr;
  RunWatcher watcher(*options, controller);
  host::RunLoop::main().addObserver([&watcher] { watcher.check(); });
  // The run loop sleeps while nothing is due: once the game ended the director, no frame
  // wakes it, so a slow heartbeat lets the watcher see the end.
  std::function<void()> heartbeat = [&heartbeat] {
    host::RunLoop::main().addTimer(host::clock().nowMicros() + kWatchIntervalMicros, heartbeat);
  };
  heartbeat();
  const int result = host::applicationMain([&controller] {
    auto delegate = std::make_unique<AppController>();
    controller = delegate.get();
    return delegate;
  });
  // In a window the player sees the failure; a headless run (CI) must report it.
  const bool scriptFailed = !options->window && application.mainScriptFailed();
  return watcher.failed() || scriptFailed ? 1 : result;
}
