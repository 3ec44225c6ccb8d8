// A compiled and linked GLSL ES program. Every shader gets a precision line and the
// declarations of the built-in uniforms (matrices, time, random values, four samplers) put in
// front of its own source; the predefined attributes are bound to fixed indices before
// linking. The program keeps its active attributes and user uniforms by name, and remembers
// the last bytes sent to every uniform location so that unchanged values never reach GL again.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"
#include "host/GLES.h"
#include "math/Mat4.h"

namespace gx {

// An active vertex attribute of a linked program.
struct VertexAttrib {
  GLuint index = 0;  // GL attribute location
  GLint size = 0;
  GLenum type = 0;
  std::string name;
};

// An active uniform of a linked program that is not a built-in.
struct Uniform {
  GLint location = -1;
  GLint size = 0;
  GLenum type = 0;
  std::string name;  // array uniforms under their bare name
};

class GLProgram : public Ref {
 public:
  // Predefined attribute indices (the same in every program).
  enum {
    VERTEX_ATTRIB_POSITION,
    VERTEX_ATTRIB_COLOR,
    VERTEX_ATTRIB_TEX_COORD,
    VERTEX_ATTRIB_TEX_COORD1,
    VERTEX_ATTRIB_TEX_COORD2,
    VERTEX_ATTRIB_TEX_COORD3,
    VERTEX_ATTRIB_NORMAL,
    VERTEX_ATTRIB_MAX,
  };

  // Indices of the built-in uniform locations.
  enum {
    UNIFORM_AMBIENT_COLOR,
    UNIFORM_P_MATRIX,
    UNIFORM_MV_MATRIX,
    UNIFORM_MVP_MATRIX,
    UNIFORM_NORMAL_MATRIX,
    UNIFORM_TIME,
    UNIFORM_SIN_TIME,
    UNIFORM_COS_TIME,
    UNIFORM_RANDOM01,
    UNIFORM_SAMPLER0,
    UNIFORM_SAMPLER1,
    UNIFORM_SAMPLER2,
    UNIFORM_SAMPLER3,
    UNIFORM_MAX,
  };

  // Keys of the built-in programs in the program cache.
  static const char* SHADER_NAME_POSITION_TEXTURE_COLOR;
  static const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
  static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
  static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
  static const char* SHADER_NAME_POSITION_COLOR;
  static const char* SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
  static const char* SHADER_NAME_POSITION_COLOR_NO_MVP;
  static const char* SHADER_NAME_POSITION_TEXTURE;
  static const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR;
  static const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
  static const char* SHADER_NAME_POSITION_U_COLOR;
  static const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
  static const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
  static const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
  static const char* SHADER_NAME_LABEL_NORMAL;
  static const char* SHADER_NAME_LABEL_OUTLINE;
  static const char* SHADER_3D_POSITION;
  static const char* SHADER_3D_POSITION_TEXTURE;
  static const char* SHADER_3D_SKINPOSITION_TEXTURE;
  static const char* SHADER_3D_POSITION_NORMAL;
  static const char* SHADER_3D_POSITION_NORMAL_TEXTURE;
  static const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;

  // Built-in uniform names, in the order of the UNIFORM_ indices.
  static const char* UNIFORM_NAME_AMBIENT_COLOR;
  static const char* UNIFORM_NAME_P_MATRIX;
  static const char* UNIFORM_NAME_MV_MATRIX;
  static const char* UNIFORM_NAME_MVP_MATRIX;
  static const char* UNIFORM_NAME_NORMAL_MATRIX;
  static const char* UNIFORM_NAME_TIME;
  static const char* UNIFORM_NAME_SIN_TIME;
  static const char* UNIFORM_NAME_COS_TIME;
  static const char* UNIFORM_NAME_RANDOM01;
  static const char* UNIFORM_NAME_SAMPLER0;
  static const char* UNIFORM_NAME_SAMPLER1;
  static const char* UNIFORM_NAME_SAMPLER2;
  static const char* UNIFORM_NAME_SAMPLER3;
  static const char* UNIFORM_NAME_ALPHA_TEST_VALUE;

