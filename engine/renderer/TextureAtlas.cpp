/*
 * Keeps textured quads in a client-side array beside a GL vertex buffer and index buffer, and
 * draws runs of them as indexed triangles. The editing methods shift or overwrite slots in _quads
 * and adjust _totalQuads without touching GL; the draw call decides where the vertices come from.
 * _dirty and _bufferBehind steer that choice: a draw after a change reads client memory, and the
 * next draw that finds no change uploads the quads and uses the buffer from then on.
 * initWithTexture has to succeed before drawing, because it creates the arrays and the GL objects
 * that resizeCapacity later refills.
 */
#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/Configuration.h"
#include "base/Console.h"
#include "base/RefPtr.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace gx {

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity) {
  return createFrom(new (std::nothrow) TextureAtlas(),
                    [&](TextureAtlas* atlas) { return atlas->initWithTexture(texture, capacity); });
}

TextureAtlas::~TextureAtlas() {
  releaseBuffers();
  if (_texture) _texture->release();
}

void TextureAtlas::releaseBuffers() {
  // glDeleteBuffers ignores the name 0, so one call covers both even if just one exists. Zeroing
  // the names lets this run again, from a second init or the destructor, without deleting twice.
  if (_buffersVBO[0] || _buffersVBO[1]) glDeleteBuffers(2, _buffersVBO);
  _buffersVBO[0] = _buffersVBO[1] = 0;
  if (_VAOname) {
    glDeleteVertexArraysOES(1, &_VAOname);
    _VAOname = 0;
    GL::bindVAO(0);
  }
}

bool TextureAtlas::checkRange(const char* operation, ssize_t first, ssize_t count, ssize_t limit) const {
  // Comparing count with limit - first avoids the overflow that first + count could hit. With
  // limit 10 and first 8, a count of 2 passes and 3 fails; first equal to limit passes with count
  // 0, which is what lets insertQuad append.
  if (first >= 0 && count >= 0 && first <= limit && count <= limit - first) return true;
  log("TextureAtlas: %s of %zd quads at %zd is outside the atlas (%zd quads, capacity %zd)", operation,
      static_cast<size_t>(count), static_cast<size_t>(first), static_cast<size_t>(_totalQuads),
      static_cast<size_t>(_capacity));
  return false;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
  if (capacity < 0 || capacity > MAX_CAPACITY) {
    log("TextureAtlas: capacity %zd is outside 0..%zd", static_cast<size_t>(capacity),
        static_cast<size_t>(MAX_CAPACITY));
    return false;
  }
  _totalQuads = 0;
  _capacity = capacity;
  // Retaining the new texture before releasing the old keeps it alive when both are the same
  // object.
  if (texture) texture->retain();
  if (_texture) _texture->release();
  _texture = texture;
  // The arrays are sized for the whole capacity up front, with 6 indices per quad for its two
  // triangles. If memory runs out the atlas drops to capacity 0 and gives its texture back, so the
  // range checks then refuse any quad.
  try {
    _quads.assign(static_cast<size_t>(capacity), V3F_C4B_T2F_Quad());
    _indices.assign(static_cast<size_t>(capacity) * 6, 0);
  } catch (const std::bad_alloc&) {
    _quads.clear();
    _indices.clear();
    _capacity = 0;
    if (_texture) _texture->release();
    _texture = nullptr;
    return false;
  }
  setupIndices();
  releaseBuffers();  // a second init replaces the GL objects
  _usesVAO = Configuration::getInstance()->supportsShareableVAO();
  if (_usesVAO) {
    setupVBOandVAO();
  } else {
    setupVBO();
  }
  // Makes the first draw read the quads from client memory instead of relying on the buffer filled
  // at setup.
  _dirty = true;
  return true;
}

void TextureAtlas::setupIndices() {
  // Indices depend on the capacity alone, not on quad contents, so init and resize are the places
  // that rebuild them. At the maximum capacity 16384 * 4 vertices give a highest index of 65535,
  // the last one a GLushort can hold.
  fillQuadIndices(_indices.data(), static_cast<size_t>(_capacity));
}

