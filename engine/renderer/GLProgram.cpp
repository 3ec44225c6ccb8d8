/*
 * Builds a GL program from a vertex and a fragment source, reads back its attributes and uniforms,
 * and supplies the built-in CC_ uniforms for each draw. The order is init, link, updateUniforms,
 * then use and the setters; the create functions do everything up to updateUniforms, which also
 * makes the program current. The setters write to whichever program is current, so use must come
 * before them. Each goes through updateUniformLocation, which remembers the bytes last sent to a
 * location and spares the GL call when they have not changed.
 */
#include "renderer/GLProgram.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Console.h"
#include "base/RefPtr.h"
#include "platform/FileUtils.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderContext.h"

namespace gx {

const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
const char* GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = "ShaderPositionColorTexAsPointsize";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";

// The built-in names share the prefix "CC_", by which parseUniforms keeps them out of the user
// uniforms. CC_AmbientColor is not in kBuiltInHeader, so a shader that uses it must declare it
// itself.
const char* GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "CC_AmbientColor";
const char* GLProgram::UNIFORM_NAME_P_MATRIX = "CC_PMatrix";
const char* GLProgram::UNIFORM_NAME_MV_MATRIX = "CC_MVMatrix";
const char* GLProgram::UNIFORM_NAME_MVP_MATRIX = "CC_MVPMatrix";
const char* GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "CC_NormalMatrix";
const char* GLProgram::UNIFORM_NAME_TIME = "CC_Time";
const char* GLProgram::UNIFORM_NAME_SIN_TIME = "CC_SinTime";
const char* GLProgram::UNIFORM_NAME_COS_TIME = "CC_CosTime";
const char* GLProgram::UNIFORM_NAME_RANDOM01 = "CC_Random01";
const char* GLProgram::UNIFORM_NAME_SAMPLER0 = "CC_Texture0";
const char* GLProgram::UNIFORM_NAME_SAMPLER1 = "CC_Texture1";
const char* GLProgram::UNIFORM_NAME_SAMPLER2 = "CC_Texture2";
const char* GLProgram::UNIFORM_NAME_SAMPLER3 = "CC_Texture3";
// This one is neither declared in kBuiltInHeader nor listed in builtInUniformNames, and its prefix
// keeps it out of getUniform. A shader must declare it, and a caller must fetch its location by
// name and set the value.
const char* GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "CC_alpha_value";

// A shader input with one of these names gets a fixed index in bindPredefinedVertexAttribs; an
// input with another name gets its index from the linker unless bindAttribLocation sets one.
const char* GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";

namespace {

// Declarations of the built-in uniforms, put in front of every shader's own source.
const char* kBuiltInHeader =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform mat3 CC_NormalMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "uniform sampler2D CC_Texture2;\n"
    "uniform sampler2D CC_Texture3;\n"
    "//CC INCLUDES END\n\n";

const char* kVertexPrecision = "precision highp float;\n precision highp int;\n";
// GLSL ES gives fragment shaders no default precision for float, so this text has to come before
// the float uniforms of kBuiltInHeader.
const char* kFragmentPrecision = "precision mediump float;\n precision mediump int;\n";

// Built-in uniform names by UNIFORM_ index.
const char* const* builtInUniformNames() {
  // The order must follow the UNIFORM_ enum: updateUniforms stores the location of entry i at
  // index i, and later code reads it by the enum constant. A swapped pair would send each value to
  // the other's uniform.
  static const char* names[GLProgram::UNIFORM_MAX] = {
      GLProgram::UNIFORM_NAME_AMBIENT_COLOR, GLProgram::UNIFORM_NAME_P_MATRIX,
      GLProgram::UNIFORM_NAME_MV_MATRIX,     GLProgram::UNIFORM_NAME_MVP_MATRIX,
      GLProgram::UNIFORM_NAME_NORMAL_MATRIX, GLProgram::UNIFORM_NAME_TIME,
      GLProgram::UNIFORM_NAME_SIN_TIME,      GLProgram::UNIFORM_NAME_COS_TIME,
      GLProgram::UNIFORM_NAME_RANDOM01,      GLProgram::UNIFORM_NAME_SAMPLER0,
      GLProgram::UNIFORM_NAME_SAMPLER1,      GLProgram::UNIFORM_NAME_SAMPLER2,
      GLProgram::UNIFORM_NAME_SAMPLER3,
  };
  return names;
}

std::string shaderLog(GLuint shader) {
  if (!shader) return "";
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  if (length < 1) return "";
  // The length reported by GL includes the terminating zero, and one more byte is kept in reserve.
  // With a length of 12 the buffer has 13 bytes, and the resize below cuts the string back to the
  // 11 characters of text.
  std::string log(static_cast<size_t>(length) + 1, '\0');
  glGetShaderInfoLog(shader, length, nullptr, &log[0]);
  log.resize(std::strlen(log.c_str()));
  return log;
}

}  // namespace

GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
  return createFrom(new (std::nothrow) GLProgram(), [&](GLProgram* program) {
    // Locations exist only once the program is linked, so updateUniforms has to come last.
    // Returning false makes createFrom give up the object, and the create function then returns
    // null.
    if (!program->initWithByteArrays(vShaderByteArray, fShaderByteArray) || !program->link()) return false;
    program->updateUniforms();
    return true;
  });
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename,
                                          const std::string& fShaderFilename) {
  return createFrom(new (std::nothrow) GLProgram(), [&](GLProgram* program) {
    if (!program->initWithFilenames(vShaderFilename, fShaderFilename) || !program->link()) return false;
    program->updateUniforms();
    return true;
  });
}

