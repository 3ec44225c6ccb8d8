// The page-mapped array behind the renderer's world quads: what was written survives every
// growth (the pages are remapped, not copied), and new room reads as zeros.
#include <gtest/gtest.h>

#include <cstdint>

#include "renderer/MappedArray.h"
#include "renderer/VertexTypes.h"

namespace {

uint32_t pattern(size_t i) { return static_cast<uint32_t>(i * 2654435761u); }

}  // namespace

TEST(MappedArray, KeepsEveryElementAcrossGrowthAndAddsZeroedRoom) {
  gx::MappedArray<uint32_t> values;
  EXPECT_EQ(values.capacity(), 0u);
  // Each step past the capacity remaps, through several doublings and one large jump.
  const size_t steps[] = {1, 1025, 4096, 9000, 300000};
  size_t written = 0;
  for (size_t count : steps) {
    values.reserve(count);
    ASSERT_GE(values.capacity(), count);
    for (size_t i = 0; i < written; ++i) ASSERT_EQ(values[i], pattern(i)) << "element " << i;
    for (size_t i = written; i < values.capacity(); ++i) ASSERT_EQ(values[i], 0u) << "element " << i;
    for (size_t i = written; i < count; ++i) values[i] = pattern(i);
    written = count;
  }
}

TEST(MappedArray, ReservingLessKeepsTheMappingAndGrowthAtLeastDoubles) {
  gx::MappedArray<gx::V3F_C4B_T2F_Quad> quads;
  quads.reserve(100);
  const size_t first = quads.capacity();
  gx::V3F_C4B_T2F_Quad* data = quads.data();
  quads[first - 1].br.vertices.x = 7;
  quads.reserve(first);
  EXPECT_EQ(quads.data(), data);
  EXPECT_EQ(quads.capacity(), first);
  quads.reserve(first + 1);
  EXPECT_GE(quads.capacity(), 2 * first);
  EXPECT_EQ(quads[first - 1].br.vertices.x, 7);
}
