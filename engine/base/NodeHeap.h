// Where nodes live. A node is aligned to a cache line (see Node), and the C library's aligned
// allocation pays for that with a padding piece on either side of every block that only small
// allocations can take again: about a line and a half per node, several megabytes in a scene
// of tens of thousands of sprites. The node heap packs nodes of one size side by side in
// slabs, each on its own line, and keeps freed places for the next node of that size.
//
// One lock guards it: nodes are made on the main thread, but nothing here depends on that.
// Under AddressSanitizer nodes bypass it (Node's operator new), so the sanitizer keeps its
// red zones and use-after-free checks around every node.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace gx {

class NodeHeap {
 public:
  static constexpr size_t kAlignment = 64;
  // Blocks larger than this come from the C library as before (few nodes are that big).
  static constexpr size_t kLargestPooled = 2048;

  NodeHeap() = default;
  NodeHeap(const NodeHeap&) = delete;
  NodeHeap& operator=(const NodeHeap&) = delete;
  // Gives the slabs back; every block must have been freed.
  ~NodeHeap();

  // The process's heap of nodes.
  static NodeHeap& shared();

  // `bytes` aligned to kAlignment; null when there is no memory.
  void* allocate(size_t bytes) noexcept;
  // Frees a block of `bytes` that allocate gave.
  void free(void* block, size_t bytes) noexcept;

 private:
  // A free place holds the next one.
  struct FreeBlock {
    FreeBlock* next;
  };
  // Blocks of one size: freed ones first, then the untouched rest of the newest slab.
  struct SizeClass {
    FreeBlock* freed = nullptr;
    char* next = nullptr;
    char* end = nullptr;
  };
  static constexpr size_t kClassCount = kLargestPooled / kAlignment;
  static constexpr size_t kSlabBytes = 64 * 1024;

  static size_t rounded(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

  std::mutex _lock;
  SizeClass _classes[kClassCount];
  std::vector<void*> _slabs;  // owned, given back by the destructor
};

}  // namespace gx
