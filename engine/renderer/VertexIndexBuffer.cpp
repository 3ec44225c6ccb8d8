/*
 * Creates fixed-size GL buffers for vertices and indices and writes ranges of elements into them.
 * Both classes follow one path: init checks the byte size and allocates uninitialised storage,
 * then each update cuts its range to the capacity and uploads it through the shared helpers. The
 * shadow-copy switch is read once, in init, so turning it on or off later does not affect buffers
 * that already exist. All of this needs a current GL context, the destructors included.
 */
#include "renderer/VertexIndexBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "base/RefPtr.h"

namespace gx {

bool VertexBuffer::_enableShadowCopy = false;
bool IndexBuffer::_enableShadowCopy = false;

namespace {

// Bytes of `count` elements of `size`, or 0 when that does not fit a GL size.
size_t bufferBytes(int size, int count) {
  // Zero doubles as the failure value, which is why both init methods refuse it. The product is
  // formed in 64 bits because two ints can overflow 32: 65536 elements of 65536 bytes make
  // 4294967296.
  if (size <= 0 || count <= 0) return 0;
  auto bytes = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
  return bytes > static_cast<uint64_t>(std::numeric_limits<GLsizeiptr>::max()) ? 0
                                                                               : static_cast<size_t>(bytes);
}

GLuint createBuffer(GLenum target, size_t bytes, GLenum usage) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(target, buffer);
  glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, usage);
  // Unbinding matters to code that draws from client memory: with an array buffer still bound, GL
  // would take its pointers as offsets into that buffer.
  glBindBuffer(target, 0);
  return buffer;
}

void deleteBuffer(GLuint buffer) {
  // An object whose init failed still has the name 0, which glIsBuffer reports as no buffer.
  if (glIsBuffer(buffer)) glDeleteBuffers(1, &buffer);
}

// Cuts [begin, begin + count) to [0, capacity); false when nothing of it is inside.
bool clipRange(int capacity, int* count, int* begin) {
  // Moving a negative begin to 0 neither shortens the count nor skips source elements. With
  // capacity 10, begin -2 and count 5 write elements 0 to 4, while begin 8 and count 5 are cut to
  // elements 8 and 9.
  if (*begin < 0) *begin = 0;
  if (*begin >= capacity) return false;
  *count = std::min(*count, capacity - *begin);
  return *count > 0;
}

// Uploads `count` elements of `elementSize` at element `begin` into `buffer`, copying them to
// `shadow` when it is kept.
void uploadRange(GLenum target, GLuint buffer, const void* data, int count, int begin, int elementSize,
                 std::vector<uint8_t>* shadow) {
  size_t offset = static_cast<size_t>(begin) * static_cast<size_t>(elementSize);
  size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(elementSize);
  // The shadow has its full size from init or is empty, so a non-empty one has room for any
  // clipped range.
  if (!shadow->empty()) std::memcpy(shadow->data() + offset, data, bytes);
  glBindBuffer(target, buffer);
  glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
  glBindBuffer(target, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// VertexBuffer
// ---------------------------------------------------------------------------

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber, GLenum usage) {
  return createFrom(new (std::nothrow) VertexBuffer(),
                    [&](VertexBuffer* buffer) { return buffer->init(sizePerVertex, vertexNumber, usage); });
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber, GLenum usage) {
  size_t bytes = bufferBytes(sizePerVertex, vertexNumber);
  if (bytes == 0) return false;
  _sizePerVertex = sizePerVertex;
  _vertexNumber = vertexNumber;
  _usage = usage;
  if (_enableShadowCopy) _shadowCopy.assign(bytes, 0);
  _vbo = createBuffer(GL_ARRAY_BUFFER, bytes, usage);
  return true;
}

VertexBuffer::~VertexBuffer() {
  deleteBuffer(_vbo);
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin) {
  if (count < 1 || !verts) return false;
  // A range wholly past the end uploads nothing and still counts as success; false is kept for
  // missing data or a count below 1.
  if (clipRange(_vertexNumber, &count, &begin)) {
    uploadRange(GL_ARRAY_BUFFER, _vbo, verts, count, begin, _sizePerVertex, &_shadowCopy);
  }
  return true;
}

// ---------------------------------------------------------------------------
// IndexBuffer
// ---------------------------------------------------------------------------

IndexBuffer* IndexBuffer::create(IndexType type, int number, GLenum usage) {
  return createFrom(new (std::nothrow) IndexBuffer(),
                    [&](IndexBuffer* buffer) { return buffer->init(type, number, usage); });
}

bool IndexBuffer::init(IndexType type, int number, GLenum usage) {
  // The type has to be set first, because getSizePerIndex derives the element size from it: 100
  // indices take 200 bytes as 16-bit and 400 as 32-bit.
  _type = type;
  size_t bytes = bufferBytes(getSizePerIndex(), number);
  if (bytes == 0) return false;
  _indexNumber = number;
  _usage = usage;
  if (_enableShadowCopy) _shadowCopy.assign(bytes, 0);
  _vbo = createBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes, usage);
  return true;
}

IndexBuffer::~IndexBuffer() {
  deleteBuffer(_vbo);
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
  if (count < 1 || !indices) return false;
  if (clipRange(_indexNumber, &count, &begin)) {
    uploadRange(GL_ELEMENT_ARRAY_BUFFER, _vbo, indices, count, begin, getSizePerIndex(), &_shadowCopy);
  }
  return true;
}

}  // namespace gx
