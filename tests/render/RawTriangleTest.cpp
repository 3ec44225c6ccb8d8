// Proves that real GLES2 runs headless: a triangle drawn with raw GL calls must colour the
// pixels inside it and leave the cleared colour outside.
#include <gtest/gtest.h>

#include "host/GLES.h"
#include "support/RenderHarness.h"

namespace {

// A failed compile is recorded without stopping the test, and the shader is returned all the same.
// The caller has to delete it.
GLuint compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  EXPECT_EQ(ok, GL_TRUE);
  return shader;
}

GLuint linkTriangleProgram() {
  const char* vertexSource =
      "attribute vec2 a_position;\n"
      "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
  const char* fragmentSource =
      "precision mediump float;\n"
      "uniform vec4 u_color;\n"
      "void main() { gl_FragColor = u_color; }\n";
  GLuint program = glCreateProgram();
  GLuint vertexShader = compile(GL_VERTEX_SHADER, vertexSource);
  GLuint fragmentShader = compile(GL_FRAGMENT_SHADER, fragmentSource);
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  // A binding takes effect only at the next link, so it must precede glLinkProgram. The draw
  // relies on location 0 without asking for it.
  glBindAttribLocation(program, 0, "a_position");
  glLinkProgram(program);
  // While attached, the shaders are only marked for deletion; they go when the program is deleted.
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  EXPECT_EQ(ok, GL_TRUE);
  return program;
}

}  // namespace

TEST(RawGL, TriangleColoursInsideAndLeavesOutside) {
  gxtest::RenderHarness harness(128, 128);
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";

  harness.render([] {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLuint program = linkTriangleProgram();
    // glUniform4f writes to the program in use, so this has to come first.
    glUseProgram(program);
    glUniform4f(glGetUniformLocation(program, "u_color"), 1.0f, 0.0f, 0.0f, 1.0f);
    // Lower-left half of the surface, in clip space.
    const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    glEnableVertexAttribArray(0);
    // With no array buffer bound, GL reads this memory at the draw call, so the array must stay
    // alive until then.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableVertexAttribArray(0);
    glDeleteProgram(program);
    // Checked last, because GL keeps an error flag until it is read.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  });

  const gxtest::Pixel red{255, 0, 0, 255};
  const gxtest::Pixel blue{0, 0, 255, 255};
  EXPECT_TRUE(harness.pixelAt(10, 10).near(red, 0)) << gxtest::describe(harness.pixelAt(10, 10));
  // The mirror image of (10, 10) across the diagonal, since 127 - 10 = 117.
  EXPECT_TRUE(harness.pixelAt(117, 117).near(blue, 0)) << gxtest::describe(harness.pixelAt(117, 117));
  // The diagonal splits the surface: about half the pixels are red.
  int redCount = harness.countPixels([&](const gxtest::Pixel& p) { return p.near(red, 0); });
  // Allows one pixel per row, 8192 plus or minus 128, for how the diagonal's own pixels are
  // filled.
  EXPECT_NEAR(redCount, 128 * 128 / 2, 128);
}

TEST(RawGL, VertexArrayObjectsAndDepthStencilAreThere) {
  gxtest::RenderHarness harness(16, 16);
  ASSERT_TRUE(harness.ok());
  EXPECT_TRUE(host::hasVertexArrayObjects());
  GLuint vao = 0;
  glGenVertexArraysOES(1, &vao);
  EXPECT_NE(vao, 0u);
  glBindVertexArrayOES(vao);
  // glGen only reserves a name; it counts as a vertex array object once it has been bound.
  EXPECT_EQ(glIsVertexArrayOES(vao), GL_TRUE);
  glBindVertexArrayOES(0);
  glDeleteVertexArraysOES(1, &vao);
  GLint depthBits = 0, stencilBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  EXPECT_GE(depthBits, 24);
  EXPECT_GE(stencilBits, 8);
}
