// System-font text drawn by the device, uploaded into a GL texture and drawn to the screen
// pixel for pixel: the lit pixels must fall inside the box each alignment puts them in, over a
// black background, and a stroked text must cover a wider box than the same text unstroked.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "RenderTestHelpers.h"
#include "base/FontDefinition.h"
#include "host/GLES.h"
#include "platform/Device.h"
#include "support/RenderHarness.h"

namespace {

constexpr int kTextSurfaceWidth = 320;
constexpr int kTextSurfaceHeight = 64;

using gxtest::compileShader;

// Draws an RGBA texture over the whole surface, texel for pixel, premultiplied over black.
void drawTexture(const unsigned char* pixels, int width, int height) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

  GLuint program = glCreateProgram();
  GLuint vertex =
      compileShader(GL_VERTEX_SHADER,
                    "attribute vec2 a_position;\nattribute vec2 a_texCoord;\nvarying vec2 v_texCoord;\n"
                    "void main() { v_texCoord = a_texCoord; gl_Position = vec4(a_position, 0.0, 1.0); }\n");
  GLuint fragment =
      compileShader(GL_FRAGMENT_SHADER,
                    "precision mediump float;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\n"
                    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n");
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glBindAttribLocation(program, 0, "a_position");
  glBindAttribLocation(program, 1, "a_texCoord");
  glLinkProgram(program);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "u_texture"), 0);

  // The bitmap's first row is the top of the text: it goes to the top of the screen.
  const GLfloat quad[] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad + 2);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisable(GL_BLEND);
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  glDeleteProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  glDeleteTextures(1, &texture);
}

// The box of lit pixels on screen, in GL's bottom-up coordinates.
struct LitBox {
  int left = INT_MAX, bottom = INT_MAX, right = -1, top = -1;
  int width() const { return right - left + 1; }
};

LitBox renderText(gxtest::RenderHarness& harness, const char* text, gx::Device::TextAlign align,
                  float strokeSize) {
  gx::FontDefinition font;
  font._fontName = "DejaVu Sans";
  font._fontSize = 28;
  // The stroke's padding surrounds the box: shrink the box so the bitmap fits the screen exactly.
  const float padding = std::ceil(strokeSize);
  font._dimensions = gx::Size(kTextSurfaceWidth - 2 * padding, kTextSurfaceHeight - 2 * padding);
  font._fontFillColor = gx::Color3B::WHITE;
  if (strokeSize > 0) font._stroke = {true, gx::Color3B::RED, 255, strokeSize};
  int width = 0, height = 0;
  bool premultiplied = false;
  gx::Data data = gx::Device::getTextureDataForText(text, font, align, width, height, premultiplied);
  EXPECT_FALSE(data.isNull());
  EXPECT_TRUE(premultiplied);
  EXPECT_EQ(width, kTextSurfaceWidth);
  EXPECT_EQ(height, kTextSurfaceHeight);
  harness.render([&] { drawTexture(data.getBytes(), width, height); });
  LitBox box;
  for (int y = 0; y < harness.height(); ++y) {
    for (int x = 0; x < harness.width(); ++x) {
      const gxtest::Pixel p = harness.pixelAt(x, y);
      if (p.r + p.g + p.b < 96) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.bottom = std::min(box.bottom, y);
      box.top = std::max(box.top, y);
    }
  }
  return box;
}

TEST(DeviceTextRender, AlignedTextLandsInItsBoxOnScreen) {
  gxtest::RenderHarness harness(kTextSurfaceWidth, kTextSurfaceHeight);
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  struct Case {
    gx::Device::TextAlign align;
    int minLeft, maxLeft, minRight, maxRight;
  };
  // "gx" at 28 px is about 33 px wide; the text sits in the top half of the 64-pixel box.
  const Case cases[] = {
      {gx::Device::TextAlign::TOP_LEFT, 0, 6, 24, 44},
      {gx::Device::TextAlign::TOP, 136, 150, 168, 184},
      {gx::Device::TextAlign::TOP_RIGHT, 276, 296, 310, 319},
  };
  for (const Case& c : cases) {
    const LitBox box = renderText(harness, "gx", c.align, 0);
    EXPECT_GE(box.left, c.minLeft) << static_cast<int>(c.align);
    EXPECT_LE(box.left, c.maxLeft) << static_cast<int>(c.align);
    EXPECT_GE(box.right, c.minRight) << static_cast<int>(c.align);
    EXPECT_LE(box.right, c.maxRight) << static_cast<int>(c.align);
    EXPECT_GE(box.bottom, kTextSurfaceHeight / 2 - 12) << "top alignment keeps the text high";
    EXPECT_LE(box.top, kTextSurfaceHeight - 1);
  }
  // Bottom alignment puts the same text in the lower part.
  const LitBox low = renderText(harness, "gx", gx::Device::TextAlign::BOTTOM, 0);
  EXPECT_LE(low.bottom, 8);
  harness.save("device_text_bottom.png");
}

TEST(DeviceTextRender, AStrokedTextCoversAWiderBox) {
  gxtest::RenderHarness harness(kTextSurfaceWidth, kTextSurfaceHeight);
  ASSERT_TRUE(harness.ok());
  const LitBox plain = renderText(harness, "Stroke", gx::Device::TextAlign::CENTER, 0);
  const LitBox stroked = renderText(harness, "Stroke", gx::Device::TextAlign::CENTER, 3);
  EXPECT_GE(stroked.width(), plain.width() + 2);
  EXPECT_LT(stroked.left, plain.left);
  EXPECT_GT(stroked.right, plain.right);
  // Red outline pixels surround the white fill.
  int red = harness.countPixels([](const gxtest::Pixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; });
  EXPECT_GT(red, 50);
  harness.save("device_text_stroked.png");
}

}  // namespace
