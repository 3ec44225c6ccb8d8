// Arbitrary indexed triangles that the renderer copies into its shared triangle arrays
// (transformed to world space) and draws together with the following triangles of the same
// material, as it does for quads.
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

class TrianglesCommand : public RenderCommand {
 public:
  // The caller's geometry: vertices and 16-bit indices into them.
  struct Triangles {
    V3F_C4B_T2F* verts = nullptr;
    unsigned short* indices = nullptr;
    ssize_t vertCount = 0;
    ssize_t indexCount = 0;
  };

  TrianglesCommand();

  // The material is rehashed only when texture, blend or program state changed.
  void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
            const Triangles& triangles, const Mat4& modelView, uint32_t flags);
  void useMaterial() const;

  uint32_t getMaterialID() const { return _materialID; }
  GLuint getTextureID() const { return _textureID; }
  const Triangles& getTriangles() const { return _triangles; }
  ssize_t getVertexCount() const { return _triangles.vertCount; }
  ssize_t getIndexCount() const { return _triangles.indexCount; }
  const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
  const unsigned short* getIndices() const { return _triangles.indices; }
  GLProgramState* getGLProgramState() const { return _glProgramState; }
  BlendFunc getBlendType() const { return _blendType; }
  const Mat4& getModelView() const { return _mv; }

 protected:
  void generateMaterialID();

  uint32_t _materialID = 0;
  GLuint _textureID = 0;
  GLProgramState* _glProgramState = nullptr;  // not retained
  BlendFunc _blendType = BlendFunc::DISABLE;
  Triangles _triangles;  // the caller's arrays; not owned
  Mat4 _mv;
};

}  // namespace gx
