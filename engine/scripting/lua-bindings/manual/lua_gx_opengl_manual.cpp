#include "scripting/lua-bindings/manual/lua_gx_opengl_manual.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "host/GLES.h"
#include "host/GLSurface.h"
#include "renderer/GLStateCache.h"
#include "scripting/lua-bindings/manual/GLTransferSizes.h"
#include "scripting/lua-bindings/manual/LuaGLArguments.h"

namespace gx {

namespace {

using namespace lua_gl;

// Pushes a GL result: GL booleans as Lua booleans, everything else as a number.
template <class Result>
void pushResult(lua_State* L, Result value) {
  if constexpr (std::is_same_v<Result, GLboolean>) {
    lua_pushboolean(L, value != GL_FALSE);
  } else {
    lua_pushnumber(L, static_cast<lua_Number>(value));
  }
}

template <auto Function, class... Kinds, size_t... Index>
int invoke(lua_State* L, std::index_sequence<Index...>) {
  using Result = decltype(Function(Kinds::read(L, static_cast<int>(Index) + 1)...));
  if constexpr (std::is_void_v<Result>) {
    Function(Kinds::read(L, static_cast<int>(Index) + 1)...);
    return 0;
  } else {
    pushResult(L, Function(Kinds::read(L, static_cast<int>(Index) + 1)...));
    return 1;
  }
}

// The plain wrapper: check the arguments as the kinds say, convert them, call GL once and
// push its result.
template <auto Function, class... Kinds>
int call(lua_State* L) {
  checkArguments<Kinds...>(L);
  return invoke<Function, Kinds...>(L, std::index_sequence_for<Kinds...>{});
}

// Bytes of a pixel transfer, refusing formats whose size is not known here.
int64_t pixelBytes(lua_State* L, GLenum format, GLenum type, int64_t width, int64_t height,
                   const gltransfer::PixelStore& store) {
  const int64_t bytes =
      gltransfer::imageBytes(format, type, static_cast<GLsizei>(width), static_cast<GLsizei>(height), store);
  if (bytes < 0) raiseError(L, "format 0x%x with type 0x%x is not a pixel layout known here", format, type);
  return bytes;
}

// Framebuffer 0 is the view's frame to scripts, as it always was on this engine: the view's
// surface draws into a framebuffer object of its own, which is bound in its place.
void bindFramebuffer(GLenum target, GLuint framebuffer) {
  if (framebuffer == 0) {
    if (const host::GLSurface* surface = host::GLSurface::current()) framebuffer = surface->framebuffer();
  }
  glBindFramebuffer(target, framebuffer);
}

// ---------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------

// One new name. Framebuffers and renderbuffers take a number, which only pre-fills the
// variable GL overwrites.
template <auto Generate, class... Prefill>
int createName(lua_State* L) {
  checkArguments<Prefill...>(L);
  GLuint name = 0;
  if constexpr (sizeof...(Prefill) > 0) name = U::read(L, 1);
  Generate(1, &name);
  lua_pushnumber(L, name);
  return 1;
}

template <auto Delete>
int deleteName(lua_State* L) {
  checkArguments<U>(L);
  const GLuint name = U::read(L, 1);
  Delete(1, &name);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------

int getSupportedExtensions(lua_State* L) {
  checkArguments<>(L);
  const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const std::vector<std::string_view> pieces = splitExtensionList(text != nullptr ? text : "");
  lua_createtable(L, static_cast<int>(pieces.size()), 0);
  for (size_t i = 0; i < pieces.size(); ++i) {
    lua_pushlstring(L, pieces[i].data(), pieces[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// Queries that GL answers with one value. GL may write more than one for parameters of
// extensions, so the buffer is larger than any answer.
template <auto Query, class Value>
int getOneValue(lua_State* L) {
  checkArguments<U, U>(L);
  Value values[16] = {};
  Query(U::read(L, 1), U::read(L, 2), values);
  lua_pushnumber(L, static_cast<lua_Number>(values[0]));
  return 1;
}

// glGetActiveAttrib and glGetActiveUniform: size, type (both -1 when GL writes nothing) and
// name, into a name buffer of the program's longest name.
template <GLenum MaxLength, auto Query>
int getActive(lua_State* L) {
  checkArguments<U, U>(L);
  const GLuint program = U::read(L, 1);
  GLint maxLength = 0;
  glGetProgramiv(program, MaxLength, &maxLength);
  maxLength = std::max(maxLength, 0);
  std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1, 0);
  GLsizei length = 0;
  GLint size = -1;
  GLenum type = static_cast<GLenum>(-1);
  Query(program, U::read(L, 2), maxLength, &length, &size, &type, name.data());
  lua_pushnumber(L, size);
  lua_pushnumber(L, static_cast<GLint>(type));
  lua_pushlstring(L, name.data(), static_cast<size_t>(std::clamp<GLsizei>(length, 0, maxLength)));
  return 3;
}

int getAttachedShaders(lua_State* L) {
  checkArguments<U>(L);
  const GLuint program = U::read(L, 1);
  GLint count = 0;
  glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
  count = std::max(count, 0);
  std::vector<GLuint> shaders(static_cast<size_t>(count), 0);
  GLsizei written = 0;
  glGetAttachedShaders(program, count, &written, shaders.data());
  pushArray(L, shaders.data(), shaders.size());
  return 1;
}

// Info logs and shader sources: the length GL reports sizes the buffer and the call.
template <auto GetParameter, GLenum LengthName, auto GetText>
int getText(lua_State* L) {
  checkArguments<U>(L);
  const GLuint object = U::read(L, 1);
  GLint length = 0;
  GetParameter(object, LengthName, &length);
  length = std::max(length, 0);
  std::vector<GLchar> text(static_cast<size_t>(length) + 1, 0);
  GLsizei written = 0;
  GetText(object, length, &written, text.data());
  lua_pushlstring(L, text.data(), static_cast<size_t>(std::clamp<GLsizei>(written, 0, length)));
  return 1;
}

// Values GL reads back for a uniform's type; 0 for types that cannot be read back.
struct UniformReadBack {
  GLenum type;
  int values;
  bool integer;
};
constexpr UniformReadBack kUniformReadBacks[] = {
    {GL_FLOAT, 1, false},       {GL_FLOAT_VEC2, 2, false}, {GL_FLOAT_VEC3, 3, false},
    {GL_FLOAT_VEC4, 4, false},  {GL_FLOAT_MAT2, 4, false}, {GL_FLOAT_MAT3, 9, false},
    {GL_FLOAT_MAT4, 16, false}, {GL_INT, 1, true},         {GL_INT_VEC2, 1, true},
    {GL_INT_VEC3, 1, true},     {GL_INT_VEC4, 1, true},
};

// The type comes from the active uniform whose index is the location, which need not be the
// uniform at that location: GL writes what the uniform at the location holds, so the
// read-back buffers are as large as the largest uniform.
int getUniformValues(lua_State* L) {
  checkArguments<U, U>(L);
  const GLuint program = U::read(L, 1);
  const GLuint location = U::read(L, 2);
  GLint maxLength = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
  GLenum type = 0;
  {
    std::vector<GLchar> name(static_cast<size_t>(std::max(maxLength, 0)) + 1, 0);
    GLint size = 0;
    glGetActiveUniform(program, location, std::max(maxLength, 0), nullptr, &size, &type, name.data());
  }
  const auto* readBack = std::find_if(std::begin(kUniformReadBacks), std::end(kUniformReadBacks),
                                      [type](const UniformReadBack& entry) { return entry.type == type; });
  if (readBack == std::end(kUniformReadBacks)) raiseArgumentError(L, 2, "location of a float or int uniform");
  const GLint locationValue = static_cast<GLint>(location);
  if (readBack->integer) {
    GLint values[16] = {};
    glGetUniformiv(program, locationValue, values);
    pushArray(L, values, static_cast<size_t>(readBack->values));
  } else {
    GLfloat values[16] = {};
    glGetUniformfv(program, locationValue, values);
    pushArray(L, values, static_cast<size_t>(readBack->values));
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Buffers and textures
// ---------------------------------------------------------------------------------------------

int bufferData(lua_State* L) {
  checkArguments<U, I, T, U>(L);
  const int64_t count = readCount(L, 2, "n");
  const std::vector<GLfloat> values = readFloats(L, 3, static_cast<size_t>(count));
  glBufferData(U::read(L, 1), static_cast<GLsizeiptr>(count * 4), values.data(), U::read(L, 4));
  return 0;
}

// The offset counts floats, not bytes.
int bufferSubData(lua_State* L) {
  checkArguments<U, I, I, T>(L);
  const int64_t offset = readCount(L, 2, "offset");
  const int64_t count = readCount(L, 3, "n");
  const std::vector<GLfloat> values = readFloats(L, 4, static_cast<size_t>(count));
  glBufferSubData(U::read(L, 1), static_cast<GLintptr>(offset * 4), static_cast<GLsizeiptr>(count * 4),
                  values.data());
  return 0;
}

// The data are floats; GL reads imageSize bytes of them.
std::vector<GLfloat> compressedData(lua_State* L, int sizeIndex, int countIndex, int tableIndex) {
  const int64_t imageSize = readCount(L, sizeIndex, "imageSize");
  const int64_t count = readCount(L, countIndex, "n");
  requireCapacity(L, "the data of n floats", count * 4, imageSize, "bytes", "reads");
  return readFloats(L, tableIndex, static_cast<size_t>((imageSize + 3) / 4));
}

int compressedTexImage2D(lua_State* L) {
  checkArguments<U, I, U, I, I, I, I, I, T>(L);
  const std::vector<GLfloat> data = compressedData(L, 7, 8, 9);
  glCompressedTexImage2D(U::read(L, 1), I::read(L, 2), U::read(L, 3), I::read(L, 4), I::read(L, 5),
                         I::read(L, 6), I::read(L, 7), data.data());
  return 0;
}

int compressedTexSubImage2D(lua_State* L) {
  checkArguments<U, I, I, I, I, I, U, I, I, T>(L);
  const std::vector<GLfloat> data = compressedData(L, 8, 9, 10);
  glCompressedTexSubImage2D(U::read(L, 1), I::read(L, 2), I::read(L, 3), I::read(L, 4), I::read(L, 5),
                            I::read(L, 6), U::read(L, 7), I::read(L, 8), data.data());
  return 0;
}

// Pixels of an upload: bytes from the table, as many as GL reads.
std::vector<uint8_t> readPixelBytes(lua_State* L, int table, size_t count) {
  return readArray<uint8_t>(L, table, count, [](double v) { return lowBits<uint8_t>(v); });
}

// A count of 0 gives GL no data at all: the texture gets storage without contents.
int texImage2D(lua_State* L) {
  checkArguments<U, I, I, I, I, I, U, U, U, T>(L);
  const int64_t width = readCount(L, 4, "width");
  const int64_t height = readCount(L, 5, "height");
  const int64_t count = readCount(L, 9, "n", UINT32_MAX);
  const GLenum format = U::read(L, 7);
  const GLenum type = U::read(L, 8);
  std::vector<uint8_t> pixels;
  if (count > 0) {
    const int64_t needed = pixelBytes(L, format, type, width, height, gltransfer::currentUnpackStore());
    requireCapacity(L, "n", count, needed, "bytes", "reads");
    pixels = readPixelBytes(L, 10, static_cast<size_t>(needed));
  }
  glTexImage2D(U::read(L, 1), I::read(L, 2), I::read(L, 3), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), I::read(L, 6), format, type,
               count > 0 ? pixels.data() : nullptr);
  return 0;
}

// Uploads n bytes, from the optional pixel table or zeros, and returns them.
int texSubImage2D(lua_State* L) {
  checkArguments<U, I, I, I, I, I, U, U, U, OptionalT>(L);
  const int64_t width = readCount(L, 5, "width");
  const int64_t height = readCount(L, 6, "height");
  const int64_t count = readCount(L, 9, "n", UINT32_MAX);
  const GLenum format = U::read(L, 7);
  const GLenum type = U::read(L, 8);
  const int64_t needed = pixelBytes(L, format, type, width, height, gltransfer::currentUnpackStore());
  requireCapacity(L, "n", count, needed, "bytes", "reads");
  const std::vector<uint8_t> pixels = lua_istable(L, 10)
                                          ? readPixelBytes(L, 10, static_cast<size_t>(count))
                                          : allocateArray<uint8_t>(L, static_cast<size_t>(count));
  glTexSubImage2D(U::read(L, 1), I::read(L, 2), I::read(L, 3), I::read(L, 4), static_cast<GLsizei>(width),
                  static_cast<GLsizei>(height), format, type, pixels.data());
  pushArray(L, pixels.data(), pixels.size());
  return 1;
}

int readPixels(lua_State* L) {
  checkArguments<I, I, I, I, U, U, I>(L);
  const int64_t width = readCount(L, 3, "width");
  const int64_t height = readCount(L, 4, "height");
  const int64_t count = readCount(L, 7, "n");
  const GLenum format = U::read(L, 5);
  const GLenum type = U::read(L, 6);
  const int64_t needed = pixelBytes(L, format, type, width, height, gltransfer::currentPackStore());
  requireCapacity(L, "n", count, needed, "bytes", "writes");
  std::vector<uint8_t> pixels = allocateArray<uint8_t>(L, static_cast<size_t>(count));
  if (needed > 0) {
    glReadPixels(I::read(L, 1), I::read(L, 2), static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                 format, type, pixels.data());
  }
  pushArray(L, pixels.data(), pixels.size());
  return 1;
}

int shaderSource(lua_State* L) {
  checkArguments<I, S>(L);
  const GLchar* source = S::read(L, 2);
  glShaderSource(static_cast<GLuint>(I::read(L, 1)), 1, &source, nullptr);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Uniforms and attributes
// ---------------------------------------------------------------------------------------------

template <class Value>
std::vector<Value> readValues(lua_State* L, int table, size_t count) {
  if constexpr (std::is_same_v<Value, GLint>) {
    return readInts(L, table, count);
  } else {
    return readFloats(L, table, count);
  }
}

// uniform{1..4}{f,i}v: GL reads count x components values.
template <auto Uniform, class Value, int Components>
int uniformVector(lua_State* L) {
  checkArguments<I, I, I, T>(L);
  const int64_t count = readCount(L, 2, "count");
  const int64_t available = readCount(L, 3, "n");
  requireCapacity(L, "n", available, count * Components, "values", "reads");
  const std::vector<Value> values = readValues<Value>(L, 4, static_cast<size_t>(count * Components));
  Uniform(I::read(L, 1), static_cast<GLsizei>(count), values.data());
  return 0;
}

// uniformMatrix{2,3,4}fv: one matrix.
template <auto Uniform, int Size, class Transpose>
int uniformMatrix(lua_State* L) {
  checkArguments<I, Transpose, I, T>(L);
  const int64_t available = readCount(L, 3, "n");
  requireCapacity(L, "n", available, Size * Size, "values", "reads");
  const std::vector<GLfloat> values = readFloats(L, 4, Size * Size);
  Uniform(I::read(L, 1), 1, Transpose::read(L, 2), values.data());
  return 0;
}

template <auto Attrib, int Components>
int vertexAttribVector(lua_State* L) {
  checkArguments<I, I, T>(L);
  const int64_t available = readCount(L, 2, "n");
  requireCapacity(L, "n", available, Components, "values", "reads");
  const std::vector<GLfloat> values = readFloats(L, 3, Components);
  Attrib(static_cast<GLuint>(I::read(L, 1)), values.data());
  return 0;
}

// Without a bound array buffer GL would take the offset for a client address.
int vertexAttribPointer(lua_State* L) {
  checkArguments<U, I, U, B, I, I>(L);
  const int64_t offset = readCount(L, 6, "offset");
  GLint arrayBuffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  if (arrayBuffer == 0)
    raiseError(L, "no array buffer is bound for the offset %lld", static_cast<long long>(offset));
  glVertexAttribPointer(U::read(L, 1), I::read(L, 2), U::read(L, 3), B::read(L, 4), I::read(L, 5),
                        reinterpret_cast<const GLvoid*>(static_cast<intptr_t>(offset)));
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Indexed drawing
// ---------------------------------------------------------------------------------------------

// Indices from the script: GL reads `count` of them from the array, which must therefore be
// a client array even while an element array buffer is bound.
template <class Index>
void drawClientIndices(lua_State* L, GLenum mode, int64_t count, GLenum type) {
  const std::vector<Index> indices =
      readArray<Index>(L, 5, static_cast<size_t>(count), [](double v) { return lowBits<Index>(v); });
  GLint elementBuffer = 0;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
  if (elementBuffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDrawElements(mode, static_cast<GLsizei>(count), type, indices.data());
  if (elementBuffer != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
}

// Indices from the bound element array buffer, from its start.
void drawBufferIndices(lua_State* L, GLenum mode, int64_t count, GLenum type, int indexBytes) {
  GLint elementBuffer = 0;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
  if (elementBuffer == 0) raiseError(L, "n is 0 and no element array buffer is bound");
  GLint bufferBytes = 0;
  glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bufferBytes);
  requireCapacity(L, "the element array buffer", bufferBytes, count * indexBytes, "bytes", "reads");
  glDrawElements(mode, static_cast<GLsizei>(count), type, nullptr);
}

int drawElements(lua_State* L) {
  checkArguments<U, I, U, U, OptionalT>(L);
  const GLenum mode = U::read(L, 1);
  const int64_t count = readCount(L, 2, "count");
  const GLenum type = U::read(L, 3);
  const int64_t available = readCount(L, 4, "n", UINT32_MAX);
  const int indexBytes = gltransfer::indexBytes(type);
  if (indexBytes == 0) return 0;  // not an index type: nothing to draw
  if (available == 0) {
    drawBufferIndices(L, mode, count, type, indexBytes);
    return 0;
  }
  requireCapacity(L, "n", available, count, "indices", "reads");
  if (!lua_istable(L, 5)) raiseArgumentError(L, 5, "table");
  if (indexBytes == 1) drawClientIndices<GLubyte>(L, mode, count, type);
  if (indexBytes == 2) drawClientIndices<GLushort>(L, mode, count, type);
  if (indexBytes == 4) drawClientIndices<GLuint>(L, mode, count, type);
  return 0;
}

}  // namespace

std::vector<std::string_view> splitExtensionList(std::string_view extensions) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  size_t scan = 0;
  while (scan < extensions.size()) {
    const char c = extensions[scan];
    if (c != ' ' && c != ',') {
      ++scan;
      continue;
    }
    pieces.push_back(extensions.substr(start, scan - start));
    start = scan + 1;
    if (start >= extensions.size()) return pieces;  // a trailing separator starts nothing
    scan += 2;                                      // the next character belongs to the piece
  }
  pieces.push_back(extensions.substr(start));
  return pieces;
}

}  // namespace gx

#include "lua-libraries/lua_gx_opengl_manual.inc"
