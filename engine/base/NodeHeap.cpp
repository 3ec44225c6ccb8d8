/*
 * Hands out aligned blocks by size class: a request is rounded up to a multiple of 64 bytes,
 * reuses a freed block of that class if there is one, and otherwise takes the next piece of the
 * class's current slab. Since free works out the class from the size again, it must be given the
 * byte count that allocate got.
 */
#include "base/NodeHeap.h"

#include <cstdlib>
#include <new>

namespace gx {

NodeHeap::~NodeHeap() {
  for (void* slab : _slabs) std::free(slab);
}

NodeHeap& NodeHeap::shared() {
  // Never destroyed: nodes that outlive static destruction may still be freed into it.
  static NodeHeap* heap = new NodeHeap();
  return *heap;
}

void* NodeHeap::allocate(size_t bytes) noexcept {
  if (bytes == 0) bytes = 1;
  const size_t size = rounded(bytes);
  if (size > kLargestPooled) return std::aligned_alloc(kAlignment, size);
  std::lock_guard<std::mutex> hold(_lock);
  // 100 bytes round up to 128 and use index 1; 2048 bytes use the last, index 31.
  SizeClass& blocks = _classes[size / kAlignment - 1];
  if (blocks.freed != nullptr) {
    FreeBlock* block = blocks.freed;
    blocks.freed = block->next;
    return block;
  }
  if (static_cast<size_t>(blocks.end - blocks.next) < size) {
    // The slab's remainder (less than one block) is left unused.
    void* slab = std::aligned_alloc(kAlignment, kSlabBytes);
    if (slab == nullptr) return nullptr;
    try {
      _slabs.push_back(slab);
    } catch (const std::bad_alloc&) {
      std::free(slab);
      return nullptr;
    }
    blocks.next = static_cast<char*>(slab);
    blocks.end = blocks.next + kSlabBytes;
  }
  void* block = blocks.next;
  blocks.next += size;
  return block;
}

void NodeHeap::free(void* block, size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes == 0) bytes = 1;
  const size_t size = rounded(bytes);
  if (size > kLargestPooled) {
    std::free(block);
    return;
  }
  std::lock_guard<std::mutex> hold(_lock);
  SizeClass& blocks = _classes[size / kAlignment - 1];
  // The link is written into the freed block itself, overwriting its old contents.
  blocks.freed = new (block) FreeBlock{blocks.freed};
}

}  // namespace gx
