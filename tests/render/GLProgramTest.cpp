// Programs: every built-in compiles and links on this GL, the uniform value cache drops
// unchanged values, and the program cache rebuilds its programs in place.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "RendererFixture.h"
#include "renderer/GLProgramCache.h"

using gxtest::RendererFixture;

namespace {

// The list is kept by hand: a built-in program whose key is missing here is not covered by the
// loop that compiles and links them.
const char* const kBuiltInKeys[] = {
    gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
    gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
    gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST,
    gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV,
    gx::GLProgram::SHADER_NAME_POSITION_COLOR,
    gx::GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE,
    gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP,
    gx::GLProgram::SHADER_NAME_POSITION_TEXTURE,
    gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR,
    gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR,
    gx::GLProgram::SHADER_NAME_POSITION_U_COLOR,
    gx::GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR,
    gx::GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL,
    gx::GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW,
    gx::GLProgram::SHADER_NAME_LABEL_NORMAL,
    gx::GLProgram::SHADER_NAME_LABEL_OUTLINE,
    gx::GLProgram::SHADER_3D_POSITION,
    gx::GLProgram::SHADER_3D_POSITION_TEXTURE,
    gx::GLProgram::SHADER_3D_SKINPOSITION_TEXTURE,
    gx::GLProgram::SHADER_3D_POSITION_NORMAL,
    gx::GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
    gx::GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE,
};

// Asks GL itself instead of relying on the program object. The status starts as GL_FALSE, so a
// query that fails and writes nothing counts as not linked.
bool linked(GLuint program) {
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  return status == GL_TRUE;
}

}  // namespace

TEST(GLProgramCache, EveryBuiltInProgramCompilesAndLinks) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramCache* cache = gx::GLProgramCache::getInstance();
  for (const char* key : kBuiltInKeys) {
    gx::GLProgram* program = cache->getGLProgram(key);
    // This has to stop the test, because the next lines use the pointer. The key is printed to
    // show which program of the list failed.
    ASSERT_NE(program, nullptr) << key;
    EXPECT_NE(program->getProgram(), 0u) << key;
    EXPECT_TRUE(linked(program->getProgram())) << key << ": " << program->getProgramLog();
    gx::VertexAttrib* position = program->getVertexAttrib(gx::GLProgram::ATTRIBUTE_NAME_POSITION);
    ASSERT_NE(position, nullptr) << key;
    // Position has to sit at index 0 in each of these programs. Code that treats bit 0 of the
    // attribute mask as the position depends on it.
    EXPECT_EQ(position->index, 0u) << key;
  }
  // An unknown key gives null, and no program is made for it.
  EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
}

TEST(GLProgramCache, BuiltInProgramsReadTheirUniforms) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramCache* cache = gx::GLProgramCache::getInstance();

  gx::GLProgram* batched = cache->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
  // This program reads the projection matrix but not the combined one, so its vertices have to
  // arrive with the model-view transform already applied.
  EXPECT_TRUE(batched->getFlags().usesP);
  EXPECT_FALSE(batched->getFlags().usesMVP);
  EXPECT_TRUE(batched->getUserUniforms().empty());  // batchable

  gx::GLProgram* label = cache->getGLProgram(gx::GLProgram::SHADER_NAME_LABEL_OUTLINE);
  EXPECT_NE(label->getUniform("u_textColor"), nullptr);
  EXPECT_NE(label->getUniform("u_effectColor"), nullptr);

  // The palette array is recorded under its bare name.
  gx::GLProgram* skinned = cache->getGLProgram(gx::GLProgram::SHADER_3D_SKINPOSITION_TEXTURE);
  // GL lists an active array uniform with a trailing [0], so this lookup works only if that suffix
  // is removed when the uniform is recorded.
  gx::Uniform* palette = skinned->getUniform("u_matrixPalette");
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->size, 180);

  gx::GLProgram* lit = cache->getGLProgram(gx::GLProgram::SHADER_3D_POSITION_NORMAL);
  EXPECT_TRUE(lit->getFlags().usesNormal);
  EXPECT_TRUE(lit->getFlags().usesMV);
  EXPECT_NE(lit->getUniform("u_PointLightSourceColor"), nullptr);
  // The drawing node's texture coordinate is not a predefined attribute: the linker places it.
  EXPECT_NE(cache->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR)
                ->getVertexAttrib("a_texcoord"),
            nullptr);
}

