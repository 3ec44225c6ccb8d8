/*
 * Keeps what one atlas draw needs in init and issues the GL calls in execute, so the shader and
 * the atlas must still be alive when the command runs.
 */
#include "renderer/BatchCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/TextureAtlas.h"

namespace gx {

void BatchCommand::init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
                        const Mat4& modelViewTransform, uint32_t flags) {
  RenderCommand::init(globalOrder, modelViewTransform, flags);
  _textureID = textureAtlas ? textureAtlas->getTextureName() : 0;
  _shader = shader;
  _blendType = blendType;
  _textureAtlas = textureAtlas;
  _mv = modelViewTransform;
}

void BatchCommand::execute() {
  if (!_shader || !_textureAtlas) return;
  // The program must be current before its uniforms are sent.
  _shader->use();
  _shader->setUniformsForBuiltins(_mv);
  GL::bindTexture2D(_textureID);
  GL::blendFunc(_blendType.src, _blendType.dst);
  _textureAtlas->drawQuads();
}

}  // namespace gx
