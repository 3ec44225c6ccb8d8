// Textured triangles gathered for one draw call: the skeleton renderer adds each attachment's
// triangles and the batch draws them when the texture changes, when it is full, or when
// asked. Its arrays are allocated once, so drawing allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Ref.h"

namespace gx {
class Texture2D;
}

namespace skel {

class PolygonBatch : public gx::Ref {
 public:
  // One vertex as the engine's position-colour-texture program reads it (20 bytes).
  struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
  };
  struct Color {
    uint8_t r, g, b, a;
  };

  static PolygonBatch* createWithCapacity(int capacity);

  // `verticesCount` counts floats (two per vertex). Triangles that would not fit the batch
  // even when it is empty are left out (logged once).
  void add(gx::Texture2D* texture, const float* vertices, const float* uvs, int verticesCount, const int* triangles,
           int trianglesCount, const Color& color);
  void flush();
  // Drops what was added without drawing it.
  void clear() {
    _verticesCount = 0;
    _trianglesCount = 0;
  }

  int getCapacity() const { return _capacity; }

 private:
  explicit PolygonBatch(int capacity);

  int _capacity;                    // vertices
  std::vector<Vertex> _vertices;    // `_capacity` records
  int _verticesCount = 0;
  std::vector<uint16_t> _triangles;  // `_capacity` x 3 indices
  int _trianglesCount = 0;
  gx::Texture2D* _texture = nullptr;  // not retained: the atlas holds it while we draw
  bool _toldTooLarge = false;
};

}  // namespace skel
