// GL buffer objects of fixed element size and count, for geometry a node keeps on the GPU
// between frames instead of sending it through the renderer's batches. While the class-wide
// shadow-copy switch is on, a buffer also keeps a copy of everything uploaded.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Ref.h"
#include "host/GLES.h"

namespace gx {

class VertexBuffer : public Ref {
 public:
  // Null when either number is not positive or the size does not fit.
  static VertexBuffer* create(int sizePerVertex, int vertexNumber, GLenum usage = GL_STATIC_DRAW);

  ~VertexBuffer() override;

  int getSizePerVertex() const { return _sizePerVertex; }
  int getVertexNumber() const { return _vertexNumber; }
  // Uploads `count` vertices at vertex `begin`; the range is cut to the buffer (a negative
  // begin counts as 0). False for no data or a count below 1.
  bool updateVertices(const void* verts, int count, int begin);
  GLuint getVBO() const { return _vbo; }
  const std::vector<uint8_t>& getShadowCopy() const { return _shadowCopy; }

  static bool _enableShadowCopy;  // off by default

 protected:
  VertexBuffer() = default;
  bool init(int sizePerVertex, int vertexNumber, GLenum usage);

  GLuint _vbo = 0;
  int _sizePerVertex = 0;
  int _vertexNumber = 0;
  std::vector<uint8_t> _shadowCopy;  // what was uploaded, while shadow copies are on
  GLenum _usage = GL_STATIC_DRAW;
};

class IndexBuffer : public Ref {
 public:
  enum class IndexType {
    INDEX_TYPE_SHORT_16,  // 2 bytes per index
    INDEX_TYPE_UINT_32,   // 4 bytes per index
  };

  // Null when the number is below 1 or the size does not fit.
  static IndexBuffer* create(IndexType type, int number, GLenum usage = GL_STATIC_DRAW);

  ~IndexBuffer() override;

  IndexType getType() const { return _type; }
  int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
  int getIndexNumber() const { return _indexNumber; }
  // As VertexBuffer::updateVertices, in indices.
  bool updateIndices(const void* indices, int count, int begin);
  GLuint getVBO() const { return _vbo; }
  const std::vector<uint8_t>& getShadowCopy() const { return _shadowCopy; }

  static bool _enableShadowCopy;  // off by default

 protected:
  IndexBuffer() = default;
  bool init(IndexType type, int number, GLenum usage);

  GLuint _vbo = 0;
  IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
  int _indexNumber = 0;
  std::vector<uint8_t> _shadowCopy;
  GLenum _usage = GL_STATIC_DRAW;
};

}  // namespace gx
