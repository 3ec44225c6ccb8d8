/*
 * Stores what one draw of a Primitive needs and, when executed, sets texture, blending and program
 * state before the geometry is drawn.
 */
#include "renderer/PrimitiveCommand.h"

#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"

namespace gx {

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, Primitive* primitive, const Mat4& modelViewTransform,
                            uint32_t flags) {
  RenderCommand::init(globalOrder, modelViewTransform, flags);
  // Only pointers are kept, so the primitive and the program state have to stay alive until
  // execute has run.
  _primitive = primitive;
  _mv = modelViewTransform;
  _textureID = textureID;
  _glProgramState = glProgramState;
  _blendType = blendType;
}

void PrimitiveCommand::execute() const {
  if (!_glProgramState || !_primitive) return;
  GL::bindTexture2D(_textureID);
  GL::blendFunc(_blendType.src, _blendType.dst);
  _glProgramState->apply(_mv);
  _primitive->draw();
  if (Renderer* renderer = RenderContext::get().getRenderer()) {
    renderer->addDrawnBatches(1);
    // This counts indices for an indexed primitive and vertices otherwise.
    renderer->addDrawnVertices(_primitive->getCount());
  }
}

}  // namespace gx
