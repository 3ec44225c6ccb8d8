// Program states: a triangle drawn through apply reads back right; uniform and texture values
// land where they should.
#include <gtest/gtest.h>

#include "GLCallCounter.h"
#include "RendererFixture.h"

using gxtest::Pixel;
using gxtest::RendererFixture;

namespace {

// A triangle over the lower-left half of a 64x64 area at (32, 32), as position and colour arrays.
struct Triangle {
  // The right angle is at (32, 32) and the long side runs along x + y = 128, so a point of the
  // square is covered when its coordinates add up to less than 128. The draw reads these arrays
  // through the pointers given to the state, so a Triangle has to stay alive until its draw is
  // done.
  GLfloat positions[9] = {32, 32, 0, 96, 32, 0, 32, 96, 0};
  // Opaque green for each corner. The bytes are passed as normalised, so 255 reaches the shader as
  // 1.0.
  GLubyte colors[12] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
};

}  // namespace

// Follows vertex data from client arrays through the state to the frame buffer, with a translation
// that shows whether the matrix given to apply is really used.
TEST(GLProgramState, TriangleDrawnThroughApplyReadsBack) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* state = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR);
  ASSERT_NE(state, nullptr);
  Triangle triangle;
  state->setVertexAttribPointer(gx::GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                                triangle.positions);
  state->setVertexAttribPointer(gx::GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0,
                                triangle.colors);
  // One bit per attribute index: position sets bit 0 and colour sets bit 1, which makes 0b11.
  EXPECT_EQ(state->getVertexAttribsFlags(), 0b11u);

  // Moved 100 pixels right by the model-view matrix.
  gx::Mat4 modelView;
  gx::Mat4::createTranslation(100, 0, 0, &modelView);
  fixture.harness.render([&] {
    // One and zero replace what is in the frame buffer, so the colours can be compared with a
    // tolerance of 0.
    gx::GL::blendFunc(GL_ONE, GL_ZERO);
    state->apply(modelView);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  });
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const Pixel green{0, 255, 0, 255};
  const Pixel black{0, 0, 0, 255};
  // Moved back by 100, this pixel is (40, 40): 40 + 40 = 80 is below 128, so it lies inside the
  // triangle.
  EXPECT_TRUE(fixture.harness.pixelAt(140, 40).near(green, 0))
      << gxtest::describe(fixture.harness.pixelAt(140, 40));
  EXPECT_TRUE(fixture.harness.pixelAt(40, 40).near(black, 0));   // where it would be unmoved
  EXPECT_TRUE(fixture.harness.pixelAt(190, 90).near(black, 0));  // the other half of the square
  int greenPixels = fixture.harness.countPixels([&](const Pixel& p) { return p.near(green, 0); });
  // Half of the 64 x 64 square is 2048 pixels. The tolerance of 64 allows one pixel per row along
  // the slanted side, where coverage depends on rasterisation.
  EXPECT_NEAR(greenPixels, 64 * 64 / 2, 64);
}

TEST(GLProgramState, UniformValuesReachTheShader) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgram* program =
      gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_U_COLOR);
  // A private state is used here, so the values set below do not end up in the shared state of
  // this program.
  gx::GLProgramState* state = gx::GLProgramState::create(program);
  ASSERT_NE(state, nullptr);
  EXPECT_NE(state, gx::GLProgramState::create(program));  // private states are new each time
  state->setUniformVec4("u_color", gx::Vec4(1, 0, 1, 1));
  state->setUniformFloat("u_pointSize", 1);
  // Setting an unknown name must neither fail nor leave an entry behind; the lookup at the end of
  // the test confirms it.
  state->setUniformFloat("u_noSuchUniform", 3);  // ignored
  Triangle triangle;
  state->setVertexAttribPointer(gx::GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                                triangle.positions);

  fixture.harness.render([&] {
    gx::GL::blendFunc(GL_ONE, GL_ZERO);
    state->apply(gx::Mat4::IDENTITY);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  });
  // Magenta is the value of u_color. The triangle has no colour array here, so the colour can have
  // come only through the uniform.
  EXPECT_TRUE(fixture.harness.pixelAt(40, 40).near({255, 0, 255, 255}, 0))
      << gxtest::describe(fixture.harness.pixelAt(40, 40));
  EXPECT_EQ(state->getUniformValue("u_noSuchUniform"), nullptr);
}

TEST(GLProgramState, SharedStatesAreOnePerProgram) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgram* program =
      gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_COLOR);
  // The first request makes the shared state or finds it. Asking again by program or by program
  // name has to lead to the same object, so values set through one route are seen through the
  // other.
  gx::GLProgramState* shared = gx::GLProgramState::getOrCreateWithGLProgram(program);
  EXPECT_EQ(gx::GLProgramState::getOrCreateWithGLProgram(program), shared);
  EXPECT_EQ(gx::GLProgramState::getOrCreateWithGLProgramName(gx::GLProgram::SHADER_NAME_POSITION_COLOR),
            shared);
  // An unknown program name gives null rather than an empty state, so callers have to check the
  // result.
  EXPECT_EQ(gx::GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);
  // The batched sprite program's shared state has no user uniforms.
  EXPECT_EQ(
      RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)->getUniformCount(), 0);
}

