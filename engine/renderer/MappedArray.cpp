/*
 * Maps, grows and drops private anonymous memory through the Linux calls, turning a refusal into
 * std::bad_alloc; callers pass the mapped size back in, since nothing here records it.
 */
#include "renderer/MappedArray.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace gx {
namespace mapped_memory {

size_t roundToPages(size_t bytes) {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, 5000 bytes give 9095 / 4096 = 2 pages, so 8192; 0 stays 0.
  return (bytes + page - 1) / page * page;
}

void* map(size_t bytes) {
  void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  return data;
}

void* remap(void* data, size_t oldBytes, size_t newBytes) {
  // The kernel moves the page tables, not the bytes.
  void* moved = mremap(data, oldBytes, newBytes, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  return moved;
}

void unmap(void* data, size_t bytes) { munmap(data, bytes); }

}  // namespace mapped_memory
}  // namespace gx
