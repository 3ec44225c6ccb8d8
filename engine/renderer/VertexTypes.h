// The vertex records the renderer, the texture atlas and the drawing nodes hand to GL. Their
// layouts are fixed (GL reads them with byte offsets and strides), so each is checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Types.h"
#include "host/GLES.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

namespace gx {

// Texture coordinates.
struct Tex2F {
  float u = 0.0f;
  float v = 0.0f;
};

// A batched vertex: position, colour (normalised by GL), texture coordinates; 24 bytes.
struct V3F_C4B_T2F {
  Vec3 vertices;
  Color4B colors;
  Tex2F texCoords;
};

// A 2D vertex of the draw node and progress timer; 20 bytes.
struct V2F_C4B_T2F {
  Vec2 vertices;
  Color4B colors;
  Tex2F texCoords;
};

// One quad: top-left, bottom-left, top-right, bottom-right; 96 bytes.
struct V3F_C4B_T2F_Quad {
  V3F_C4B_T2F tl;
  V3F_C4B_T2F bl;
  V3F_C4B_T2F tr;
  V3F_C4B_T2F br;
};

static_assert(sizeof(V3F_C4B_T2F) == 24, "the batch vertex layout is read by GL with fixed offsets");
static_assert(sizeof(V2F_C4B_T2F) == 20, "the 2D vertex layout is read by GL with fixed offsets");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "quads are copied as four packed vertices");

// Points attributes 0 (position), 1 (colour, normalised) and 2 (texture coordinates) at
// V3F_C4B_T2F records: those from the start of the bound array buffer, or, with no array
// buffer bound, those in client memory from `first`.
inline void setV3F_C4B_T2FPointers(const V3F_C4B_T2F* first = nullptr) {
  constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
  // As integers: with no records given, the members' offsets are the buffer offsets.
  const auto base = reinterpret_cast<uintptr_t>(first);
  auto at = [base](size_t member) { return reinterpret_cast<const GLvoid*>(base + member); };
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(V3F_C4B_T2F, vertices)));
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(V3F_C4B_T2F, colors)));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(V3F_C4B_T2F, texCoords)));
}

// The index list of `quadCount` quads laid out as V3F_C4B_T2F_Quad (tl, bl, tr, br): six
// indices a quad, the triangles 0 1 2 and 3 2 1 of its four vertices.
inline void fillQuadIndices(GLushort* out, size_t quadCount) {
  for (size_t quad = 0; quad < quadCount; ++quad) {
    auto first = static_cast<GLushort>(quad * 4);
    GLushort* index = &out[quad * 6];
    index[0] = first;
    index[1] = first + 1;
    index[2] = first + 2;
    index[3] = first + 3;
    index[4] = first + 2;
    index[5] = first + 1;
  }
}

}  // namespace gx
