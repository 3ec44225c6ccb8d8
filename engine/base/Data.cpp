/*
 * Manages a single malloc'ed buffer whose pointer and size change together, so that moves and
 * takeBuffer leave the source empty and its destructor frees nothing.
 */
#include "base/Data.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/Console.h"

namespace gx {

const Data Data::Null;

Data::Data(const Data& other) {
  copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size) {
  other._bytes = nullptr;
  other._size = 0;
}

Data::~Data() {
  clear();
}

Data& Data::operator=(const Data& other) {
  // Self-assignment must be kept out, because copy frees the old buffer before it reads the
  // source.
  if (this != &other) copy(other._bytes, other._size);
  return *this;
}

Data& Data::operator=(Data&& other) noexcept {
  if (this != &other) {
    clear();
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
  }
  return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size) {
  clear();
  if (bytes == nullptr || size <= 0) return;
  auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
  // The old contents are already gone, so a failed allocation leaves the object empty.
  if (buffer == nullptr) {
    gx::log("Data: cannot allocate %zd bytes", size);
    return;
  }
  std::memcpy(buffer, bytes, static_cast<size_t>(size));
  _bytes = buffer;
  _size = size;
}

void Data::fastSet(unsigned char* bytes, ssize_t size) {
  _bytes = bytes;
  // A non-null buffer with no bytes is still kept, so clear frees it later.
  _size = bytes != nullptr && size > 0 ? size : 0;
}

void Data::clear() {
  std::free(_bytes);
  _bytes = nullptr;
  _size = 0;
}

unsigned char* Data::takeBuffer(ssize_t* size) {
  unsigned char* bytes = _bytes;
  if (size != nullptr) *size = _size;
  _bytes = nullptr;
  _size = 0;
  return bytes;
}

}  // namespace gx
