/*
 * Fills a reusable draw command with a caller's triangles. init stores the texture, blend
 * function, program state and matrix that useMaterial later applies, so it has to run first.
 */
#include "renderer/TrianglesCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"

namespace gx {

TrianglesCommand::TrianglesCommand() {
  _type = Type::TRIANGLES;
}

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, const Triangles& triangles, const Mat4& modelView,
                            uint32_t flags) {
  RenderCommand::init(globalOrder, modelView, flags);
  _triangles = triangles;
  _mv = modelView;
  // The command keeps its material number between calls, so repeating init with new geometry or a
  // new matrix costs no rehash. The program state is compared by address only.
  if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState) {
    _textureID = textureID;
    _blendType = blendType;
    _glProgramState = glProgramState;
    generateMaterialID();
  }
}

void TrianglesCommand::generateMaterialID() {
  _materialID = materialIDFor(_glProgramState, _textureID, _blendType);
}

void TrianglesCommand::useMaterial() const {
  useBatchMaterial(_textureID, _blendType, _glProgramState, _mv);
}

}  // namespace gx
