// A render command for a 3D mesh kept in GL buffers: it sets its own cull and depth state,
// sends its colour (and a joint palette for skinned meshes), lights itself from the running
// scene's lights and draws its indices. Consecutive mesh commands of one material share the
// vertex setup (one VAO bind) and differ only in uniforms and the draw.
#pragma once

#include <cstdint>
#include <sys/types.h>

#include "base/Types.h"
#include "host/GLES.h"
#include "math/Mat4.h"
#include "math/Vec4.h"
#include "renderer/RenderCommand.h"

namespace gx {

class GLProgram;
class GLProgramState;
struct Uniform;

class MeshCommand : public RenderCommand {
 public:
  MeshCommand();
  ~MeshCommand() override;

  MeshCommand(const MeshCommand&) = delete;
  MeshCommand& operator=(const MeshCommand&) = delete;

  // The mesh's GL buffers and draw parameters; the material id hashes program, texture,
  // blend function and both buffers.
  void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
            GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat, ssize_t indexCount,
            const Mat4& mv, uint32_t flags);

  void setCullFaceEnabled(bool enable) { _cullFaceEnabled = enable; }
  void setCullFace(GLenum cullFace) { _cullFace = cullFace; }
  void setDepthTestEnabled(bool enable) { _depthTestEnabled = enable; }
  void setDepthWriteEnabled(bool enable) { _depthWriteEnabled = enable; }
  void setDisplayColor(const Vec4& color) { _displayColor = color; }
  // The skinning palette: `size` Vec4 rows, three per joint; not owned.
  void setMatrixPalette(const Vec4* matrixPalette) { _matrixPalette = matrixPalette; }
  void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }
  void setLightMask(unsigned int lightmask) { _lightMask = lightmask; }

  // The unbatched draw.
  void execute();
  // The batched draw: preBatchDraw once for a run of one material, batchDraw per command,
  // postBatchDraw when the run ends.
  void preBatchDraw();
  void batchDraw();
  void postBatchDraw();

  uint32_t getMaterialID() const { return _materialID; }
  GLuint getTextureID() const { return _textureID; }
  GLProgramState* getGLProgramState() const { return _glProgramState; }
  BlendFunc getBlendType() const { return _blendType; }
  const Mat4& getModelView() const { return _mv; }

  // Sizes the light value arrays to the configured limits and zeroes them.
  static void resetLightUniformValues();

 protected:
  void applyRenderState();
  void restoreRenderState();
  void buildVAO();
  void releaseVAO();
  void setColorAndPalette();
  void setLightUniforms();
  void drawElements();
  static void MatrixPalleteCallBack(GLProgram* glProgram, Uniform* uniform, int paletteSize,
                                    const float* palette);

  GLuint _textureID = 0;
  GLProgramState* _glProgramState = nullptr;  // not retained
  BlendFunc _blendType = BlendFunc::DISABLE;
  Vec4 _displayColor = Vec4(1.0f, 1.0f, 1.0f, 1.0f);  // sent as u_color
  const Vec4* _matrixPalette = nullptr;               // not owned
  int _matrixPaletteSize = 0;
  uint32_t _materialID = 0;
  GLuint _vao = 0;  // owned; built on the first batched draw when VAOs are shareable
  GLuint _vertexBuffer = 0;
  GLuint _indexBuffer = 0;
  GLenum _primitiveType = GL_TRIANGLES;
  GLenum _indexFormat = GL_UNSIGNED_SHORT;
  ssize_t _indexCount = 0;
  bool _cullFaceEnabled = false;
  GLenum _cullFace = GL_BACK;
  bool _depthTestEnabled = false;
  bool _depthWriteEnabled = false;
  bool _renderStateCullFace = false;  // GL state saved by applyRenderState
  bool _renderStateDepthTest = false;
  GLboolean _renderStateDepthWrite = GL_FALSE;
  Mat4 _mv;
  unsigned int _lightMask = static_cast<unsigned int>(-1);
};

}  // namespace gx
