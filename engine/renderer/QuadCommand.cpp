/*
 * Records a run of quads with its material and derives an id from program, texture and blend
 * function, so commands with the same three get the same id. The id does not follow the fields by
 * itself, which is why changeMaterial recomputes it after setting them.
 */
#include "renderer/QuadCommand.h"

#include <xxhash.h>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace gx {

uint32_t hashMaterial(GLuint program, GLuint texture, const BlendFunc& blend) {
  const uint32_t material[4] = {program, texture, blend.src, blend.dst};
  return XXH32(material, sizeof(material), 0);
}

QuadCommand::QuadCommand() {
  _type = Type::QUAD;
}

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount,
                       const Mat4& modelView, uint32_t flags) {
  RenderCommand::init(globalOrder, modelView, flags);
  // The quads are not copied, so the array must stay alive while the command is in use.
  _quads = quads;
  _quadsCount = quadCount;
  _worldQuadIndex = -1;
  _mv = modelView;
  _referencedMV = nullptr;
  setMaterial(textureID, glProgramState, blendType);
}

void QuadCommand::changeMaterial(GLuint textureID, GLProgramState* glProgramState,
                                 const BlendFunc& blendType) {
  _textureID = textureID;
  _blendType = blendType;
  _glProgramState = glProgramState;
  generateMaterialID();
}

uint32_t materialIDFor(const GLProgramState* glProgramState, GLuint texture, const BlendFunc& blend) {
  // The hash leaves uniform values out, so two commands with different values would share an id; 0
  // is returned instead. The null test comes first because the state is dereferenced next.
  if (!glProgramState || glProgramState->getUniformCount() > 0) return 0;  // per-command uniforms
  return hashMaterial(glProgramState->getGLProgram()->getProgram(), texture, blend);
}

void useBatchMaterial(GLuint texture, const BlendFunc& blend, GLProgramState* glProgramState,
                      const Mat4& modelView) {
  GL::bindTexture2D(texture);
  GL::blendFunc(blend.src, blend.dst);
  // Without a program state, texture and blending are still set and the current program stays.
  if (glProgramState) glProgramState->apply(modelView);
}

void QuadCommand::generateMaterialID() {
  _materialID = materialIDFor(_glProgramState, _textureID, _blendType);
}

void QuadCommand::useMaterial() const {
  useBatchMaterial(_textureID, _blendType, _glProgramState, getModelView());
}

}  // namespace gx
