// A running director over a headless WxH surface, for render tests of nodes and for tests
// that load textures or sprite sheets: each harness gets a fresh director, GL context and
// program cache, runs an empty scene, draws frames on a fixed clock (1/60 s a frame) and
// reads them back; its destructor purges the director, which also empties the engine's
// caches, so every test starts from a fresh engine.
// Pixel coordinates are GL's: origin at the bottom-left, one pixel per point.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "host/Clock.h"
#include "support/RenderHarness.h"

namespace gx {
class CCEAGLView;
class Director;
class GLView;
class Node;
class Scene;
}  // namespace gx
namespace host {
class GLSurface;
}

namespace gxtest {

class TestGLView;

class SceneHarness {
 public:
  // How the director looks at the scene.
  enum class View {
    // The director's own default: a perspective projection over the surface.
    Perspective,
    // An orthographic projection, design resolution equal to the surface (exact fit) and a
    // black opaque clear colour: one point is one pixel, straight on.
    Flat2D,
  };

  // What the director draws through.
  enum class Surface {
    // A test view over a headless surface.
    Test,
    // The platform's own view (GLViewImpl over a CCEAGLView) of width x height pixels at the
    // main screen's scale: native subviews, the keyboard and text input as in the shell.
    Platform,
  };

  // With `physics`, the running scene is made with a physics world.
  SceneHarness(int width, int height, View view = View::Perspective, bool physics = false,
               Surface surface = Surface::Test);
  ~SceneHarness();

  SceneHarness(const SceneHarness&) = delete;
  SceneHarness& operator=(const SceneHarness&) = delete;

  bool ok() const { return surface_ != nullptr; }
  // The platform view (Surface::Platform), else null.
  gx::CCEAGLView* eaglView() const;
  gx::Director* director() const;
  // The running scene (held by the director).
  gx::Scene* scene() const { return scene_; }

  // Advances the clock, runs one frame of the director and reads the surface back.
  void drawFrame();
  Pixel pixelAt(int x, int y) const;
  // Pixels inside [x0, x1) x [y0, y1) that satisfy the predicate.
  int countPixels(int x0, int y0, int x1, int y1, const std::function<bool(const Pixel&)>& predicate) const;
  // The frame of one tree: the root joins the scene for one frame drawn, then leaves it. A
  // null root fails the test and gives an empty frame.
  std::vector<uint8_t> frameOf(gx::Node* root);
  // The last frame, RGBA, rows bottom-up.
  const std::vector<uint8_t>& frame() const { return frame_; }
  // Draw calls and vertices the renderer counted in the last frame.
  ssize_t drawCalls() const;
  ssize_t drawnVertices() const;
  int width() const { return width_; }
  int height() const { return height_; }

  // Writes the last frame as a PNG, for a person to look at when a test fails.
  bool save(const std::string& path) const;

  // A path for a file written by a test, under the test binary folder.
  static std::string outputPath(const std::string& name);

 private:
  int width_;
  int height_;
  host::FixedStepClock clock_{16'667};  // installed as the engine's clock while the harness lives
  gx::GLView* view_ = nullptr;          // held by the director
  host::GLSurface* surface_ = nullptr;  // the view's surface, read back after each frame
  gx::Scene* scene_ = nullptr;          // held by the director
  std::vector<uint8_t> frame_;          // the last frame read back
};

// Expects `actual` within `tolerance` of `expected` in every channel, naming the probe.
::testing::AssertionResult pixelNear(const char* label, const Pixel& actual, const Pixel& expected,
                                     int tolerance);

}  // namespace gxtest
