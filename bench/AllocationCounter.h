// Counts the heap allocations of a benchmark program, so a benchmark can report how many its
// steady state makes (the frame's hot paths must make none). Each thread counts its own, and
// allocations() is the calling thread's: the driver's and the engine's worker threads go on
// with their own work meanwhile and are not what the measured code asked for. Include it in
// exactly one source of the program: it replaces the global allocation functions.
#pragma once

#include <cstdlib>
#include <new>

// GCC pairs the malloc inside the replaced operator new with the free inside the replaced
// operator delete at inlined call sites and calls them mismatched; they are a matched pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace gxbench {
inline thread_local long threadAllocations = 0;
// The allocations the calling thread has made so far.
inline long allocations() {
  return threadAllocations;
}
}  // namespace gxbench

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
