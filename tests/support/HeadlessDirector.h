// The shared director on a headless WxH surface, for tests that load textures or run whole
// frames: design resolution equal to the surface, a 2D projection (one point is one pixel),
// black opaque clear colour. Frames run through the real frame loop and are read back after
// presenting. The destructor clears the sprite caches and ends the director, so every test
// starts from a fresh engine.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Director.h"
#include "support/RenderHarness.h"
#include "support/TestGLView.h"

namespace gxtest {

class HeadlessDirector {
 public:
  HeadlessDirector(int width, int height);
  ~HeadlessDirector();
  HeadlessDirector(const HeadlessDirector&) = delete;
  HeadlessDirector& operator=(const HeadlessDirector&) = delete;

  // Whether GL came up.
  bool ok() const { return view_ != nullptr; }
  gx::Director* director() const { return director_; }

  // Runs one frame of the frame loop and reads the frame back.
  void frame();
  // The last frame's RGBA pixel at (x, y), origin bottom-left.
  Pixel pixelAt(int x, int y) const;
  // The last frame, RGBA rows bottom-up.
  const std::vector<uint8_t>& pixels() const { return frame_; }
  // Draw calls and vertices the renderer counted in the last frame.
  ssize_t drawCalls() const;
  ssize_t drawnVertices() const;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  gx::Director* director_ = nullptr;  // the shared director; ended by the destructor
  TestGLView* view_ = nullptr;        // held by the director
  std::vector<uint8_t> frame_;        // the last frame read back
};

}  // namespace gxtest
