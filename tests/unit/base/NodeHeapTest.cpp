// The node heap: blocks on their alignment that never overlap, within one slab and across
// slabs, freed places given to the next block of their size, and blocks too large for it
// from the C library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "base/NodeHeap.h"

namespace {

bool aligned(const void* block) { return reinterpret_cast<uintptr_t>(block) % gx::NodeHeap::kAlignment == 0; }

}  // namespace

TEST(NodeHeap, BlocksAreAlignedAndKeepTheirBytesAcrossSlabsAndSizes) {
  gx::NodeHeap heap;
  struct Block {
    unsigned char* bytes;
    size_t size;
  };
  std::vector<Block> blocks;
  // 640 bytes fill a slab after about a hundred blocks; the sizes share no class with it.
  const size_t sizes[] = {640, 64, 1, 576, 2048, 2049, 100000};
  for (size_t size : sizes) {
    for (int i = 0; i < 300; ++i) {
      auto* bytes = static_cast<unsigned char*>(heap.allocate(size));
      ASSERT_NE(bytes, nullptr);
      ASSERT_TRUE(aligned(bytes)) << size;
      std::memset(bytes, static_cast<int>(blocks.size() % 251), size);
      blocks.push_back({bytes, size});
    }
  }
  for (size_t b = 0; b < blocks.size(); ++b) {
    const unsigned char* begin = blocks[b].bytes;
    const unsigned char* end = begin + blocks[b].size;
    const unsigned char* changed = std::find_if(begin, end, [b](unsigned char byte) { return byte != b % 251; });
    ASSERT_EQ(changed, end) << "block " << b << " of " << blocks[b].size << " bytes, byte " << (changed - begin);
  }
  for (const Block& block : blocks) heap.free(block.bytes, block.size);
}

TEST(NodeHeap, FreedPlacesGoToTheNextBlocksOfTheirSizeOnly) {
  gx::NodeHeap heap;
  void* a = heap.allocate(640);
  void* b = heap.allocate(640);
  void* small = heap.allocate(64);
  heap.free(a, 640);
  heap.free(b, 640);
  // A block of another size does not take them, and sizes that round alike share them.
  void* other = heap.allocate(128);
  EXPECT_NE(other, a);
  EXPECT_NE(other, b);
  const std::set<void*> freed = {a, b};
  void* again1 = heap.allocate(600);
  void* again2 = heap.allocate(640);
  EXPECT_EQ(std::set<void*>({again1, again2}), freed);
  void* fresh = heap.allocate(640);
  EXPECT_EQ(freed.count(fresh), 0u);
  for (void* block : {again1, again2, fresh}) heap.free(block, 640);
  heap.free(small, 64);
  heap.free(other, 128);
}
