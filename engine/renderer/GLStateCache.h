// The GL state cache: the program, blend function, texture per unit, vertex array object,
// enabled attribute arrays and scissor test that the engine changes most often, remembered so
// that a call that would change nothing never reaches GL, and state is never read back from it. Every engine component changes these through
// the functions below, never directly; code that calls GL itself for them keeps the cache
// right or calls invalidateStateCache.
//
// The cache reaches GL through a small table of entry points (the real GL by default) so that
// a test can count what actually gets through.
#pragma once

#include <array>
#include <cstdint>

#include "host/GLES.h"

namespace gx {
namespace GL {

// Bits of the attribute mask: 1 << attribute index.
enum {
  VERTEX_ATTRIB_FLAG_NONE = 0,
  VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
  VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
  VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
  VERTEX_ATTRIB_FLAG_NORMAL = 1 << 6,
  VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
      VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// The texture units whose bindings are cached.
constexpr int MAX_ACTIVE_TEXTURE = 16;
// The attribute arrays whose enabled state is cached.
constexpr int MAX_VERTEX_ATTRIBUTES = 16;

// The GL entry points the cache calls. Tests replace entries to count or record calls.
struct Functions {
  void(GL_APIENTRY* useProgram)(GLuint program);
  void(GL_APIENTRY* deleteProgram)(GLuint program);
  void(GL_APIENTRY* enable)(GLenum capability);
  void(GL_APIENTRY* disable)(GLenum capability);
  void(GL_APIENTRY* blendFunc)(GLenum source, GLenum destination);
  void(GL_APIENTRY* activeTexture)(GLenum unit);
  void(GL_APIENTRY* bindTexture)(GLenum target, GLuint texture);
  void(GL_APIENTRY* deleteTextures)(GLsizei count, const GLuint* textures);
  void(GL_APIENTRY* bindVertexArray)(GLuint vao);
  void(GL_APIENTRY* enableVertexAttribArray)(GLuint index);
  void(GL_APIENTRY* disableVertexAttribArray)(GLuint index);
  void(GL_APIENTRY* scissor)(GLint x, GLint y, GLsizei width, GLsizei height);
  GLboolean(GL_APIENTRY* isEnabled)(GLenum capability);
  void(GL_APIENTRY* getIntegerv)(GLenum name, GLint* values);
};

// The table in use; starts as the real GL.
Functions& functions();
// The real GL entry points, for restoring the table.
const Functions& defaultFunctions();

// Forgets the cached state (the director's matrix stacks are reset as well). Call after GL
// state was changed behind the cache's back or the context was recreated.
void invalidateStateCache();

void deleteProgram(GLuint program);
void useProgram(GLuint program);
// Kept for callers; the projection is sent with every program's built-in uniforms.
void setProjectionMatrixDirty();

// Caches the pair and sets it with SetBlending when it differs.
void blendFunc(GLenum sfactor, GLenum dfactor);
// (GL_ONE, GL_ZERO) disables blending; anything else enables it with that function.
void SetBlending(GLenum sfactor, GLenum dfactor);

void bindTexture2D(GLuint textureId);
// Binds on `textureUnit`, activating the unit only when needed; the active unit stays there.
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
void deleteTexture(GLuint textureId);

// Binds `vaoId` when shareable VAOs are supported and it differs from the bound one.
void bindVAO(GLuint vaoId);
// Unbinds any VAO, then enables exactly the attribute arrays of `flags` (0 to 15).
void enableVertexAttribs(uint32_t flags);

// The scissor test: whether it is on, and its box in framebuffer pixels (x, y, width, height).
// Clipping nodes save it before their children and give it back after them.
struct ScissorState {
  bool enabled = false;
  std::array<GLint, 4> box{};
};
// What was last set through the cache; GL is asked only the first time after invalidation.
ScissorState scissorState();
// Sets the test, and the box when the test is on, calling GL only for what differs. Turning
// the test off leaves the box as it is.
void setScissorState(const ScissorState& wanted);

}  // namespace GL
}  // namespace gx