GLProgram::GLProgram() {
  // GL uses -1 for "no such uniform", while 0 is a real location. Starting at -1 makes
  // updateUniformLocation turn down built-ins until updateUniforms has looked them up.
  for (GLint& location : _builtInUniforms) location = -1;
}

GLProgram::~GLProgram() {
  // After a link this finds nothing to do; it matters when initialization stopped before linking.
  clearShaders();
  if (_program) GL::deleteProgram(_program);
}

// Zeroing the names makes repeated calls harmless. GL keeps a deleted shader alive while it is
// attached to a program, so the program does not lose its stages here.
void GLProgram::clearShaders() {
  if (_vertShader) glDeleteShader(_vertShader);
  if (_fragShader) glDeleteShader(_fragShader);
  _vertShader = _fragShader = 0;
}

// Either source may be null, and that stage is then left out. On a compile error the new program
// and the shaders made so far stay in the object; the destructor or the next init deletes them.
bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
  if (_program) GL::deleteProgram(_program);  // a re-init must not leak the old program
  clearShaders();
  _program = glCreateProgram();
  if (vShaderByteArray && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
    log("GLProgram: vertex shader does not compile:\n%s", getVertexShaderLog().c_str());
    return false;
  }
  if (fShaderByteArray && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
    log("GLProgram: fragment shader does not compile:\n%s", getFragmentShaderLog().c_str());
    return false;
  }
  if (_vertShader) glAttachShader(_program, _vertShader);
  if (_fragShader) glAttachShader(_program, _fragShader);
  // A new program starts with its own uniform values. Entries kept from the old one could match a
  // new value and stop it from being sent.
  _uniformValueCache.clear();
  return true;
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
  FileUtils* fileUtils = FileUtils::getInstance();
  std::string vertexSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(vShaderFilename));
  std::string fragmentSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(fShaderFilename));
  // An empty file is treated like one that cannot be read. When both are empty, the message names
  // the vertex shader.
  if (vertexSource.empty() || fragmentSource.empty()) {
    log("GLProgram: cannot read shader file %s",
        (vertexSource.empty() ? vShaderFilename : fShaderFilename).c_str());
    return false;
  }
  return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str());
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
  if (!source) return false;
  *shader = glCreateShader(type);
  // GL joins the three strings in this order, and the null length array below tells it that each
  // ends in a zero. Because the caller's source comes last, it cannot hold a #version directive,
  // which GLSL demands at the very start.
  const GLchar* sources[] = {type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision, kBuiltInHeader,
                             source};
  glShaderSource(*shader, 3, sources, nullptr);
  glCompileShader(*shader);
  GLint status = 0;
  glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
  return status == GL_TRUE;  // a failed shader stays so that its log can be read
}

