/*
 * Keeps the uniform values and vertex attribute pointers meant for one shader program and sends
 * them to GL just before drawing. Setters only store: they find the value by name or location, and
 * GL is reached later, when apply makes the program current and then sends attributes and
 * uniforms. The stored values point into the program's own records, so a state retains its program
 * for as long as it holds them. States come either privately from create or shared, one per
 * program, from the cache at the end, where a value set by one holder is seen by the others.
 */
#include "renderer/GLProgramState.h"

#include <cstring>
#include <new>

#include "base/RefPtr.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace gx {

// ---------------------------------------------------------------------------
// UniformValue
// ---------------------------------------------------------------------------

void UniformValue::apply() {
  // A callback replaces the stored value entirely: it gets the program and the uniform record and
  // does the sending itself.
  if (_useCallback) {
    _callback(_glprogram, _uniform);
    return;
  }
  GLint location = _uniform->location;
  // The union member is picked by the type the shader declared, not by the setter last called, so
  // the two have to agree: a float uniform needs setFloat, for instance.
  switch (_uniform->type) {
    case GL_INT:
      _glprogram->setUniformLocationWith1i(location, _value.intValue);
      break;
    case GL_FLOAT:
      _glprogram->setUniformLocationWith1f(location, _value.floatValue);
      break;
    case GL_FLOAT_VEC2:
      _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
      break;
    case GL_FLOAT_VEC3:
      _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
      break;
    case GL_FLOAT_VEC4:
      _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                           _value.v4Value[3]);
      break;
    case GL_FLOAT_MAT4:
      _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
      break;
    case GL_SAMPLER_2D:
      // A sampler uniform holds a unit number, not a texture id. With unit 1 and texture 7 the
      // shader is sent 1, and texture 7 is bound on GL_TEXTURE1 through the state cache.
      _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
      GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
      break;
    default:
      break;  // other types are not sent
  }
}

void UniformValue::setInt(int value) {
  _value.intValue = value;
  // Dropping any earlier callback makes apply send the number just stored; the other value setters
  // end the same way for the same reason.
  setCallback(nullptr);
}

void UniformValue::setFloat(float value) {
  _value.floatValue = value;
  setCallback(nullptr);
}

void UniformValue::setVec2(const Vec2& value) {
  _value.v2Value[0] = value.x;
  _value.v2Value[1] = value.y;
  setCallback(nullptr);
}

void UniformValue::setVec3(const Vec3& value) {
  _value.v3Value[0] = value.x;
  _value.v3Value[1] = value.y;
  _value.v3Value[2] = value.z;
  setCallback(nullptr);
}

void UniformValue::setVec4(const Vec4& value) {
  _value.v4Value[0] = value.x;
  _value.v4Value[1] = value.y;
  _value.v4Value[2] = value.z;
  _value.v4Value[3] = value.w;
  setCallback(nullptr);
}

void UniformValue::setMat4(const Mat4& value) {
  // Copies all 16 floats (64 bytes), so the caller's matrix may change or go away before apply.
  std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
  setCallback(nullptr);
}

void UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
  _value.tex.textureId = textureId;
  _value.tex.textureUnit = textureUnit;
  setCallback(nullptr);
}

// An empty function converts to false, so passing null switches apply back to the value in the
// union.
void UniformValue::setCallback(const Callback& callback) {
  _callback = callback;
  _useCallback = static_cast<bool>(callback);
}

// ---------------------------------------------------------------------------
// VertexAttribValue
// ---------------------------------------------------------------------------

void VertexAttribValue::apply() {
  // An attribute that was never given a pointer or callback is skipped, which leaves its GL
  // pointer as it was.
  if (!_enabled) return;
  if (_useCallback) {
    _callback(_vertexAttrib);
  } else {
    // GL reads the pointer as a byte offset when an array buffer is bound, and as client memory
    // otherwise, so the right buffer must be bound when this runs, not when setPointer was called.
    glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                          _pointer.stride, _pointer.pointer);
  }
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
  // Only the address is kept, not the vertices behind it; client memory must stay alive until the
  // draw that uses it.
  _pointer = {size, type, normalized, stride, pointer};
  _callback = nullptr;
  _useCallback = false;
  _enabled = true;
}

void VertexAttribValue::setCallback(const Callback& callback) {
  _callback = callback;
  _useCallback = static_cast<bool>(callback);
  _enabled = true;
}

// ---------------------------------------------------------------------------
// GLProgramState
// ---------------------------------------------------------------------------

GLProgramState* GLProgramState::create(GLProgram* glprogram) {
  return createFrom(new (std::nothrow) GLProgramState(),
                    [&](GLProgramState* state) { return state->init(glprogram); });
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram) {
  return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
  // This lookup may compile a built-in program on its first request, so a GL context has to be
  // current.
  GLProgram* program = GLProgramCache::getInstance()->getGLProgram(glProgramName);
  return program ? getOrCreateWithGLProgram(program) : nullptr;
}