  // Predefined attribute names, in the order of the VERTEX_ATTRIB_ indices.
  static const char* ATTRIBUTE_NAME_POSITION;
  static const char* ATTRIBUTE_NAME_COLOR;
  static const char* ATTRIBUTE_NAME_TEX_COORD;
  static const char* ATTRIBUTE_NAME_TEX_COORD1;
  static const char* ATTRIBUTE_NAME_TEX_COORD2;
  static const char* ATTRIBUTE_NAME_TEX_COORD3;
  static const char* ATTRIBUTE_NAME_NORMAL;

  // Compiles, links and reads the uniforms; null (autoreleased otherwise) when a shader does
  // not compile or the program does not link.
  static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
  static GLProgram* createWithFilenames(const std::string& vShaderFilename,
                                        const std::string& fShaderFilename);

  GLProgram();
  ~GLProgram() override;

  // Creates the program and compiles the non-null sources; false when one does not compile.
  bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
  bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);

  // Binds the predefined attributes, links, reads the attribute and uniform tables and drops
  // the shader objects. False (with the program's log) when GL reports the link failed.
  bool link();
  // Looks up the built-in uniform locations, sets the usage flags and points the samplers
  // CC_Texture0..3 at units 0..3.
  void updateUniforms();
  void use();

  Uniform* getUniform(const std::string& name);
  VertexAttrib* getVertexAttrib(const std::string& name);
  GLint getAttribLocation(const std::string& attributeName) const;
  GLint getUniformLocation(const std::string& attributeName) const;
  GLint getUniformLocationForName(const char* name) const;
  void bindAttribLocation(const std::string& attributeName, GLuint index) const;

  std::string getVertexShaderLog() const;
  std::string getFragmentShaderLog() const;
  // The program's link log.
  std::string getProgramLog() const;

  // Uniform setters: each sends only when the bytes differ from the last ones sent to the
  // location (the program must be current). Location -1 is ignored.
  void setUniformLocationWith1i(GLint location, GLint i1);
  void setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
  void setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
  void setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
  void setUniformLocationWith1f(GLint location, GLfloat f1);
  void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
  void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
  void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
  void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
  void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
  void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
  void setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                       unsigned int numberOfMatrices);
  void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                       unsigned int numberOfMatrices);
  void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                       unsigned int numberOfMatrices);

  // Sends the built-in uniforms the shaders use, with the current model-view matrix, or with
  // `modelView`; the projection and the clock come from the render context.
  void setUniformsForBuiltins();
  void setUniformsForBuiltins(const Mat4& modelView);

  // Forgets the GL objects, built-in locations and sent values (after the context was lost).
  void reset();

  // Whether `bytes` differ from what was last sent to `location`; records them when they do.
  bool updateUniformLocation(GLint location, const void* data, unsigned int bytes);

  GLuint getProgram() const { return _program; }
  GLint getBuiltInUniformLocation(int index) const { return _builtInUniforms[index]; }
  const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return _userUniforms; }
  const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }

  virtual std::string getDescription() const;

  // Usage flags set by updateUniforms.
  struct Flags {
    bool usesTime = false;
    bool usesNormal = false;
    bool usesMVP = false;
    bool usesMV = false;
    bool usesP = false;
    bool usesRandom = false;
  };
  const Flags& getFlags() const { return _flags; }

 protected:
  friend class GLProgramState;  // points its values at the program's records

  bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
  void bindPredefinedVertexAttribs();
  void parseVertexAttribs();
  void parseUniforms();
  void clearShaders();

  GLuint _program = 0;     // GL program name; 0 before init
  GLuint _vertShader = 0;  // GL shader names until linked; 0 when none
  GLuint _fragShader = 0;
  GLint _builtInUniforms[UNIFORM_MAX];  // locations of the built-ins, -1 where unused
  Flags _flags;
  std::unordered_map<std::string, Uniform> _userUniforms;              // by name; states point into it
  std::unordered_map<std::string, VertexAttrib> _vertexAttribs;        // by name; states point into it
  std::unordered_map<GLint, std::vector<uint8_t>> _uniformValueCache;  // location -> last bytes sent
};

}  // namespace gx