void TextureAtlas::setupVBOandVAO() {
  glGenVertexArraysOES(1, &_VAOname);
  // The VAO is bound before the rest because it records the attribute pointers, the enabled arrays
  // and the index buffer binding made while it is current; drawFromBuffer later restores them all
  // with one bind.
  GL::bindVAO(_VAOname);
  glGenBuffers(2, _buffersVBO);
  glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _capacity, _quads.data(),
               GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
  glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
  glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
  setV3F_C4B_T2FPointers();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort)) * _capacity * 6,
               _indices.data(), GL_STATIC_DRAW);
  // The VAO has to be unbound before the index buffer: unbinding GL_ELEMENT_ARRAY_BUFFER while it
  // is current would record 0 in it and leave its draws without indices.
  GL::bindVAO(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO() {
  glGenBuffers(2, _buffersVBO);
  mapBuffers();
}

void TextureAtlas::mapBuffers() {
  // With the default vertex state bound, the index buffer bindings below do not alter whichever
  // VAO was current. Both buffers are reallocated under their existing names, so the atlas's own
  // VAO still refers to them after a resize.
  GL::bindVAO(0);
  glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _capacity, _quads.data(),
               GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  _bufferBehind = false;  // the buffer now holds every quad
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort)) * _capacity * 6,
               _indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::setTexture(Texture2D* texture) {
  if (texture) texture->retain();
  if (_texture) _texture->release();
  _texture = texture;
}

GLuint TextureAtlas::getTextureName() const {
  return _texture ? _texture->getName() : 0;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
  // Dirty is set when the pointer is handed out, not when it is written through, and the next draw
  // clears it. Call this again before each round of writes, and drop the pointer after
  // resizeCapacity, which may reallocate the array.
  _dirty = true;
  return _quads.data();
}

void TextureAtlas::refuseQuadUpdate(const V3F_C4B_T2F_Quad* quad, ssize_t index) const {
  // A null quad is refused silently; for a bad index checkRange is called just for its log
  // message.
  if (quad != nullptr) checkRange("updateQuad", index, 1, _capacity);
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
  // A count of 0 against the total allows any index from 0 to _totalQuads, the last meaning
  // append.
  if (!quad || !checkRange("insertQuad", index, 0, _totalQuads)) return;
  if (_totalQuads >= _capacity) {
    log("TextureAtlas: insertQuad into a full atlas (capacity %zd)", static_cast<size_t>(_capacity));
    return;
  }
  V3F_C4B_T2F_Quad* slot = &_quads[static_cast<size_t>(index)];
  // Opens a gap of one slot; memmove is needed because source and target overlap. With 5 quads and
  // index 2, the quads in slots 2 to 4 move to 3 to 5.
  std::memmove(slot + 1, slot, sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(_totalQuads - index));
  ++_totalQuads;
  *slot = *quad;
  _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
  removeQuadsAtIndex(index, 1);
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount) {
  if (!checkRange("removeQuadsAtIndex", index, amount, _totalQuads)) return;
  // Quads behind the removed run close the gap. With 10 quads, index 2 and amount 3, following is
  // 5: slots 5 to 9 move to 2 to 6 and the total becomes 7.
  ssize_t following = _totalQuads - index - amount;
  if (following > 0) {
    V3F_C4B_T2F_Quad* slot = &_quads[static_cast<size_t>(index)];
    std::memmove(slot, slot + amount, sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(following));
  }
  _totalQuads -= amount;
  _dirty = true;
}

void TextureAtlas::removeAllQuads() {
  _totalQuads = 0;
}

void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) {
  if (!checkRange("increaseTotalQuadsWith", _totalQuads, amount, _capacity)) return;
  _totalQuads += amount;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex) {
  if (oldIndex == newIndex) return;
  // Both ranges are checked against the capacity rather than the total, so a run may move into
  // slots not counted as in use.
  if (!checkRange("moveQuadsFromIndex", oldIndex, amount, _capacity) ||
      !checkRange("moveQuadsFromIndex", newIndex, amount, _capacity)) {
    return;
  }
  // The run is copied out first because the memmove below overwrites its slots. Moving 2 quads
  // from 5 to 2 shifts slots 2 to 4 up to 4 to 6, then writes the run into 2 and 3; moving 2 quads
  // from 2 to 5 shifts slots 4 to 6 down to 2 to 4, then writes it into 5 and 6.
  std::vector<V3F_C4B_T2F_Quad> run(_quads.begin() + oldIndex, _quads.begin() + oldIndex + amount);
  V3F_C4B_T2F_Quad* quads = _quads.data();
  if (newIndex < oldIndex) {
    std::memmove(quads + newIndex + amount, quads + newIndex,
                 sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(oldIndex - newIndex));
  } else {
    std::memmove(quads + oldIndex, quads + oldIndex + amount,
                 sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(newIndex - oldIndex));
  }
  std::copy(run.begin(), run.end(), quads + newIndex);
  _dirty = true;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex) {
  if (!checkRange("moveQuadsFromIndex", index, 0, _totalQuads)) return;
  ssize_t amount = _totalQuads - index;
  // The whole tail has to fit at its new place: with 8 quads, index 5 and capacity 10, the 3 quads
  // can start at 7 at the latest. _totalQuads stays as it was, so the caller accounts for slots
  // opened or closed by the move.
  if (!checkRange("moveQuadsFromIndex", newIndex, amount, _capacity)) return;
  std::memmove(&_quads[0] + newIndex, &_quads[0] + index,
               sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(amount));
  // The quads moved: the GL copy is out of date like after any other write.
  _dirty = true;
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount) {
  if (!checkRange("fillWithEmptyQuadsFromIndex", index, amount, _capacity)) return;
  std::fill(_quads.begin() + index, _quads.begin() + index + amount, V3F_C4B_T2F_Quad());
}