GLProgramState::~GLProgramState() {
  if (_glprogram) _glprogram->release();
}

// Fills the tables from the program's records without clearing them first, so it expects a new
// state or one just emptied by resetGLProgram. The retain keeps alive the records whose addresses
// are stored below.
bool GLProgramState::init(GLProgram* glprogram) {
  if (!glprogram) return false;
  glprogram->retain();
  _glprogram = glprogram;
  for (auto& entry : glprogram->_vertexAttribs) _attributes[entry.first] = VertexAttribValue(&entry.second);
  for (auto& entry : glprogram->_userUniforms) {
    // Only user uniforms get a stored value; the built-in ones are sent by applyGLProgram. Values
    // are keyed by location, and the name table leads to the same entry, so both kinds of setter
    // change one value.
    Uniform& uniform = entry.second;
    _uniforms[uniform.location] = UniformValue(&uniform, glprogram);
    _uniformsByName[entry.first] = uniform.location;
  }
  _uniformAttributeValueDirty = true;
  return true;
}

// The tables are emptied together with the release because their entries point into the program,
// which may be destroyed by it. Unit numbering restarts at 1, leaving unit 0 to the node's
// texture.
void GLProgramState::resetGLProgram() {
  if (_glprogram) _glprogram->release();
  _glprogram = nullptr;
  _uniformsByName.clear();
  _uniforms.clear();
  _attributes.clear();
  _boundTextureUnits.clear();
  _textureUnitIndex = 1;
  _vertexAttribsFlags = 0;
}

void GLProgramState::setGLProgram(GLProgram* glprogram) {
  // Setting the program already in use keeps the values and texture units instead of starting
  // over.
  if (_glprogram == glprogram) return;
  resetGLProgram();
  init(glprogram);
}

// Looks the records up again by name, once after init; later calls return at once until the flag
// is set again. The appliers and lookups call it first so that none of them works with tables that
// are still marked dirty.
void GLProgramState::updateUniformsAndAttributes() {
  if (!_uniformAttributeValueDirty || !_glprogram) return;
  for (auto& entry : _uniformsByName) {
    auto value = _uniforms.find(entry.second);
    if (value != _uniforms.end()) value->second.setUniform(_glprogram->getUniform(entry.first));
  }
  // The mask is rebuilt from the enabled attributes that still have a record: indexes 0 and 2 give
  // 1 | 4 = 5.
  _vertexAttribsFlags = 0;
  for (auto& entry : _attributes) {
    VertexAttrib* attribute = _glprogram->getVertexAttrib(entry.first);
    entry.second.setVertexAttrib(attribute);
    if (entry.second.isEnabled() && attribute) _vertexAttribsFlags |= 1u << attribute->index;
  }
  _uniformAttributeValueDirty = false;
}

// The program goes first because GL sends uniforms to the program that is current.
void GLProgramState::apply(const Mat4& modelView) {
  applyGLProgram(modelView);
  applyAttributes(true);
  applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
  updateUniformsAndAttributes();
  _glprogram->use();
  _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
  updateUniformsAndAttributes();
  // With no attribute set, the enabled arrays are left alone too, for callers that set up their
  // vertex arrays themselves.
  if (_vertexAttribsFlags == 0) return;
  // This also unbinds any vertex array object, so the pointers set next are not recorded in one.
  // When the flag is false, the caller is in charge of both the binding and the enabled arrays.
  if (applyAttribFlags) GL::enableVertexAttribs(_vertexAttribsFlags);
  for (auto& entry : _attributes) entry.second.apply();
}

void GLProgramState::applyUniforms() {
  updateUniformsAndAttributes();
  for (auto& entry : _uniforms) entry.second.apply();
}

void GLProgramState::setVertexAttribCallback(const std::string& name,
                                             const VertexAttribValue::Callback& callback) {
  // The lookup runs the pending update, which rebuilds the mask, before the new bit is added
  // below. A name the program lacks is ignored.
  VertexAttribValue* value = getVertexAttribValue(name);
  if (!value || !value->getVertexAttrib()) return;
  value->setCallback(callback);
  _vertexAttribsFlags |= 1u << value->getVertexAttrib()->index;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, const GLvoid* pointer) {
  VertexAttribValue* value = getVertexAttribValue(name);
  if (!value || !value->getVertexAttrib()) return;
  value->setPointer(size, type, normalized, stride, pointer);
  _vertexAttribsFlags |= 1u << value->getVertexAttrib()->index;
}

