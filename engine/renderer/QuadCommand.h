// Textured quads that the renderer copies into its shared vertex array (transformed to world
// space) when the command is queued, and draws together with the following quads of the same
// material. The material id
// is the hash of program, texture and blend function; 0 means "never batched", which a program
// state with user uniforms gets, since its values could differ per command.
#pragma once

#include <cstdint>
#include <sys/types.h>

#include "base/Types.h"
#include "host/GLES.h"
#include "math/Mat4.h"
#include "renderer/RenderCommand.h"
#include "renderer/VertexTypes.h"

namespace gx {

class GLProgramState;

class QuadCommand : public RenderCommand {
 public:
  QuadCommand();

  // The material is rehashed only when texture, blend or program state changed.
  void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
            V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelView, uint32_t flags);
  // One quad that the node already wrote in world space into the renderer's world quads
  // (Renderer::addWorldQuad) at `worldQuadIndex`. `modelView` is referenced, not copied: it
  // must live until the frame is drawn (a node passes its own model-view matrix).
  // Inline: a visit calls it for every sprite it draws.
  void initWorldQuad(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                     const BlendFunc& blendType, ssize_t worldQuadIndex, const Mat4& modelView,
                     uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    _quads = nullptr;
    _quadsCount = 1;
    _worldQuadIndex = worldQuadIndex;
    _referencedMV = &modelView;
    setMaterial(textureID, glProgramState, blendType);
  }

  // Binds the texture, sets the blend function and applies the program state.
  void useMaterial() const;

  uint32_t getMaterialID() const { return _materialID; }
  GLuint getTextureID() const { return _textureID; }
  // The node's quads in node space (Renderer::addCommand copies them); null for a world quad.
  V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
  ssize_t getQuadCount() const { return _quadsCount; }
  // Where the command's quad sits among the renderer's world quads; -1 when its quads are in
  // node space and the renderer moves them by the model-view matrix.
  ssize_t getWorldQuadIndex() const { return _worldQuadIndex; }
  GLProgramState* getGLProgramState() const { return _glProgramState; }
  BlendFunc getBlendType() const { return _blendType; }
  const Mat4& getModelView() const { return _referencedMV != nullptr ? *_referencedMV : _mv; }

 protected:
  void generateMaterialID();
  // The material is rehashed only when texture, blend or program state changed.
  void setMaterial(GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType) {
    if (_textureID != textureID || _blendType != blendType || _glProgramState != glProgramState) {
      changeMaterial(textureID, glProgramState, blendType);
    }
  }
  void changeMaterial(GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType);

  uint32_t _materialID = 0;
  GLuint _textureID = 0;
  GLProgramState* _glProgramState = nullptr;  // kept alive by the owning node
  BlendFunc _blendType = BlendFunc::DISABLE;
  V3F_C4B_T2F_Quad* _quads = nullptr;  // the node's quads, read only while queued; not owned
  ssize_t _quadsCount = 0;
  ssize_t _worldQuadIndex = -1;         // see getWorldQuadIndex
  const Mat4* _referencedMV = nullptr;  // the node's own, for a world quad; not owned
  Mat4 _mv;                             // the node's transform, copied by init; last, as the
                                        // renderer reads the fields above for every command
};

// The material hash shared by the batching commands: XXH32 (seed 0) of the program name, the
// texture name and the blend factors as four native 32-bit values.
uint32_t hashMaterial(GLuint program, GLuint texture, const BlendFunc& blend);

// The material id of a batching command: 0 (never batched) without a program state or when
// the state carries per-command uniform values, else the hash above.
uint32_t materialIDFor(const GLProgramState* glProgramState, GLuint texture, const BlendFunc& blend);

// Binds a batching command's texture, blend function and program state for `modelView`.
void useBatchMaterial(GLuint texture, const BlendFunc& blend, GLProgramState* glProgramState,
                      const Mat4& modelView);

}  // namespace gx
