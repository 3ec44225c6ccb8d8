// The state cache lets a GL call through only when it changes something.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "GLCallCounter.h"
#include "RendererFixture.h"
#include "renderer/QuadCommand.h"
#include "renderer/Texture2D.h"

using gxtest::GLCallCounter;
using gxtest::RendererFixture;

TEST(GLStateCache, RepeatedProgramTextureAndBlendReachGLOnce) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  GLuint program = gx::GLProgramCache::getInstance()
                       ->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_COLOR)
                       ->getProgram();
  // Building a program on its first request leaves it in use: start from no program.
  gx::GL::useProgram(0);
  GLCallCounter counter;

  gx::GL::useProgram(program);
  gx::GL::useProgram(program);
  gx::GL::bindTexture2D(5);
  gx::GL::bindTexture2D(5);
  gx::GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gx::GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  EXPECT_EQ(counter.get().useProgram, 1);
  EXPECT_EQ(counter.get().bindTexture, 1);
  EXPECT_EQ(counter.get().blendFunc, 1);
  EXPECT_EQ(counter.get().enable, 1);  // GL_BLEND
}

TEST(GLStateCache, TextureUnitsAreActivatedOnlyWhenTheUnitChanges) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  GLCallCounter counter;

  gx::GL::bindTexture2DN(0, 5);
  gx::GL::bindTexture2DN(1, 5);
  gx::GL::bindTexture2DN(1, 6);
  EXPECT_EQ(counter.get().bindTexture, 3);
  EXPECT_EQ(counter.get().activeTexture, 2);  // unit 0 once, unit 1 once
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE1);  // left where the last bind put it
}

TEST(GLStateCache, DeletingATextureForgetsItOnEveryUnit) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  GLuint texture = gxtest::makeSolidTexture(gx::Color4B::WHITE);
  gx::GL::bindTexture2DN(0, texture);
  gx::GL::bindTexture2DN(3, texture);
  gx::GL::deleteTexture(texture);

  GLCallCounter counter;
  gx::GL::bindTexture2DN(0, texture);
  gx::GL::bindTexture2DN(3, texture);
  EXPECT_EQ(counter.get().bindTexture, 2);
}

TEST(GLStateCache, BlendOneZeroDisablesBlending) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  GLCallCounter counter;

  gx::GL::blendFunc(GL_ONE, GL_ZERO);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  EXPECT_EQ(counter.get().disable, 1);
  EXPECT_EQ(counter.get().blendFunc, 0);

  gx::GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
  GLint source = 0, destination = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  glGetIntegerv(GL_BLEND_DST_RGB, &destination);
  EXPECT_EQ(source, GL_ONE);
  EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
}

TEST(GLStateCache, AttributeArraysChangeOnlyWhereTheMaskDiffers) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  GLCallCounter counter;

  gx::GL::enableVertexAttribs(0b101);
  gx::GL::enableVertexAttribs(0b101);
  EXPECT_EQ(counter.get().enableVertexAttribArray, 2);
  gx::GL::enableVertexAttribs(0b110);
  EXPECT_EQ(counter.get().enableVertexAttribArray, 3);   // attribute 1
  EXPECT_EQ(counter.get().disableVertexAttribArray, 1);  // attribute 0
  GLint enabled = 0;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, GL_FALSE);
  glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, GL_TRUE);
}

TEST(GLStateCache, InvalidatingTheCacheLetsTheNextCallsThrough) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GL::bindTexture2D(7);
  gx::GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
  gx::GL::invalidateStateCache();

  GLCallCounter counter;
  gx::GL::bindTexture2D(7);
  gx::GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
  EXPECT_EQ(counter.get().bindTexture, 1);
  EXPECT_EQ(counter.get().blendFunc, 1);
  EXPECT_EQ(counter.get().activeTexture, 1);  // the active unit is not trusted either
}

// The scissor state is read from GL once after the cache forgot it (here GL has a state the
// cache never saw); from then on the cache answers, and only changes reach GL.
TEST(GLStateCache, TheScissorStateIsReadOnceAndOnlyChangesReachGL) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GL::invalidateStateCache();
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 2, 3, 4);

  GLCallCounter counter;
  for (int i = 0; i < 3; ++i) {
    const gx::GL::ScissorState found = gx::GL::scissorState();
    EXPECT_TRUE(found.enabled);
    EXPECT_EQ(found.box, (std::array<GLint, 4>{1, 2, 3, 4}));
  }
  gx::GL::setScissorState({true, {1, 2, 3, 4}});   // as it is: nothing
  gx::GL::setScissorState({true, {5, 6, 7, 8}});   // a new box
  gx::GL::setScissorState({false, {9, 9, 9, 9}});  // off: the box stays
  gx::GL::setScissorState({true, {5, 6, 7, 8}});   // on again, same box
  EXPECT_EQ(counter.get().isEnabled, 1);
  EXPECT_EQ(counter.get().getIntegerv, 1);
  EXPECT_EQ(counter.get().scissor, 1);
  EXPECT_EQ(counter.get().disable, 1);
  EXPECT_EQ(counter.get().enable, 1);

  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{5, 6, 7, 8}));
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
  gx::GL::setScissorState({false, {}});
}

// Commands that are never batched (material 0) each apply their material, yet the program,
// texture and blend of the second reach GL no more.
TEST(GLStateCache, UnbatchedQuadsOfOneMaterialBindOnce) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgram* program =
      gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
  gx::GLProgramState* state = gx::GLProgramState::create(program);
  state->setUniformVec4("u_color", gx::Vec4(1, 1, 1, 1));
  GLuint texture = gxtest::makeSolidTexture(gx::Color4B::WHITE);

  gx::V3F_C4B_T2F_Quad quads[2] = {gxtest::makeQuad(10, 10, 20, 20, gx::Color4B::WHITE),
                                   gxtest::makeQuad(40, 10, 20, 20, gx::Color4B::WHITE)};
  gx::QuadCommand first, second;
  first.init(0, texture, state, gx::BlendFunc::ALPHA_PREMULTIPLIED, &quads[0], 1, gx::Mat4::IDENTITY, 0);
  second.init(0, texture, state, gx::BlendFunc::ALPHA_PREMULTIPLIED, &quads[1], 1, gx::Mat4::IDENTITY, 0);
  EXPECT_EQ(first.getMaterialID(), 0u);

  GLCallCounter counter;
  fixture.renderer->addCommand(&first);
  fixture.renderer->addCommand(&second);
  fixture.renderFrame();

  EXPECT_EQ(fixture.renderer->getDrawnBatches(), 2);
  EXPECT_EQ(counter.get().useProgram, 1);
  EXPECT_EQ(counter.get().bindTexture, 1);
  EXPECT_EQ(counter.get().blendFunc, 1);
  EXPECT_TRUE(fixture.harness.pixelAt(20, 20).near({255, 255, 255, 255}, 0));
  EXPECT_TRUE(fixture.harness.pixelAt(50, 20).near({255, 255, 255, 255}, 0));
  glDeleteTextures(1, &texture);
}