TEST(GLProgramState, SamplersGetUnitsFromOneAndKeepThem) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  // CC_MVPMatrix is used without being declared in this source, so the program has to supply the
  // declaration itself. The position doubles as the texture coordinate, which is enough because
  // the textures are of one colour.
  gx::GLProgram* twoSamplers = gx::GLProgram::createWithByteArrays(
      "attribute vec4 a_position;\nvarying vec2 v_uv;\n"
      "void main() { v_uv = a_position.xy; gl_Position = CC_MVPMatrix * a_position; }\n",
      "uniform sampler2D u_first;\nuniform sampler2D u_second;\nvarying vec2 v_uv;\n"
      "void main() { gl_FragColor = texture2D(u_first, v_uv) + texture2D(u_second, v_uv); }\n");
  ASSERT_NE(twoSamplers, nullptr);
  gx::GLProgramState* state = gx::GLProgramState::create(twoSamplers);
  GLuint red = gxtest::makeSolidTexture({255, 0, 0, 255});
  GLuint blue = gxtest::makeSolidTexture({0, 0, 255, 255});
  // Red is set first so that a lost update would show: red plus blue would draw magenta, while
  // blue plus blue is clamped to blue.
  state->setUniformTexture("u_first", red);
  state->setUniformTexture("u_second", blue);
  state->setUniformTexture("u_first", blue);  // keeps unit 1

  Triangle triangle;
  state->setVertexAttribPointer(gx::GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                                triangle.positions);
  fixture.harness.render([&] {
    gx::GL::blendFunc(GL_ONE, GL_ZERO);
    state->apply(gx::Mat4::IDENTITY);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  });
  GLint unit = -1;
  // The unit is read back from GL rather than from the state, which proves that apply sent the
  // sampler values. Unit 0 is not used: the first sampler gets 1 and the second gets 2.
  glGetUniformiv(twoSamplers->getProgram(), twoSamplers->getUniform("u_first")->location, &unit);
  EXPECT_EQ(unit, 1);
  glGetUniformiv(twoSamplers->getProgram(), twoSamplers->getUniform("u_second")->location, &unit);
  EXPECT_EQ(unit, 2);
  GLint bound = 0;
  // The binding query answers for the active unit, so unit 1 has to be made active first.
  glActiveTexture(GL_TEXTURE1);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), blue);
  // The direct glActiveTexture call changed the active unit without the state cache knowing.
  // Forgetting the cached state keeps later calls from being dropped on the strength of an
  // outdated unit.
  gx::GL::invalidateStateCache();
  // Blue from both samplers.
  EXPECT_TRUE(fixture.harness.pixelAt(40, 40).near({0, 0, 255, 255}, 0))
      << gxtest::describe(fixture.harness.pixelAt(40, 40));

  // Another program: only its values exist, and units start again at 1.
  gx::GLProgram* color =
      gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_U_COLOR);
  state->setGLProgram(color);
  EXPECT_EQ(state->getUniformValue("u_first"), nullptr);
  EXPECT_NE(state->getUniformValue("u_color"), nullptr);
  // The attribute pointers go as well, so they have to be set again before drawing with the new
  // program.
  EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
  glDeleteTextures(1, &red);
  glDeleteTextures(1, &blue);
}

TEST(GLProgramState, AttributePointerIsEnabledThroughTheCacheOnApply) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramState* state = RendererFixture::state(gx::GLProgram::SHADER_NAME_POSITION_COLOR);
  Triangle triangle;
  state->setVertexAttribPointer(gx::GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                                triangle.positions);
  state->setVertexAttribPointer("a_noSuchAttribute", 3, GL_FLOAT, GL_FALSE, 0,
                                triangle.positions);  // ignored
  // Only the position bit is set. This also relies on the state holding no colour pointer from an
  // earlier test.
  EXPECT_EQ(state->getVertexAttribsFlags(), 1u);

  // Made after the set-up, so that only the calls made by apply are counted.
  gxtest::GLCallCounter counter;
  state->apply(gx::Mat4::IDENTITY);
  state->apply(gx::Mat4::IDENTITY);
  // The first apply enables attribute 0. The second asks for the same mask, and the cache drops
  // the call.
  EXPECT_EQ(counter.get().enableVertexAttribArray, 1);
  GLint enabled = 0;
  // Asks GL directly, since a count of 1 alone would not show which attribute was enabled.
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, GL_TRUE);
}