TEST(GLProgramCache, ReloadKeepsTheProgramObjects) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramCache* cache = gx::GLProgramCache::getInstance();
  gx::GLProgram* before = cache->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_U_COLOR);
  GLint colorLocation = before->getUniform("u_color")->location;
  // The program has to be in use before the value is set, because a plain glUniform call writes to
  // the current program.
  before->use();
  // Fills the value cache with red before the reload. Without this, the last check would pass even
  // if the reload left the cache alone.
  before->setUniformLocationWith4f(colorLocation, 1, 0, 0, 1);

  cache->reloadDefaultGLPrograms();

  gx::GLProgram* after = cache->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_U_COLOR);
  // The object is the same one, so pointers held elsewhere stay valid over a reload. Only the GL
  // program behind it is rebuilt.
  EXPECT_EQ(after, before);
  EXPECT_TRUE(linked(after->getProgram()));
  // Locations belong to a link, so they have to be looked up anew after the rebuild. The same
  // holds for u_color below, which is why the old colorLocation is not used again.
  EXPECT_NE(after->getBuiltInUniformLocation(gx::GLProgram::UNIFORM_MVP_MATRIX), -1);
  // The value cache started over: the same value is sent again.
  const float red[4] = {1, 0, 0, 1};
  EXPECT_TRUE(after->updateUniformLocation(after->getUniform("u_color")->location, red, sizeof(red)));
}

// Follows the reference count as one program is stored under a key it already has, under a second
// key, and then removed from that second key.
TEST(GLProgramCache, AddingTheStoredProgramAgainKeepsItsCount) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramCache* cache = gx::GLProgramCache::getInstance();
  gx::GLProgram* program = cache->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_COLOR);
  unsigned int count = program->getReferenceCount();
  cache->addGLProgram(program, gx::GLProgram::SHADER_NAME_POSITION_COLOR);
  // Storing the program where it already is must neither leak a reference nor drop one. A count
  // that is too low would free the program while the cache still points to it.
  EXPECT_EQ(program->getReferenceCount(), count);

  cache->addGLProgram(program, "AnotherName");
  // The cache holds one reference per key, so a second name adds one.
  EXPECT_EQ(program->getReferenceCount(), count + 1);
  // Null removes the key and gives back its reference. The program lives on under its first name.
  cache->addGLProgram(nullptr, "AnotherName");
  EXPECT_EQ(program->getReferenceCount(), count);
  EXPECT_EQ(cache->getGLProgram("AnotherName"), nullptr);
}

// Built-in programs are made when first asked for: a key the caller fills or clears before
// then keeps what the caller put there, and loading the defaults again gives new objects.
TEST(GLProgramCache, BuiltInKeysTakenBeforeFirstUseStayTheCallers) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgramCache* cache = gx::GLProgramCache::getInstance();
  gx::GLProgram* own = cache->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_COLOR);
  // The program is now stored under two keys, and this second key would otherwise have produced a
  // different built-in.
  cache->addGLProgram(own, gx::GLProgram::SHADER_NAME_POSITION_TEXTURE);
  cache->addGLProgram(nullptr, gx::GLProgram::SHADER_NAME_LABEL_NORMAL);
  EXPECT_EQ(cache->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE), own);
  // A cleared key is remembered as cleared: asking for it does not build the default program.
  EXPECT_EQ(cache->getGLProgram(gx::GLProgram::SHADER_NAME_LABEL_NORMAL), nullptr);

  // Loading the defaults makes the cache drop its references. This one keeps the object alive, so
  // that its address and count can still be checked.
  own->retain();
  cache->loadDefaultGLPrograms();
  gx::GLProgram* fresh = cache->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_COLOR);
  ASSERT_NE(fresh, nullptr);
  // The comparison is meaningful because own is still alive: a freed object's address could have
  // been reused for the new one.
  EXPECT_NE(fresh, own);
  EXPECT_TRUE(linked(fresh->getProgram()));
  // Loading the defaults also brings back the key that was cleared above.
  EXPECT_NE(cache->getGLProgram(gx::GLProgram::SHADER_NAME_LABEL_NORMAL), nullptr);
  EXPECT_EQ(own->getReferenceCount(), 1u);  // the cache let go of it under both keys
  // Gives back the last reference, so own must not be used after this.
  own->release();
}