// A binding takes effect only at the next link, which is why link calls this first. GL accepts
// names that the shader does not use, so the same table serves all programs. With fixed indices,
// vertex data can be set up without asking each program for its locations.
void GLProgram::bindPredefinedVertexAttribs() {
  static const struct {
    const char* name;
    GLuint index;
  } attributes[] = {
      {ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
      {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
      {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD},
      {ATTRIBUTE_NAME_TEX_COORD1, VERTEX_ATTRIB_TEX_COORD1},
      {ATTRIBUTE_NAME_TEX_COORD2, VERTEX_ATTRIB_TEX_COORD2},
      {ATTRIBUTE_NAME_TEX_COORD3, VERTEX_ATTRIB_TEX_COORD3},
      {ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL},
  };
  for (const auto& attribute : attributes) glBindAttribLocation(_program, attribute.index, attribute.name);
}

bool GLProgram::link() {
  bindPredefinedVertexAttribs();
  glLinkProgram(_program);
  parseVertexAttribs();
  parseUniforms();
  // The linked program no longer needs the shader objects. They go even when the link fails, so
  // from here on the shader logs are empty and only getProgramLog can explain the failure.
  clearShaders();
  GLint status = GL_FALSE;
  glGetProgramiv(_program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    log("GLProgram: program %u does not link:\n%s", _program, getProgramLog().c_str());
    return false;
  }
  return true;
}

void GLProgram::parseVertexAttribs() {
  _vertexAttribs.clear();
  GLint activeAttributes = 0;
  glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
  if (activeAttributes <= 0) return;
  GLint maxLength = 0;
  glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
  // The reported maximum already includes the terminating zero. "a_texCoord1" as the longest name
  // gives 12, so the buffer has 13 bytes and GL is told of 12; the fallback to 1 keeps that size
  // positive if a driver reports 0.
  std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, '\0');
  for (GLint i = 0; i < activeAttributes; ++i) {
    VertexAttrib attribute;
    GLsizei length = 0;
    glGetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size() - 1), &length,
                      &attribute.size, &attribute.type, name.data());
    name[static_cast<size_t>(length)] = '\0';
    attribute.name = name.data();
    // The loop index only numbers the active attributes and need not equal the location, so the
    // location is asked for by name.
    attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
    _vertexAttribs[attribute.name] = attribute;
  }
}

void GLProgram::parseUniforms() {
  // Clearing the map destroys its entries, so pointers obtained from getUniform before a new link
  // must not be used after it.
  _userUniforms.clear();
  GLint activeUniforms = 0;
  glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
  if (activeUniforms <= 0) return;
  GLint maxLength = 0;
  glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
  std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, '\0');
  for (GLint i = 0; i < activeUniforms; ++i) {
    Uniform uniform;
    GLsizei length = 0;
    glGetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size() - 1), &length,
                       &uniform.size, &uniform.type, name.data());
    name[static_cast<size_t>(length)] = '\0';
    if (std::strncmp(name.data(), "CC_", 3) == 0) continue;  // built-ins are handled apart
    // GL reports an array by its first element, so "u_lights[0]" is stored as "u_lights", with the
    // element count in size. The shortest such name, like "a[0]", has four characters, hence the
    // length test. The bare name still yields the location of the first element.
    if (length > 3) {
      if (char* bracket = std::strchr(name.data(), '[')) *bracket = '\0';
    }
    uniform.name = name.data();
    uniform.location = glGetUniformLocation(_program, name.data());
    glGetError();  // drop an error a driver may raise for the lookup
    _userUniforms[uniform.name] = uniform;
  }
}

