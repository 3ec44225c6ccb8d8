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
  _quads = quads;
  _quadsCount = quadCount;
  _mv = modelView;
  if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState) {
    _textureID = textureID;
    _blendType = blendType;
    _glProgramState = glProgramState;
    generateMaterialID();
  }
}

void QuadCommand::generateMaterialID() {
  if (!_glProgramState || _glProgramState->getUniformCount() > 0) {
    _materialID = 0;  // per-command uniform values: never batched
    return;
  }
  _materialID = hashMaterial(_glProgramState->getGLProgram()->getProgram(), _textureID, _blendType);
}

void QuadCommand::useMaterial() const {
  GL::bindTexture2D(_textureID);
  GL::blendFunc(_blendType.src, _blendType.dst);
  if (_glProgramState) _glProgramState->apply(_mv);
}

}  // namespace gx
