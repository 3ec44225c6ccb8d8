// An array of plain elements kept in memory mapped from the system instead of the heap, for a
// large buffer that grows while it is being filled (the renderer's world quads). Its pages
// become resident only once written, and growing remaps them: no element is copied and no
// freed copy stays behind. A heap array grown by doubling while a large scene's first frame
// fills it keeps every earlier, fully written copy resident (the engine's heap settings hand
// nothing freed back to the system), which costs about as much again as the array itself.
#pragma once

#include <cstddef>
#include <type_traits>

namespace gx {

namespace mapped_memory {
// `bytes` (whole pages) of zeroed memory; throws std::bad_alloc when the system refuses.
void* map(size_t bytes);
// The pages at `data` (`oldBytes`) grown to `newBytes` (whole pages), contents kept, possibly
// moved;
// throws std::bad_alloc when the system refuses (the old pages are then still valid).
void* remap(void* data, size_t oldBytes, size_t newBytes);
void unmap(void* data, size_t bytes);
// The bytes of whole pages that hold at least `bytes`.
size_t roundToPages(size_t bytes);
}  // namespace mapped_memory

template <class T>
class MappedArray {
  static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                "pages are moved and dropped as they are");

 public:
  MappedArray() = default;
  MappedArray(const MappedArray&) = delete;
  MappedArray& operator=(const MappedArray&) = delete;
  ~MappedArray() {
    if (_data != nullptr) mapped_memory::unmap(_data, _bytes);
  }

  size_t capacity() const { return _capacity; }
  T* data() { return _data; }
  T& operator[](size_t index) { return _data[index]; }
  const T& operator[](size_t index) const { return _data[index]; }

  // Room for at least `count` elements, keeping the ones there; the capacity at least doubles
  // (only address space: pages nobody writes cost nothing).
  void reserve(size_t count) {
    if (count <= _capacity) return;
    const size_t bytes = mapped_memory::roundToPages(sizeof(T) * (count > 2 * _capacity ? count : 2 * _capacity));
    _data = static_cast<T*>(_data == nullptr ? mapped_memory::map(bytes) : mapped_memory::remap(_data, _bytes, bytes));
    _bytes = bytes;
    _capacity = bytes / sizeof(T);
  }

 private:
  T* _data = nullptr;
  size_t _bytes = 0;     // of the mapping, whole pages
  size_t _capacity = 0;  // whole elements in those bytes
};

}  // namespace gx
