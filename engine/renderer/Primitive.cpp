/*
 * Holds references to vertex data and optional indices and issues the GL draw for them; a draw
 * leaves both buffer bindings at 0.
 */
#include "renderer/Primitive.h"

#include <new>

#include "base/RefPtr.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

namespace gx {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type) {
  return createFrom(new (std::nothrow) Primitive(),
                    [&](Primitive* primitive) { return primitive->init(verts, indices, type); });
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type) {
  if (!verts) return false;
  // Retaining the new object before releasing the old one keeps it alive when both are the same. A
  // null `verts` has already returned, with nothing changed.
  verts->retain();
  if (_verts) _verts->release();
  _verts = verts;
  if (indices) indices->retain();
  if (_indices) _indices->release();
  _indices = indices;
  _type = type;
  return true;
}

Primitive::~Primitive() {
  if (_verts) _verts->release();
  if (_indices) _indices->release();
}

void Primitive::draw() {
  if (!_verts) return;
  _verts->use();
  if (_indices) {
    GLenum indexType = _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16 ? GL_UNSIGNED_SHORT
                                                                                          : GL_UNSIGNED_INT;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
    // With indices, GL takes the start as a byte offset: start 6 with 2-byte indices gives 12. In
    // the branch without indices it is a plain vertex number.
    glDrawElements(static_cast<GLenum>(_type), _count, indexType,
                   reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(_start) *
                                                   static_cast<uintptr_t>(_indices->getSizePerIndex())));
  } else {
    glDrawArrays(static_cast<GLenum>(_type), _start, _count);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace gx
