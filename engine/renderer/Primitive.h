// Vertex data, optional indices and a GL primitive type, drawn with one call. A
// PrimitiveCommand draws one at render time with its program state, texture and blend.
#pragma once

#include "base/Ref.h"
#include "host/GLES.h"

namespace gx {

class IndexBuffer;
class VertexData;

class Primitive : public Ref {
 public:
  // Null when `verts` is null.
  static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);
  ~Primitive() override;

  // Points the attributes and draws `count` vertices (or indices) from `start`.
  void draw();

  VertexData* getVertexData() const { return _verts; }
  IndexBuffer* getIndexData() const { return _indices; }
  int getType() const { return _type; }
  void setStart(int start) { _start = start; }
  int getStart() const { return _start; }
  void setCount(int count) { _count = count; }
  int getCount() const { return _count; }

 protected:
  Primitive() = default;
  bool init(VertexData* verts, IndexBuffer* indices, int type);

  VertexData* _verts = nullptr;     // retained
  IndexBuffer* _indices = nullptr;  // retained; null draws without indices
  int _start = 0;
  int _count = 0;
  int _type = 0;  // GL primitive type
};

}  // namespace gx
