// A render command that draws a whole texture atlas (a batch node's quads) with one call,
// with its own program and blend function.
#pragma once

#include "base/Types.h"
#include "host/GLES.h"
#include "math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace gx {

class GLProgram;
class TextureAtlas;

class BatchCommand : public RenderCommand {
 public:
  BatchCommand() { _type = Type::BATCH; }

  // The atlas must have a texture; its GL name is taken now.
  void init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
            const Mat4& modelViewTransform, uint32_t flags);
  // Program, built-ins, texture, blend, then the atlas's quads.
  void execute();

 protected:
  GLuint _textureID = 0;
  GLProgram* _shader = nullptr;  // not retained
  BlendFunc _blendType = BlendFunc::DISABLE;
  TextureAtlas* _textureAtlas = nullptr;  // not retained
  Mat4 _mv;
};

}  // namespace gx