bool TextureAtlas::resizeCapacity(ssize_t capacity) {
  if (capacity == _capacity) return true;
  if (capacity < 0 || capacity > MAX_CAPACITY) {
    log("TextureAtlas: capacity %zd is outside 0..%zd", static_cast<size_t>(capacity),
        static_cast<size_t>(MAX_CAPACITY));
    return false;
  }
  // Shrinking drops the quads at the end: going from 100 slots with 60 used to 40 slots leaves a
  // total of 40.
  _totalQuads = std::min(_totalQuads, capacity);
  _capacity = capacity;
  try {
    _quads.resize(static_cast<size_t>(capacity));
    _indices.resize(static_cast<size_t>(capacity) * 6);
  } catch (const std::bad_alloc&) {
    // One array may have been resized before the other failed, so both are emptied to agree with
    // the zero capacity.
    _quads = {};
    _indices = {};
    _capacity = _totalQuads = 0;
    return false;
  }
  setupIndices();
  // Without buffers the arrays alone change size.
  if (_buffersVBO[0]) mapBuffers();  // the same buffer names, new sizes
  _dirty = true;
  return true;
}

void TextureAtlas::drawQuads() {
  drawNumberOfQuads(_totalQuads, 0);
}

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start) {
  if (numberOfQuads == 0) return;
  if (!checkRange("drawNumberOfQuads", start, numberOfQuads, _capacity)) return;
  // Without a texture this binds name 0.
  GL::bindTexture2D(getTextureName());
  // With an index buffer bound, GL reads this pointer as a byte offset into it. A quad takes 6
  // two-byte indices, so start 10 becomes offset 120.
  const auto* firstIndex =
      reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(start) * 6 * sizeof(GLushort));
  const auto indexCount = static_cast<GLsizei>(numberOfQuads * 6);

  if (_dirty) {
    // Quads changed since the last draw (a moving batch changes every frame) are drawn from
    // where they lie: uploading them first would copy them once more. The buffer catches up
    // when a draw finds them unchanged.
    _dirty = false;
    _bufferBehind = true;
    drawFromQuads(indexCount, firstIndex);
  } else {
    if (_bufferBehind) upload();
    drawFromBuffer(indexCount, firstIndex);
  }

  if (Renderer* renderer = RenderContext::get().getRenderer()) {
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(indexCount);
  }
}

void TextureAtlas::upload() {
  GL::bindVAO(0);
  glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
  // Replaces contents within the storage that mapBuffers or setupVBOandVAO allocated for the full
  // capacity, so the quads in use fit.
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _totalQuads,
                  _quads.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  _bufferBehind = false;
}

void TextureAtlas::drawFromQuads(GLsizei indexCount, const GLvoid* firstIndex) {
  GL::bindVAO(0);  // client arrays belong to the default vertex state
  GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
  // With no array buffer bound, GL takes the attribute pointers as client memory addresses; with
  // one bound it would read them as offsets. The indices still come from their buffer.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  setV3F_C4B_T2FPointers(&_quads[0].tl);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
  glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::drawFromBuffer(GLsizei indexCount, const GLvoid* firstIndex) {
  // The VAO already holds the pointers and the index buffer. Without one, the same state is set up
  // for each draw and the buffers are unbound afterwards, so that later client-memory draws are
  // not read as buffer offsets.
  if (_usesVAO) {
    GL::bindVAO(_VAOname);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
    GL::bindVAO(0);
    return;
  }
  glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
  GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
  setV3F_C4B_T2FPointers();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
  glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

std::string TextureAtlas::getDescription() const {
  char text[64];
  std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
  return text;
}

}  // namespace gx
