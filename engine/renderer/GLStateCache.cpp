/*
 * Remembers the GL state last set through these functions and passes a call on only when it would
 * change something. Most setters compare with the single cached record, update it, then call GL
 * through a replaceable function table. The record is only right while changes go through here, so
 * invalidateStateCache has to follow any made elsewhere. Deleting a program or texture also
 * forgets it, since GL may hand the same number out again.
 */
#include "renderer/GLStateCache.h"

#include "base/Configuration.h"
#include "renderer/RenderContext.h"

namespace gx {
namespace GL {

namespace {

// The cached GL state; -1 (as GLuint) means "unknown", so the first call always reaches GL.
constexpr GLuint kUnknown = static_cast<GLuint>(-1);

struct CachedState {
  GLuint program = kUnknown;
  GLenum blendSource = kUnknown;
  GLenum blendDestination = kUnknown;
  GLenum activeTextureUnit = kUnknown;  // GL_TEXTURE0 + unit once known
  GLuint boundTextures[MAX_ACTIVE_TEXTURE];
  uint32_t attributeFlags = 0;
  GLuint vao = 0;
  bool scissorKnown = false;
  ScissorState scissor;

  // An array left to default to 0 would read as "no texture bound", and a first bind of texture 0
  // would be skipped.
  CachedState() {
    for (GLuint& texture : boundTextures) texture = kUnknown;
  }
};

CachedState& state() {
  static CachedState cached;
  return cached;
}

// Filled by position, so the order must match the members of Functions. Entries of the same type,
// such as glEnable and glDisable, could be swapped without a compile error.
const Functions kRealGL = {
    glUseProgram,
    glDeleteProgram,
    glEnable,
    glDisable,
    glBlendFunc,
    glActiveTexture,
    glBindTexture,
    glDeleteTextures,
    glBindVertexArrayOES,
    glEnableVertexAttribArray,
    glDisableVertexAttribArray,
    glScissor,
    glIsEnabled,
    glGetIntegerv,
};

}  // namespace

Functions& functions() {
  // A copy, so replacing entries leaves the real table intact for restoring.
  static Functions table = kRealGL;
  return table;
}

const Functions& defaultFunctions() {
  return kRealGL;
}

void invalidateStateCache() {
  RenderContext::get().resetMatrixStack();
  // The active unit is forgotten too: after a context was recreated GL has unit 0 active,
  // and a stale unit would send the next bind to the wrong unit.
  state() = CachedState();
}

void deleteProgram(GLuint program) {
  // A later program may get the same number; without this, useProgram would take it for current
  // and skip the call.
  if (program == state().program) state().program = kUnknown;
  functions().deleteProgram(program);
}

void useProgram(GLuint program) {
  if (program != state().program) {
    state().program = program;
    functions().useProgram(program);
  }
}

void setProjectionMatrixDirty() {}

void SetBlending(GLenum sfactor, GLenum dfactor) {
  if (sfactor == GL_ONE && dfactor == GL_ZERO) {
    functions().disable(GL_BLEND);
  } else {
    // Blending may have been switched off by an earlier (GL_ONE, GL_ZERO), so it is enabled before
    // the function is set.
    functions().enable(GL_BLEND);
    functions().blendFunc(sfactor, dfactor);
  }
}

void blendFunc(GLenum sfactor, GLenum dfactor) {
  CachedState& cached = state();
  // Both start as unknown, so the first pair gets through whatever it is.
  if (sfactor != cached.blendSource || dfactor != cached.blendDestination) {
    cached.blendSource = sfactor;
    cached.blendDestination = dfactor;
    SetBlending(sfactor, dfactor);
  }
}

void bindTexture2D(GLuint textureId) {
  bindTexture2DN(0, textureId);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId) {
  if (textureUnit >= MAX_ACTIVE_TEXTURE) return;  // outside the cached units: a caller's fault
  CachedState& cached = state();
  if (cached.boundTextures[textureUnit] == textureId) return;
  cached.boundTextures[textureUnit] = textureId;
  GLenum unit = GL_TEXTURE0 + textureUnit;
  // glBindTexture acts on the active unit, so the unit must be switched first. Binding on unit 3
  // twice in a row with different textures activates GL_TEXTURE3 once.
  if (cached.activeTextureUnit != unit) {
    cached.activeTextureUnit = unit;
    functions().activeTexture(unit);
  }
  functions().bindTexture(GL_TEXTURE_2D, textureId);
}

void deleteTexture(GLuint textureId) {
  // One texture may be bound on several units, so all of them are checked.
  for (GLuint& bound : state().boundTextures) {
    if (bound == textureId) bound = kUnknown;
  }
  functions().deleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId) {
  Configuration* configuration = Configuration::getInstance();
  if (!configuration || !configuration->supportsShareableVAO()) return;
  if (state().vao != vaoId) {
    state().vao = vaoId;
    functions().bindVertexArray(vaoId);
  }
}

void enableVertexAttribs(uint32_t flags) {
  // Enabled arrays belong to the bound vertex array object, and the cached flags describe object
  // 0, so that one must be bound before comparing.
  bindVAO(0);
  CachedState& cached = state();
  for (GLuint i = 0; i < MAX_VERTEX_ATTRIBUTES; ++i) {
    uint32_t bit = 1u << i;
    bool wanted = (flags & bit) != 0;
    // Only bits that differ reach GL: going from flags 7 to 5 disables array 1 and leaves 0 and 2
    // alone.
    if (wanted != ((cached.attributeFlags & bit) != 0)) {
      if (wanted) {
        functions().enableVertexAttribArray(i);
      } else {
        functions().disableVertexAttribArray(i);
      }
    }
  }
  cached.attributeFlags = flags;
}

ScissorState scissorState() {
  CachedState& cached = state();
  // Reading back once gives a caller that saves and restores the scissor the real starting values.
  if (!cached.scissorKnown) {
    cached.scissor.enabled = functions().isEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    functions().getIntegerv(GL_SCISSOR_BOX, cached.scissor.box.data());
    cached.scissorKnown = true;
  }
  return cached.scissor;
}

void setScissorState(const ScissorState& wanted) {
  // This call also fills the cache if it was unknown, which the partial updates below depend on.
  const ScissorState current = scissorState();
  ScissorState& cached = state().scissor;
  // A box given with the test off is neither sent nor cached, so the cached box still matches GL
  // when the test is turned on again.
  if (wanted.enabled && wanted.box != current.box) {
    functions().scissor(wanted.box[0], wanted.box[1], wanted.box[2], wanted.box[3]);
    cached.box = wanted.box;
  }
  if (wanted.enabled != current.enabled) {
    (wanted.enabled ? functions().enable : functions().disable)(GL_SCISSOR_TEST);
    cached.enabled = wanted.enabled;
  }
}

}  // namespace GL
}  // namespace gx