// The return value of updateUniformLocation tells whether the value has to be sent. The calls
// build on each other, each compared with what the one before it stored, so their order matters.
TEST(GLProgram, UniformValueCacheSendsOnlyChanges) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgram* program =
      gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_U_COLOR);
  GLint location = program->getUniform("u_color")->location;
  const float color[4] = {0.5f, 0.25f, 1, 1};
  // Differs from color in the last component only, so the comparison has to cover all 16 bytes to
  // notice.
  const float other[4] = {0.5f, 0.25f, 1, 0};

  EXPECT_TRUE(program->updateUniformLocation(location, color, sizeof(color)));
  EXPECT_FALSE(program->updateUniformLocation(location, color, sizeof(color)));
  EXPECT_TRUE(program->updateUniformLocation(location, other, sizeof(other)));
  // Eight bytes are the first two floats, 0.5 and 0.25, which equal the start of the stored value.
  // The call still counts as a change because the length differs.
  EXPECT_TRUE(program->updateUniformLocation(location, other, 8));  // a different size is a change
  // GL uses -1 for a uniform that was not found. There is nothing to send, so the answer is false
  // even though the value is new for that location.
  EXPECT_FALSE(program->updateUniformLocation(-1, color, sizeof(color)));

  program->reset();
  // The same value and size as in the last accepted call. It would give false if reset() had kept
  // the stored values.
  EXPECT_TRUE(program->updateUniformLocation(location, other, 8));
}

TEST(GLProgram, ShaderWithoutBuiltInsHasNoFlags) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  // Neither shader mentions a built-in uniform. Declarations supplied by the program do not set a
  // flag as long as nothing uses them.
  gx::GLProgram* program = gx::GLProgram::createWithByteArrays(
      "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n",
      "void main() { gl_FragColor = vec4(1.0); }\n");
  ASSERT_NE(program, nullptr);
  const gx::GLProgram::Flags& flags = program->getFlags();
  EXPECT_FALSE(flags.usesP || flags.usesMV || flags.usesMVP || flags.usesNormal || flags.usesTime ||
               flags.usesRandom);
  // The position is an attribute, not a uniform, so this list stays empty.
  EXPECT_TRUE(program->getUserUniforms().empty());
}

// Compiling and linking fail at different stages, so both are tried. Either way the caller gets
// null, not a program object that cannot draw.
TEST(GLProgram, BrokenSourcesGiveNoProgram) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  // Does not compile.
  EXPECT_EQ(gx::GLProgram::createWithByteArrays("void main() { gl_Position = undefinedThing; }\n",
                                                "void main() { gl_FragColor = vec4(1.0); }\n"),
            nullptr);
  // Compiles, but the fragment shader reads a varying the vertex shader never writes: no link.
  EXPECT_EQ(gx::GLProgram::createWithByteArrays(
                "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n",
                "varying vec4 v_missing;\nvoid main() { gl_FragColor = v_missing; }\n"),
            nullptr);
}

TEST(GLProgram, DescriptionNamesTheGLObjects) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::GLProgram* program =
      gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_COLOR);
  std::string description = program->getDescription();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(description.rfind("<GLProgram = ", 0), 0u) << description;
  // Both shader names are expected to be 0, which means that the program no longer holds its
  // shader objects once it is linked.
  EXPECT_NE(description.find("| Program = " + std::to_string(program->getProgram()) +
                             ", VertexShader = 0, FragmentShader = 0>"),
            std::string::npos)
      << description;
}

TEST(GLProgram, ProgramsLoadFromFiles) {
  RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  // The shader files are written to the build directory, and the paths are absolute, so the result
  // does not depend on the working directory.
  const std::string folder = std::string(GX_TEST_BINARY_DIR) + "/";
  const std::string vertexPath = folder + "program_test.vsh";
  const std::string fragmentPath = folder + "program_test.fsh";
  std::FILE* vertex = std::fopen(vertexPath.c_str(), "w");
  std::FILE* fragment = std::fopen(fragmentPath.c_str(), "w");
  ASSERT_TRUE(vertex && fragment);
  std::fputs("attribute vec4 a_position;\nvoid main() { gl_Position = CC_MVPMatrix * a_position; }\n",
             vertex);
  std::fputs("uniform vec4 u_tint;\nvoid main() { gl_FragColor = u_tint; }\n", fragment);
  // Closing flushes the buffered text. Without it the loader could read empty or partial files.
  std::fclose(vertex);
  std::fclose(fragment);

  gx::GLProgram* program = gx::GLProgram::createWithFilenames(vertexPath, fragmentPath);
  ASSERT_NE(program, nullptr);
  // Sources read from files get the same treatment as those passed as strings: CC_MVPMatrix is not
  // declared in the file, yet it works and sets its flag.
  EXPECT_TRUE(program->getFlags().usesMVP);
  EXPECT_NE(program->getUniform("u_tint"), nullptr);
  // The vertex shader exists here, so one missing file is enough to give null.
  EXPECT_EQ(gx::GLProgram::createWithFilenames(vertexPath, folder + "no_such_shader.fsh"), nullptr);
  std::remove(vertexPath.c_str());
  std::remove(fragmentPath.c_str());
}