void GLProgram::updateUniforms() {
  const char* const* names = builtInUniformNames();
  // The header declares its uniforms in every shader, but those a shader does not use are dropped
  // by GL and give -1. The flags below therefore tell what the shader really reads, and
  // setUniformsForBuiltins skips the work for the rest.
  for (int i = 0; i < UNIFORM_MAX; ++i) _builtInUniforms[i] = glGetUniformLocation(_program, names[i]);

  _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
  _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
  _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
  _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
  // One flag covers three uniforms because they are computed together; any of them that is missing
  // keeps -1 and is turned down by updateUniformLocation.
  _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                    _builtInUniforms[UNIFORM_COS_TIME] != -1;
  _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

  // glUniform calls write to the current program, so this one must be made current before the
  // samplers are set.
  use();
  // Ties CC_Texture0 to CC_Texture3 to texture units 0 to 3. The sum relies on the four sampler
  // constants being consecutive in the enum.
  for (int unit = 0; unit < 4; ++unit) {
    GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
    if (location != -1) setUniformLocationWith1i(location, unit);
  }
}

void GLProgram::use() {
  GL::useProgram(_program);
}

// Finds user uniforms only, by name without an array suffix; null means there is no such active
// uniform. The pointer refers to the entry in this program's own map.
Uniform* GLProgram::getUniform(const std::string& name) {
  auto found = _userUniforms.find(name);
  return found != _userUniforms.end() ? &found->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
  auto found = _vertexAttribs.find(name);
  return found != _vertexAttribs.end() ? &found->second : nullptr;
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const {
  return glGetAttribLocation(_program, attributeName.c_str());
}

GLint GLProgram::getUniformLocation(const std::string& attributeName) const {
  // Asks GL directly, so unlike getUniform it also finds built-in uniforms.
  return glGetUniformLocation(_program, attributeName.c_str());
}

GLint GLProgram::getUniformLocationForName(const char* name) const {
  // A null name gets the same answer as an unknown one, and the setters ignore that location.
  return name ? glGetUniformLocation(_program, name) : -1;
}

void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const {
  // Counts only from the next link, so it belongs between an init method and link. Since link
  // binds the predefined names again, an index given here to one of those is overridden.
  glBindAttribLocation(_program, index, attributeName.c_str());
}

// Useful only between a failed compile and the next clearShaders; without a shader the log is an
// empty string.
std::string GLProgram::getVertexShaderLog() const {
  return shaderLog(_vertShader);
}

std::string GLProgram::getFragmentShaderLog() const {
  return shaderLog(_fragShader);
}

std::string GLProgram::getProgramLog() const {
  GLint length = 0;
  glGetProgramiv(_program, GL_INFO_LOG_LENGTH, &length);
  if (length < 1) return "";
  // Sized and trimmed in the same way as in shaderLog.
  std::string log(static_cast<size_t>(length) + 1, '\0');
  glGetProgramInfoLog(_program, length, nullptr, &log[0]);
  log.resize(std::strlen(log.c_str()));
  return log;
}

// Tells whether a value has to be sent, and records it if so. Setting 0.5 twice at one location
// returns true, then false. The record is right only if the program is current when the setter
// calls GL and if no other code changes the uniform by a direct glUniform call.
bool GLProgram::updateUniformLocation(GLint location, const void* data, unsigned int bytes) {
  if (location < 0) return false;
  std::vector<uint8_t>& sent = _uniformValueCache[location];
  // A location seen for the first time has an empty record, so its value is sent. The comparison
  // covers raw bytes, so 0.0 and -0.0 count as different.
  if (sent.size() == bytes && !sent.empty() && std::memcmp(sent.data(), data, bytes) == 0) return false;
  const auto* begin = static_cast<const uint8_t*>(data);
  sent.assign(begin, begin + bytes);
  return true;
}

// The setters: the byte count a value occupies decides what the cache compares.
void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
  if (updateUniformLocation(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
  // The count is in vectors, not in single integers: 3 vectors of 2 take 24 bytes, and the pointer
  // must cover them all.
  if (updateUniformLocation(location, ints, sizeof(GLint) * 2 * numberOfArrays))
    glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
  if (updateUniformLocation(location, ints, sizeof(GLint) * 3 * numberOfArrays))
    glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
  if (updateUniformLocation(location, ints, sizeof(GLint) * 4 * numberOfArrays))
    glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
  if (updateUniformLocation(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
  // Puts the separate arguments into one block so that they can be compared and stored as bytes.
  const GLfloat floats[] = {f1, f2};
  if (updateUniformLocation(location, floats, sizeof(floats))) glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
  const GLfloat floats[] = {f1, f2, f3};
  if (updateUniformLocation(location, floats, sizeof(floats))) glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
  const GLfloat floats[] = {f1, f2, f3, f4};
  if (updateUniformLocation(location, floats, sizeof(floats))) glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
  // Here each array element is a single float, so the count is the number of floats.
  if (updateUniformLocation(location, floats, sizeof(GLfloat) * numberOfArrays))
    glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
  if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays))
    glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
  if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
    glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
  // A 2x2 matrix has 4 floats, so one takes 16 bytes.
  if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 4 * numberOfMatrices))
    glUniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
  if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices))
    glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
  // One matrix is 16 floats, or 64 bytes. GL_FALSE means that GL takes the data as it lies, column
  // by column.
  if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices))
    glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformsForBuiltins() {
  // Takes the model-view matrix from the render context; commands that carry their own, such as
  // BatchCommand, call the other overload.
  setUniformsForBuiltins(RenderContext::get().getModelViewMatrix());
}