UniformValue* GLProgramState::getUniformValue(const std::string& name) {
  updateUniformsAndAttributes();
  auto location = _uniformsByName.find(name);
  // The result points into this state's own table and stays valid until the program is switched or
  // the state is destroyed.
  return location != _uniformsByName.end() ? getUniformValue(location->second) : nullptr;
}

UniformValue* GLProgramState::getUniformValue(GLint uniformLocation) {
  updateUniformsAndAttributes();
  auto value = _uniforms.find(uniformLocation);
  return value != _uniforms.end() ? &value->second : nullptr;
}

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& attributeName) {
  updateUniformsAndAttributes();
  auto value = _attributes.find(attributeName);
  return value != _attributes.end() ? &value->second : nullptr;
}

// The setters by name and by location share one body each: find the value, then set it.
#define GX_UNIFORM_SETTERS(Setter, Type, call)                                          \
  void GLProgramState::Setter(const std::string& uniformName, Type value) {             \
    if (UniformValue* uniform = getUniformValue(uniformName)) uniform->call(value);     \
  }                                                                                     \
  void GLProgramState::Setter(GLint uniformLocation, Type value) {                      \
    if (UniformValue* uniform = getUniformValue(uniformLocation)) uniform->call(value); \
  }

// Each line makes two overloads, by name and by location. They only store the value, so the last
// one set before apply is what gets sent.
GX_UNIFORM_SETTERS(setUniformInt, int, setInt)
GX_UNIFORM_SETTERS(setUniformFloat, float, setFloat)
GX_UNIFORM_SETTERS(setUniformVec2, const Vec2&, setVec2)
GX_UNIFORM_SETTERS(setUniformVec3, const Vec3&, setVec3)
GX_UNIFORM_SETTERS(setUniformVec4, const Vec4&, setVec4)
GX_UNIFORM_SETTERS(setUniformMat4, const Mat4&, setMat4)
GX_UNIFORM_SETTERS(setUniformCallback, const UniformValue::Callback&, setCallback)
#undef GX_UNIFORM_SETTERS

GLuint GLProgramState::textureUnitFor(const std::string& uniformName) {
  // A sampler keeps its unit when its texture is replaced. The first sampler gets 1 and the second
  // 2; setting the first again returns 1 and leaves the counter at 3. Units from 16 up are ignored
  // by GL::bindTexture2DN.
  auto bound = _boundTextureUnits.find(uniformName);
  if (bound != _boundTextureUnits.end()) return bound->second;
  GLuint unit = _textureUnitIndex++;
  _boundTextureUnits[uniformName] = unit;
  return unit;
}

void GLProgramState::setUniformTexture(const std::string& uniformName, GLuint textureId) {
  // The unit is taken only once the uniform is found, so an unknown name uses none up.
  if (UniformValue* value = getUniformValue(uniformName))
    value->setTexture(textureId, textureUnitFor(uniformName));
}

void GLProgramState::setUniformTexture(GLint uniformLocation, GLuint textureId) {
  UniformValue* value = getUniformValue(uniformLocation);
  // Going through the record's name makes both overloads share one unit per sampler.
  if (value && value->getUniform()) value->setTexture(textureId, textureUnitFor(value->getUniform()->name));
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture) {
  // A null texture becomes id 0, which unbinds the sampler's unit when applied.
  setUniformTexture(uniformName, texture ? texture->getName() : 0);
}

void GLProgramState::setUniformTexture(GLint uniformLocation, Texture2D* texture) {
  setUniformTexture(uniformLocation, texture ? texture->getName() : 0);
}

// ---------------------------------------------------------------------------
// GLProgramStateCache
// ---------------------------------------------------------------------------

GLProgramStateCache* GLProgramStateCache::s_instance = nullptr;

GLProgramStateCache* GLProgramStateCache::getInstance() {
  if (!s_instance) s_instance = new (std::nothrow) GLProgramStateCache();
  return s_instance;
}

void GLProgramStateCache::destroyInstance() {
  delete s_instance;
  // Cleared so that the next getInstance makes a new, empty cache instead of returning the deleted
  // one.
  s_instance = nullptr;
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
  if (!program) return nullptr;
  // The program's address can serve as key because the stored state retains the program, so the
  // address cannot pass to another program while the entry exists.
  if (GLProgramState* state = _glProgramStates.at(program)) return state;
  auto* state = new (std::nothrow) GLProgramState();
  if (!state) return nullptr;
  state->init(program);
  // Inserting must come before the release below, which would otherwise drop the last reference
  // and destroy the state. A caller that keeps the result has to retain it.
  _glProgramStates.insert(program, state);
  state->release();  // the cache holds the only reference
  return state;
}

void GLProgramStateCache::removeAllGLProgramState() {
  // A state that a node has retained outlives this, but the next request for its program makes a
  // different one.
  _glProgramStates.clear();
}

}  // namespace gx
