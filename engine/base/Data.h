// gx::Data is an owned byte buffer: what file reads return and decoders consume. The
// bytes come from malloc (or calloc/realloc) and are freed with free, so a reader can fill
// a buffer and hand it over with fastSet. An empty Data (null buffer or size 0) means that
// nothing was read. A plain value type.
#pragma once

#include <sys/types.h>

namespace gx {

class Data {
 public:
  // A shared empty buffer for functions that must return a reference they do not have.
  static const Data Null;

  Data() = default;
  Data(const Data& other);
  Data(Data&& other) noexcept;
  ~Data();

  Data& operator=(const Data& other);
  Data& operator=(Data&& other) noexcept;

  unsigned char* getBytes() const { return _bytes; }
  ssize_t getSize() const { return _size; }

  // Replaces the contents with a copy of the bytes; a size of 0 or less leaves it empty.
  void copy(const unsigned char* bytes, ssize_t size);

  // Adopts a malloc'ed buffer without copying; the Data frees it later. Nothing held
  // before is freed, so the Data should be empty.
  void fastSet(unsigned char* bytes, ssize_t size);

  // Frees the buffer and becomes empty.
  void clear();

  // Gives the buffer up to the caller (who frees it with free) and becomes empty.
  unsigned char* takeBuffer(ssize_t* size = nullptr);

  // True when there is no buffer or it has no bytes.
  bool isNull() const { return _bytes == nullptr || _size <= 0; }

 private:
  // malloc'ed bytes owned by this object; null when empty.
  unsigned char* _bytes = nullptr;
  // Number of bytes; 0 when empty.
  ssize_t _size = 0;
};

}  // namespace gx
