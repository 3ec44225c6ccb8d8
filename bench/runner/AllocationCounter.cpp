// The benchmark program's global allocation functions, replaced to count each thread's
// allocations (bench/AllocationCounter.h). A replacement belongs to the whole program, so it is
// defined here once, not in the sources that read the count.
#include "bench/AllocationCounter.h"

#include <cstdlib>
#include <new>

// GCC pairs the malloc inside the replaced operator new with the free inside the replaced
// operator delete at inlined call sites and calls them mismatched; they are a matched pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  ++gxbench::threadAllocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++gxbench::threadAllocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
