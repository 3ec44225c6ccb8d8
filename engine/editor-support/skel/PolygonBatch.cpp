/*
 * Gathers triangles that share a texture into arrays in main memory and draws them with one call.
 * Adding flushes by itself when the texture changes or space runs out, but the last group stays
 * pending until the caller flushes. No shader program or blend mode is set here, so the caller
 * sets both and flushes before changing either.
 */
#include "editor-support/skel/PolygonBatch.h"

#include <cstddef>
#include <new>

#include "base/ConsoleLog.h"
#include "base/Director.h"
#include "host/GLES.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace skel {

PolygonBatch* PolygonBatch::createWithCapacity(int capacity) {
  return gx::createFrom(new (std::nothrow) PolygonBatch(capacity), [](auto*) { return true; });
}

// Indices are 16 bits wide, so a capacity above 65536 would make them wrap.
PolygonBatch::PolygonBatch(int capacity)
    : _capacity(capacity), _vertices(static_cast<size_t>(capacity)), _triangles(static_cast<size_t>(capacity) * 3) {}

void PolygonBatch::add(gx::Texture2D* texture, const float* vertices, const float* uvs, int verticesCount,
                       const int* triangles, int trianglesCount, const Color& color) {
  // `verticesCount` counts floats, two per vertex: 8 means 4 vertices.
  const int vertexCount = verticesCount / 2;
  if (vertexCount > _capacity || trianglesCount > _capacity * 3) {
    if (!_toldTooLarge) {
      gx::log("Skel: an attachment of %d vertices and %d indices is larger than the batch; it is not drawn",
                vertexCount, trianglesCount);
      _toldTooLarge = true;
    }
    return;
  }
  // With a capacity of 100 and 98 vertices held, 4 more force a draw first. The flush must precede
  // the texture assignment, because it binds `_texture`.
  if (texture != _texture || _verticesCount + vertexCount > _capacity || _trianglesCount + trianglesCount > _capacity * 3) {
    flush();
    _texture = texture;
  }
  for (int i = 0; i < trianglesCount; ++i) {
    // Indices count from the attachment's own first vertex, so with 4 vertices held, 0, 1, 2
    // become 4, 5, 6. This has to run before the vertex loop advances `_verticesCount`.
    _triangles[static_cast<size_t>(_trianglesCount++)] = static_cast<uint16_t>(triangles[i] + _verticesCount);
  }
  for (int i = 0; i < vertexCount; ++i) {
    Vertex& vertex = _vertices[static_cast<size_t>(_verticesCount++)];
    vertex.x = vertices[i * 2];
    vertex.y = vertices[i * 2 + 1];
    vertex.r = color.r;
    vertex.g = color.g;
    vertex.b = color.b;
    vertex.a = color.a;
    vertex.u = uvs[i * 2];
    vertex.v = uvs[i * 2 + 1];
  }
}

void PolygonBatch::flush() {
  if (_verticesCount == 0) return;
  gx::GL::bindTexture2D(_texture->getName());
  gx::GL::bindVAO(0);
  gx::GL::enableVertexAttribs(gx::GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
  // With no buffer bound, the pointers below are read as memory addresses rather than buffer
  // offsets.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  const auto* base = reinterpret_cast<const uint8_t*>(_vertices.data());
  const GLsizei stride = sizeof(Vertex);
  glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, x));
  // Normalized, so a colour byte of 255 reaches the shader as 1.0.
  glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(Vertex, r));
  glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, u));
  glDrawElements(GL_TRIANGLES, _trianglesCount, GL_UNSIGNED_SHORT, _triangles.data());
  gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
  renderer->addDrawnBatches(1);
  renderer->addDrawnVertices(_verticesCount);
  // Client arrays are consumed by the draw call, so both can be refilled at once.
  _verticesCount = 0;
  _trianglesCount = 0;
}

}  // namespace skel
