/*
 * Maps attribute indices to vertex buffers and hands that layout to GL before a draw. Each map
 * entry owns one reference to its buffer, taken in setStream and given back on replacement,
 * removal or destruction, so a buffer serving three attributes is retained three times. The use
 * method reads the map without changing it.
 */
#include "renderer/VertexIndexData.h"

#include <new>

#include "renderer/GLStateCache.h"
#include "renderer/VertexIndexBuffer.h"

namespace gx {

VertexData* VertexData::create() {
  auto* data = new (std::nothrow) VertexData();
  if (data) data->autorelease();
  return data;
}

VertexData::~VertexData() {
  for (auto& entry : _vertexStreams) entry.second._buffer->release();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream) {
  if (!buffer) return false;
  // Retaining before the old entry's release keeps the buffer alive when the same one is set again
  // and the map held its last reference.
  buffer->retain();
  auto found = _vertexStreams.find(stream.semantic);
  if (found != _vertexStreams.end()) found->second._buffer->release();
  _vertexStreams[stream.semantic] = BufferAttribute{buffer, stream};
  return true;
}

void VertexData::removeStream(int semantic) {
  auto found = _vertexStreams.find(semantic);
  if (found == _vertexStreams.end()) return;
  found->second._buffer->release();
  _vertexStreams.erase(found);
}

const VertexStreamAttribute* VertexData::getStreamAttribute(int semantic) const {
  auto found = _vertexStreams.find(semantic);
  return found != _vertexStreams.end() ? &found->second._stream : nullptr;
}

VertexBuffer* VertexData::getStreamBuffer(int semantic) const {
  auto found = _vertexStreams.find(semantic);
  return found != _vertexStreams.end() ? found->second._buffer : nullptr;
}

void VertexData::use() {
  uint32_t flags = 0;
  for (const auto& entry : _vertexStreams) {
    // setStream accepts any semantic, so the range check here keeps the shift valid. Semantics 0
    // and 2 give the mask 5.
    if (entry.first >= 0 && entry.first < GL::MAX_VERTEX_ATTRIBUTES) flags |= 1u << entry.first;
  }
  GL::enableVertexAttribs(flags);
  for (const auto& entry : _vertexStreams) {
    const VertexStreamAttribute& stream = entry.second._stream;
    if (entry.first < 0 || entry.first >= GL::MAX_VERTEX_ATTRIBUTES) continue;  // not an attribute index
    // glVertexAttribPointer records the array buffer bound at the time of the call, so each
    // stream's buffer must be bound before its pointer is set.
    glBindBuffer(GL_ARRAY_BUFFER, entry.second._buffer->getVBO());
    glVertexAttribPointer(static_cast<GLuint>(stream.semantic), stream.size, stream.type,
                          stream.normalize ? GL_TRUE : GL_FALSE, entry.second._buffer->getSizePerVertex(),
                          reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(stream.offset)));
  }
}

}  // namespace gx
