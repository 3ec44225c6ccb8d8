// A bounds-checked cursor over bytes held in memory, for the readers of binary file
// formats. Every read checks that the bytes are there; a read past the end gives zero,
// leaves the position where it was and marks the reader failed for good, so a reader can
// take a whole header field by field and check `ok()` once. It lives in the host, the
// bottom layer, so that the host's own readers (property lists) and the engine's share it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

class ByteReader {
 public:
  ByteReader(const unsigned char* data, size_t size) : _data(data), _size(data ? size : 0) {}

  bool ok() const { return _ok; }
  size_t position() const { return _position; }
  size_t size() const { return _size; }
  size_t remaining() const { return _size - _position; }
  const unsigned char* data() const { return _data; }

  // Moves to an absolute offset (at most the size).
  bool seek(size_t offset) {
    if (!_ok || offset > _size) return fail();
    _position = offset;
    return true;
  }
  bool skip(size_t count) { return count <= remaining() ? seek(_position + count) : fail(); }

  // The next `count` bytes, or null (and failed) when fewer remain.
  const unsigned char* take(size_t count) {
    if (!_ok || count > remaining()) {
      fail();
      return nullptr;
    }
    const unsigned char* start = _data + _position;
    _position += count;
    return start;
  }

  uint8_t readU8() { return static_cast<uint8_t>(readLittle(1)); }
  uint16_t readU16LE() { return static_cast<uint16_t>(readLittle(2)); }
  uint32_t readU32LE() { return static_cast<uint32_t>(readLittle(4)); }
  uint64_t readU64LE() { return readLittle(8); }
  uint16_t readU16BE() { return static_cast<uint16_t>(readBig(2)); }
  uint32_t readU32BE() { return static_cast<uint32_t>(readBig(4)); }
  // A big-endian number of 1 to 8 bytes, the width being data (binary property lists); any
  // other width fails.
  uint64_t readUBE(size_t width) {
    if (width == 0 || width > 8) {
      fail();
      return 0;
    }
    return readBig(width);
  }

 private:
  uint64_t readLittle(size_t count) {
    const unsigned char* bytes = take(count);
    uint64_t value = 0;
    for (size_t i = bytes ? count : 0; i > 0; --i) value = (value << 8) | bytes[i - 1];
    return value;
  }
  uint64_t readBig(size_t count) {
    const unsigned char* bytes = take(count);
    uint64_t value = 0;
    for (size_t i = 0; bytes && i < count; ++i) value = (value << 8) | bytes[i];
    return value;
  }
  bool fail() {
    _ok = false;
    return false;
  }

  const unsigned char* _data;  // not owned
  size_t _size;
  size_t _position = 0;
  bool _ok = true;  // false after the first read past the end
};

}  // namespace host
