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
#include <memory>
#include <string>
#include <vector>

#include "base/Console.h"
#include "host/Application.h"
#include "host/Bundle.h"
#include "host/Host.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "host/Services.h"
#include "host/TextDrawing.h"
#include "ios/AppController.h"
#include "ios/LuaNativeInterface.h"
#include "ios/RunWatcher.h"
#include "shell/AppDelegate.h"
#include "shell/LaunchOptions.h"
#include "shell/ShellNativeClasses.h"
#include "shell/ShellSettings.h"
#ifdef GX_APP_PROBES
#include "test/PanicProbe.h"
#include "test/WebViewProbe.h"
#endif

namespace {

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
  gx::registerPanicProbe();
#endif

  // The one application object, alive until the run ends. Its end closes the script engine,
  // whose finalizers may still run script code that reaches any part of the engine: it ends
  // when main returns, while every static the engine uses still exists.
  AppDelegate application(RegisterLNI);

  gx::log("gx-app: running %s (%dx%d, %s)", options->gameDir.c_str(), options->width, options->height,
          options->window ? "window" : "headless");
  AppController* controller = nullptr;
  RunWatcher watcher(*options, controller);
  watcher.watch(host::RunLoop::main());
  const int result = host::applicationMain([&controller] {
    auto delegate = std::make_unique<AppController>();
    controller = delegate.get();
    return delegate;
  });
  // In a window the player sees the failure; a headless run (CI) must report it.
  const bool scriptFailed = !options->window && application.mainScriptFailed();
  return watcher.failed() || scriptFailed ? 1 : result;
}
