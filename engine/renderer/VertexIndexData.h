// Vertex buffers bound to attribute indices: each stream says where one attribute lies in its
// buffer's vertices. `use` enables exactly the streamed attributes and points them.
#pragma once

#include <map>

#include "base/Ref.h"
#include "host/GLES.h"

namespace gx {

class VertexBuffer;

// Where one attribute lies within a vertex.
struct VertexStreamAttribute {
  bool normalize = false;
  int offset = 0;    // bytes from the start of a vertex
  int semantic = 0;  // the attribute index (0 position, 1 colour, 2 texture coordinates, ...)
  GLenum type = GL_FLOAT;
  int size = 0;  // number of components
};

class VertexData : public Ref {
 public:
  struct BufferAttribute {
    VertexBuffer* _buffer = nullptr;  // retained
    VertexStreamAttribute _stream;
  };

  static VertexData* create();
  ~VertexData() override;

  // Binds `buffer` (retained) to the stream's semantic, replacing what was there.
  bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
  void removeStream(int semantic);
  const VertexStreamAttribute* getStreamAttribute(int semantic) const;
  VertexBuffer* getStreamBuffer(int semantic) const;
  int getVertexStreamCount() const { return static_cast<int>(_vertexStreams.size()); }

  // Enables exactly the streamed attributes and points each at its buffer.
  void use();

 protected:
  VertexData() = default;

  std::map<int, BufferAttribute> _vertexStreams;  // by semantic, in ascending order
};

}  // namespace gx
