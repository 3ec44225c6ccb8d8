// A render command that draws a Primitive (geometry kept in GL buffers between frames) with
// a program state, texture and blend function.
#pragma once

#include <cstdint>

#include "base/Types.h"
#include "host/GLES.h"
#include "math/Mat4.h"
#include "renderer/RenderCommand.h"

namespace gx {

class GLProgramState;
class Primitive;

class PrimitiveCommand : public RenderCommand {
 public:
  PrimitiveCommand() { _type = Type::PRIMITIVE; }

  void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
            Primitive* primitive, const Mat4& modelViewTransform, uint32_t flags);
  // Texture, blend, program state, the draw, and one batch in the renderer's statistics.
  void execute() const;

  uint32_t getMaterialID() const { return _materialID; }
  GLuint getTextureID() const { return _textureID; }
  GLProgramState* getGLProgramState() const { return _glProgramState; }
  BlendFunc getBlendType() const { return _blendType; }
  const Mat4& getModelView() const { return _mv; }

 protected:
  uint32_t _materialID = 0;  // reserved; primitives are never batched
  GLuint _textureID = 0;
  GLProgramState* _glProgramState = nullptr;  // not retained
  BlendFunc _blendType = BlendFunc::DISABLE;
  Primitive* _primitive = nullptr;  // not retained
  Mat4 _mv;
};

}  // namespace gx
