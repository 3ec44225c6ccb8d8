// A program together with the values of its user uniforms and vertex attributes. Nodes hold
// a program state rather than a bare program, and commands apply it before they draw: the
// program becomes current, the built-in matrices are sent, the attribute arrays are enabled
// and pointed, and every stored uniform value is sent (the program drops unchanged ones).
//
// Most nodes share one state per program through GLProgramStateCache; a node that needs its
// own uniform values makes a private state with create. A state with any user uniform is
// never batched with other quads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "base/Map.h"
#include "base/Ref.h"
#include "host/GLES.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace gx {

class GLProgram;
class Texture2D;
struct Uniform;
struct VertexAttrib;

// The value a state sends to one uniform.
class UniformValue {
 public:
  using Callback = std::function<void(GLProgram*, Uniform*)>;

  UniformValue() = default;
  UniformValue(Uniform* uniform, GLProgram* program) : _uniform(uniform), _glprogram(program) {}

  // Sends the value by the uniform's type (or calls the callback); other types are not sent.
  void apply();

  void setInt(int value);
  void setFloat(float value);
  void setVec2(const Vec2& value);
  void setVec3(const Vec3& value);
  void setVec4(const Vec4& value);
  void setMat4(const Mat4& value);
  void setTexture(GLuint textureId, GLuint textureUnit);
  void setCallback(const Callback& callback);

  Uniform* getUniform() const { return _uniform; }
  void setUniform(Uniform* uniform) { _uniform = uniform; }

 private:
  Uniform* _uniform = nullptr;      // the program's record (owned by the program)
  GLProgram* _glprogram = nullptr;  // the program the value is sent through; not retained
  bool _useCallback = false;
  union {
    int intValue;
    float floatValue;
    float v2Value[2];
    float v3Value[3];
    float v4Value[4];
    float matrixValue[16];
    struct {
      GLuint textureId;
      GLuint textureUnit;
    } tex;
  } _value = {};
  Callback _callback;  // used while _useCallback is set
};

// The pointer a state sets for one vertex attribute.
class VertexAttribValue {
 public:
  using Callback = std::function<void(VertexAttrib*)>;

  VertexAttribValue() = default;
  explicit VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib) {}

  // Points the attribute when enabled (or calls the callback).
  void apply();
  void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);
  void setCallback(const Callback& callback);

  VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
  void setVertexAttrib(VertexAttrib* vertexAttrib) { _vertexAttrib = vertexAttrib; }
  bool isEnabled() const { return _enabled; }

 private:
  VertexAttrib* _vertexAttrib = nullptr;  // the program's record (owned by the program)
  bool _useCallback = false;
  bool _enabled = false;
  struct {
    GLint size;
    GLenum type;
    GLboolean normalized;
    GLsizei stride;
    const GLvoid* pointer;
  } _pointer = {};
  Callback _callback;
};

class GLProgramState : public Ref {
 public:
  // A private state for `glprogram` (autoreleased); null when allocation fails.
  static GLProgramState* create(GLProgram* glprogram);
  // The shared state of `glprogram`.
  static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
  // The shared state of the program cached under `glProgramName`; null when there is none.
  static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);

  GLProgramState() = default;
  ~GLProgramState() override;

  bool init(GLProgram* program);
  // Switches to another program: all values and texture units start over.
  void setGLProgram(GLProgram* glprogram);
  GLProgram* getGLProgram() const { return _glprogram; }

  // Program, built-ins, attributes and uniforms.
  void apply(const Mat4& modelView);
  // Program and built-ins only.
  void applyGLProgram(const Mat4& modelView);
  // Enables (when asked) and points the attributes that were given pointers.
  void applyAttributes(bool applyAttribFlags = true);
  void applyUniforms();

  uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
  ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
  ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }

  void setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback);
  void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                              GLsizei stride, const GLvoid* pointer);

  // Uniform setters; a name or location the program does not have is ignored.
  void setUniformInt(const std::string& uniformName, int value);
  void setUniformFloat(const std::string& uniformName, float value);
  void setUniformVec2(const std::string& uniformName, const Vec2& value);
  void setUniformVec3(const std::string& uniformName, const Vec3& value);
  void setUniformVec4(const std::string& uniformName, const Vec4& value);
  void setUniformMat4(const std::string& uniformName, const Mat4& value);
  void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
  // Samplers get texture units from 1 up, one per sampler name; unit 0 is the node's texture.
  void setUniformTexture(const std::string& uniformName, Texture2D* texture);
  void setUniformTexture(const std::string& uniformName, GLuint textureId);

  void setUniformInt(GLint uniformLocation, int value);
  void setUniformFloat(GLint uniformLocation, float value);
  void setUniformVec2(GLint uniformLocation, const Vec2& value);
  void setUniformVec3(GLint uniformLocation, const Vec3& value);
  void setUniformVec4(GLint uniformLocation, const Vec4& value);
  void setUniformMat4(GLint uniformLocation, const Mat4& value);
  void setUniformCallback(GLint uniformLocation, const UniformValue::Callback& callback);
  void setUniformTexture(GLint uniformLocation, Texture2D* texture);
  void setUniformTexture(GLint uniformLocation, GLuint textureId);

  UniformValue* getUniformValue(const std::string& name);
  UniformValue* getUniformValue(GLint uniformLocation);
  VertexAttribValue* getVertexAttribValue(const std::string& attributeName);

 protected:
  void resetGLProgram();
  void updateUniformsAndAttributes();
  // The unit of the sampler `uniformName`, handing out the next one on first use.
  GLuint textureUnitFor(const std::string& uniformName);

 private:
  bool _uniformAttributeValueDirty = true;  // tables must be re-pointed at the program's records
  std::unordered_map<std::string, GLint> _uniformsByName;          // name -> location
  std::unordered_map<GLint, UniformValue> _uniforms;               // location -> value
  std::unordered_map<std::string, VertexAttribValue> _attributes;  // name -> pointer
  std::unordered_map<std::string, GLuint> _boundTextureUnits;      // sampler name -> unit
  GLuint _textureUnitIndex = 1;                                    // next unit to hand out
  uint32_t _vertexAttribsFlags = 0;                                // enabled attributes, bit per index
  GLProgram* _glprogram = nullptr;                                 // retained
};

// The shared program states, one per program; the cache holds the only reference to each.
class GLProgramStateCache {
 public:
  static GLProgramStateCache* getInstance();
  static void destroyInstance();

  GLProgramState* getGLProgramState(GLProgram* program);
  void removeAllGLProgramState();

 private:
  Map<GLProgram*, GLProgramState*> _glProgramStates;

  static GLProgramStateCache* s_instance;
};

}  // namespace gx
