// An array of textured quads over one texture, with its own index buffer and GL buffers, that
// draws a run of its quads with one call. Batch nodes (sprite batches, atlas nodes, particle
// batches, tile layers, character-map labels) keep their quads here and draw them through a
// BatchCommand. Indices are 16-bit, so an atlas holds at most 16,384 quads. Every index and
// count passed in is checked against the atlas's size: a bad one is logged and changes nothing.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "base/Ref.h"
#include "host/GLES.h"
#include "renderer/VertexTypes.h"

namespace gx {

class Texture2D;

class TextureAtlas : public Ref {
 public:
  // The most quads 16-bit indices can address.
  static constexpr ssize_t MAX_CAPACITY = 16384;

  // An initialised atlas (autoreleased), or null.
  static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

  TextureAtlas() = default;
  ~TextureAtlas() override;

  // Room for `capacity` quads over `texture` (retained; may be null for untextured quads).
  // False for a capacity outside 0..MAX_CAPACITY.
  bool initWithTexture(Texture2D* texture, ssize_t capacity);

  ssize_t getTotalQuads() const { return _totalQuads; }
  ssize_t getCapacity() const { return _capacity; }
  Texture2D* getTexture() const { return _texture; }
  void setTexture(Texture2D* texture);
  // The texture's GL name; 0 without a texture.
  GLuint getTextureName() const;
  // The quads, for writing: marks the atlas dirty.
  V3F_C4B_T2F_Quad* getQuads();

  // Writes slot `index` (below the capacity); the total grows to cover it.
  // Inline for the common case: a batch node's sprites call it every frame.
  void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (quad == nullptr || index < 0 || index >= _capacity) {
      refuseQuadUpdate(quad, index);
      return;
    }
    if (index >= _totalQuads) _totalQuads = index + 1;
    _quads[static_cast<size_t>(index)] = *quad;
    _dirty = true;
  }
  // Inserts at `index` (at most the total), moving later quads up; needs a free slot.
  void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
  void removeQuadAtIndex(ssize_t index);
  void removeQuadsAtIndex(ssize_t index, ssize_t amount);
  void removeAllQuads();
  // Counts `amount` more quads in use without writing them.
  void increaseTotalQuadsWith(ssize_t amount);
  // Moves the run of `amount` quads at `oldIndex` to start at `newIndex`, keeping the order
  // of the quads in between.
  void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
  // Moves the quads from `index` to the end so that they start at `newIndex`.
  void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
  void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);
  // Grows or shrinks the slots (the total is cut to fit); false for a capacity outside
  // 0..MAX_CAPACITY, or when memory runs out (then the atlas is empty).
  bool resizeCapacity(ssize_t capacity);

  // Draws all quads in use.
  void drawQuads();
  // Draws `numberOfQuads` quads from `start`, with the caller's program and blend function.
  void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);

  bool isDirty() const { return _dirty; }
  void setDirty(bool dirty) { _dirty = dirty; }

  virtual std::string getDescription() const;

 protected:
  void setupIndices();
  void setupVBOandVAO();
  void setupVBO();
  void mapBuffers();
  void releaseBuffers();
  // Copies the quads in use into the vertex buffer.
  void upload();
  // Draws with the vertices read from _quads in client memory, or from the vertex buffer.
  void drawFromQuads(GLsizei indexCount, const GLvoid* firstIndex);
  void drawFromBuffer(GLsizei indexCount, const GLvoid* firstIndex);
  // Logs and answers false when [first, first + count) is not inside [0, limit).
  bool checkRange(const char* operation, ssize_t first, ssize_t count, ssize_t limit) const;
  // Logs why updateQuad refused a quad.
  void refuseQuadUpdate(const V3F_C4B_T2F_Quad* quad, ssize_t index) const;

  std::vector<GLushort> _indices;  // 6 per slot
  GLuint _VAOname = 0;
  GLuint _buffersVBO[2] = {0, 0};  // quads, indices
  bool _dirty = false;             // quads changed since the last draw
  bool _bufferBehind = false;      // the vertex buffer lacks changes that were drawn from the quads
  bool _usesVAO = false;           // whether the GL objects include a VAO
  ssize_t _totalQuads = 0;
  ssize_t _capacity = 0;
  Texture2D* _texture = nullptr;         // retained
  std::vector<V3F_C4B_T2F_Quad> _quads;  // capacity slots
};

}  // namespace gx
