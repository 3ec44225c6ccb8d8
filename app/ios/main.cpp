// gx-app: boots a game folder. Headless by default (it runs anywhere, CI included);
// --window shows it in an X11 window.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/Console.h"
#include "host/Clock.h"
#include "host/Bundle.h"
#include "host/GLES.h"
#include "host/GLSurface.h"
#include "host/Host.h"
#include "host/ImageWriter.h"
#include "shell/LaunchOptions.h"

namespace {

constexpr int64_t kFrameMicros = 1'000'000 / 30;  // the shell runs the game at 30 frames per second

// Until the engine's director drives the frame, the shell shows a steady clear colour.
void drawFrame() {
  glClearColor(0.16f, 0.35f, 0.63f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool windowClosed(host::GLSurface& surface) {
  for (const host::WindowEvent& event : surface.pollEvents()) {
    if (event.kind == host::WindowEvent::Kind::Close) return true;
  }
  return false;
}

int runFrames(host::GLSurface& surface, const gx::LaunchOptions& options) {
  int64_t nextFrame = host::clock().nowMicros();
  for (int frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
    if (surface.isWindow() && windowClosed(surface)) break;
    drawFrame();
    surface.present();
    nextFrame += kFrameMicros;
    int64_t wait = nextFrame - host::clock().nowMicros();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = gx::LaunchOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "gx-app: %s\n%s\n", error.c_str(), gx::LaunchOptions::usage());
    return 2;
  }
  if (!std::filesystem::is_directory(options->gameDir)) {
    std::fprintf(stderr, "gx-app: no game folder at %s\n", options->gameDir.c_str());
    return 2;
  }
  host::initialize();
  // The game's folder is the bundle every relative resource name resolves in.
  host::setBundlePath(options->gameDir);
  auto surface = host::GLSurface::create(options->width, options->height, {}, options->window);
  if (!surface) {
    std::fprintf(stderr, "gx-app: no GL surface\n");
    return 1;
  }
  gx::log("gx-app: running %s (%dx%d, %s)", options->gameDir.c_str(), options->width, options->height,
          options->window ? "window" : "headless");
  runFrames(*surface, *options);
  if (!options->screenshotPath.empty()) {
    std::vector<uint8_t> pixels = surface->readFrameTopDown();
    if (!host::writePngFile(options->screenshotPath, pixels.data(), surface->width(), surface->height(),
                            true)) {
      return 1;
    }
    gx::log("gx-app: screenshot written to %s", options->screenshotPath.c_str());
  }
  return 0;
}
