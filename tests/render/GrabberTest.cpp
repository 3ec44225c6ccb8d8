// The grabber that grids draw through: between beforeRender and afterRender drawing lands in
// the grabbed texture (cleared to transparent black first), and afterRender puts back the
// framebuffer and the clear colour it found.
#include <gtest/gtest.h>

#include <vector>

#include "2d/Grabber.h"
#include "host/GLES.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"

namespace {

// Uploads an opaque green 8 x 8 texture, attaches it to a grabber and checks pixels and GL state
// before, during and after one beforeRender/afterRender pair. The texture is read only through the
// grabber's framebuffer, so one helper serves both inside the pair and after it. The harness has
// to be built first, because the GL calls need its context.
constexpr int kSide = 8;

// The texture's pixels, read through the grabber's framebuffer.
std::vector<uint8_t> readThrough(GLuint framebuffer) {
  // The caller's binding is saved and put back, so reading in the middle of a grab does not send
  // the drawing that follows to another framebuffer.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  std::vector<uint8_t> pixels(kSide * kSide * 4);
  glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return pixels;
}

TEST(Grabber, DrawingBetweenBeforeAndAfterLandsInTheTextureAndTheStateComesBack) {
  gxtest::SceneHarness harness(32, 32);
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  std::vector<uint8_t> green(kSide * kSide * 4);
  // Bytes 1 and 3 of each pixel give opaque green, which neither the clear nor the red quarter
  // produces, so old contents that survive show as a mismatch.
  for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
  auto* texture = new gx::Texture2D();
  ASSERT_TRUE(texture->initWithData(green.data(), static_cast<ssize_t>(green.size()),
                                    gx::Texture2D::PixelFormat::RGBA8888, kSide, kSide,
                                    gx::Size(kSide, kSide)));
  GLint screen = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
  // Differs from both clear colours used later, so reading it back at the end means it was
  // restored.
  glClearColor(0.2f, 0.4f, 0.6f, 0.8f);

  auto* grabber = new gx::Grabber();
  grabber->grab(texture);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, screen) << "grabbing alone changes no binding";

  grabber->beforeRender(texture);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(grabber->getFBO()));
  EXPECT_EQ(readThrough(grabber->getFBO()), std::vector<uint8_t>(kSide * kSide * 4, 0))
      << "the texture starts transparent black";
  // A red quarter: the lower-left 4 x 4.
  glEnable(GL_SCISSOR_TEST);
  // glClear obeys the scissor box, so only x and y from 0 to 3 turn red.
  glScissor(0, 0, kSide / 2, kSide / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  grabber->afterRender(texture);

  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, screen);
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 0.2f);
  EXPECT_FLOAT_EQ(clear[3], 0.8f);

  const std::vector<uint8_t> pixels = readThrough(grabber->getFBO());
  auto at = [&](int x, int y) {
    return std::vector<uint8_t>(&pixels[(y * kSide + x) * 4], &pixels[(y * kSide + x) * 4 + 4]);
  };
  EXPECT_EQ(at(1, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
  // (3, 3) is the last red pixel on the diagonal and (4, 4) the first outside it.
  EXPECT_EQ(at(3, 3), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(at(4, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(at(7, 0), (std::vector<uint8_t>{0, 0, 0, 0}));

  grabber->release();
  texture->release();
}

}  // namespace