// The program must be current already, as this method does not call use. The projection comes from
// the render context at the time of the call, so it has to be set before the draw.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
  const RenderContext& context = RenderContext::get();
  const Mat4& projection = context.getProjectionMatrix();

  if (_flags.usesP) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
  if (_flags.usesMV) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
  if (_flags.usesMVP) {
    Mat4 modelViewProjection;
    // With the projection on the left, a vertex goes through the model-view matrix first and the
    // projection second.
    Mat4::multiply(projection, modelView, &modelViewProjection);
    setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m, 1);
  }
  if (_flags.usesNormal) {
    // Normals need the inverse transpose to stay at right angles to a surface under uneven
    // scaling. A scale of (2, 1, 1), for example, turns into (0.5, 1, 1) for normals.
    Mat4 inverseTranspose = modelView.getInversed();
    inverseTranspose.transpose();
    const float* n = inverseTranspose.m;
    // Takes the upper left 3x3 part, column by column; elements 3, 7 and 11 and the last column
    // are left out, as directions are not translated.
    const GLfloat normalMatrix[9] = {n[0], n[1], n[2], n[4], n[5], n[6], n[8], n[9], n[10]};
    setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normalMatrix, 1);
  }
  if (_flags.usesTime) {
    // Time is counted in frames, not read from a clock: 120 frames at an interval of 1/60 give 2,
    // so CC_Time is (0.2, 2, 4, 8).
    float time = static_cast<float>(context.getTotalFrames() * context.getAnimationInterval());
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                             std::sin(time));
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                             std::cos(time));
  }
  if (_flags.usesRandom) {
    constexpr float kScale = 1.0f / 2147483648.0f;  // 2^-31: rand() into [0, 1)
    // New numbers are drawn on every call, so two draws in one frame differ. Each call also
    // advances the sequence that other users of rand() share.
    float x = std::rand() * kScale;
    float y = std::rand() * kScale;
    float z = std::rand() * kScale;
    float w = std::rand() * kScale;
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
  }
}

// Forgets the GL names without deleting them, which suits a lost context, where they no longer
// exist; with a live context they would leak. The object needs init, link and updateUniforms again
// before use, because the zeroed locations do not belong to any program.
void GLProgram::reset() {
  _vertShader = _fragShader = 0;
  _program = 0;
  for (GLint& location : _builtInUniforms) location = 0;
  _uniformValueCache.clear();
}

std::string GLProgram::getDescription() const {
  char text[128];
  std::snprintf(text, sizeof(text),
                "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                static_cast<int>(_fragShader));
  return text;
}

}  // namespace gx
