#include "base/ZipUtils.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <zlib.h>

#include "base/ByteReader.h"
#include "base/Console.h"

namespace gx {

unsigned int ZipUtils::s_uEncryptedPvrKeyParts[4] = {0, 0, 0, 0};
unsigned int ZipUtils::s_uEncryptionKey[1024] = {};
bool ZipUtils::s_bEncryptionKeyIsValid = false;

namespace {

// ---------------------------------------------------------------------------
// Settings and shared state
// ---------------------------------------------------------------------------

std::atomic<size_t> s_inflateLimit{ZipUtils::kDefaultInflateLimit};

// Guards the key parts and the key stream: loader threads unmask while others may too.
std::mutex& keyMutex() {
  static std::mutex mutex;
  return mutex;
}

// ".ccz" header layout: 4-byte signature, u16 compression type, u16 version, 4 reserved
// bytes, u32 uncompressed length; all big-endian.
constexpr size_t kCCZHeaderSize = 16;
constexpr size_t kMaskedFrom = 12;  // a masked container is masked from the length field on
constexpr unsigned char kPlainSignature[4] = {'C', 'C', 'Z', '!'};
constexpr unsigned char kMaskedSignature[4] = {'C', 'C', 'Z', 'p'};
constexpr unsigned kPlainMaxVersion = 2;
constexpr unsigned kCompressionZlib = 0;

// Deflate cannot expand by more than this factor (a run of one byte repeated), so a declared
// length beyond payload x factor can only be a lie, caught before anything is allocated.
constexpr uint64_t kMaxDeflateRatio = 1032;

// The key stream: 1024 words; the first 512 stream words mask the first 512 data words,
// then one data word in every 64 takes the next stream word.
constexpr size_t kKeyStreamWords = 1024;
constexpr size_t kFullyMaskedWords = 512;
constexpr size_t kSparseMaskDistance = 64;

// XXTEA (the corrected block TEA) enciphering a block in place under a 128-bit key.
void xxteaEncipher(uint32_t* block, size_t words, const uint32_t key[4]) {
  constexpr uint32_t kDelta = 0x9e3779b9;
  unsigned rounds = 6 + 52 / static_cast<unsigned>(words);
  uint32_t sum = 0;
  uint32_t z = block[words - 1];
  do {
    sum += kDelta;
    uint32_t e = (sum >> 2) & 3;
    for (size_t p = 0; p < words; ++p) {
      uint32_t y = block[(p + 1) % words];
      uint32_t mx = (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
      z = block[p] += mx;
    }
  } while (--rounds);
}

// Ends the stream, releases the buffer and reports the failure with no output.
int failInflate(z_stream& stream, unsigned char* buffer, int status, unsigned char** out,
                size_t* outLength) {
  inflateEnd(&stream);
  std::free(buffer);
  *out = nullptr;
  *outLength = 0;
  return status;
}

}  // namespace

// ---------------------------------------------------------------------------
// Inflating zlib and gzip streams
// ---------------------------------------------------------------------------

void ZipUtils::setInflateLimit(size_t bytes) {
  s_inflateLimit = std::clamp<size_t>(bytes, 1, INT32_MAX);
}

size_t ZipUtils::getInflateLimit() {
  return s_inflateLimit;
}

int ZipUtils::inflateMemoryWithLimit(const unsigned char* in, size_t inLength, unsigned char** out,
                                     size_t* outLength, size_t lengthHint, size_t limit, bool keepFirst) {
  *out = nullptr;
  *outLength = 0;
  if (in == nullptr || inLength > UINT_MAX) {
    gx::log("ZipUtils: no input to inflate");
    return Z_STREAM_ERROR;
  }
  if (limit == 0 || limit > UINT_MAX) {
    gx::log("ZipUtils: no output limit of %zu bytes", limit);
    return Z_STREAM_ERROR;
  }
  size_t bufferSize = std::clamp<size_t>(lengthHint, 1, limit);
  auto* buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
  if (buffer == nullptr) return Z_MEM_ERROR;

  z_stream stream{};
  stream.next_in = const_cast<unsigned char*>(in);  // zlib never writes through next_in
  stream.avail_in = static_cast<uInt>(inLength);
  stream.next_out = buffer;
  stream.avail_out = static_cast<uInt>(bufferSize);
  // 15 window bits, +32: a zlib or a gzip header, whichever is there.
  int status = inflateInit2(&stream, 15 + 32);
  if (status != Z_OK) {
    std::free(buffer);
    return status;
  }

  for (;;) {
    status = inflate(&stream, Z_NO_FLUSH);
    const bool full = stream.avail_out == 0 && bufferSize >= limit;
    if (status == Z_STREAM_END || (full && keepFirst && status == Z_OK)) {
      *outLength = bufferSize - stream.avail_out;
      *out = buffer;
      return inflateEnd(&stream);
    }
    if (status == Z_NEED_DICT) return failInflate(stream, buffer, Z_DATA_ERROR, out, outLength);
    if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
      gx::log("ZipUtils: corrupt compressed data");
      return failInflate(stream, buffer, status, out, outLength);
    }
    if (stream.avail_out == 0) {
      if (full) {
        gx::log("ZipUtils: inflated data exceeds the limit of %zu bytes", limit);
        return failInflate(stream, buffer, Z_MEM_ERROR, out, outLength);
      }
      size_t grown = bufferSize > limit / 2 ? limit : bufferSize * 2;
      auto* larger = static_cast<unsigned char*>(std::realloc(buffer, grown));
      if (larger == nullptr) return failInflate(stream, buffer, Z_MEM_ERROR, out, outLength);
      buffer = larger;
      stream.next_out = buffer + bufferSize;
      stream.avail_out = static_cast<uInt>(grown - bufferSize);
      bufferSize = grown;
      continue;
    }
    // Output space is left but nothing more comes: the stream was cut short.
    gx::log("ZipUtils: compressed data ends early");
    return failInflate(stream, buffer, Z_BUF_ERROR, out, outLength);
  }
}

int ZipUtils::inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                    ssize_t* outLength, ssize_t lengthHint) {
  *out = nullptr;
  *outLength = 0;
  if (inLength < 0) {
    gx::log("ZipUtils: no input to inflate");
    return Z_STREAM_ERROR;
  }
  size_t length = 0;
  const int status = inflateMemoryWithLimit(in, static_cast<size_t>(inLength), out, &length,
                                            lengthHint > 0 ? static_cast<size_t>(lengthHint) : 1,
                                            getInflateLimit(), false);
  *outLength = static_cast<ssize_t>(length);
  return status;
}

ssize_t ZipUtils::inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t lengthHint) {
  ssize_t outLength = 0;
  inflateMemoryWithHint(in, inLength, out, &outLength, lengthHint);
  return outLength;
}

ssize_t ZipUtils::inflateMemory(unsigned char* in, ssize_t inLength, unsigned char** out) {
  return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

// ---------------------------------------------------------------------------
// The ".ccz" container
// ---------------------------------------------------------------------------

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
  return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isCCZBuffer(const unsigned char* buffer, ssize_t length) {
  if (buffer == nullptr || length < ssize_t(kCCZHeaderSize)) return false;
  return std::memcmp(buffer, kPlainSignature, 4) == 0 || std::memcmp(buffer, kMaskedSignature, 4) == 0;
}

void ZipUtils::setPvrEncryptionKeyPart(int index, unsigned int value) {
  if (index < 0 || index > 3) {
    gx::log("ZipUtils: no key part %d", index);
    return;
  }
  std::lock_guard<std::mutex> lock(keyMutex());
  if (s_uEncryptedPvrKeyParts[index] == value) return;
  s_uEncryptedPvrKeyParts[index] = value;
  s_bEncryptionKeyIsValid = false;
}

void ZipUtils::unmaskContainer(unsigned char* buffer, size_t length) {
  std::lock_guard<std::mutex> lock(keyMutex());
  if (!s_bEncryptionKeyIsValid) {
    // The stream depends on the parts alone: always derived from a zero block.
    std::fill(std::begin(s_uEncryptionKey), std::end(s_uEncryptionKey), 0u);
    xxteaEncipher(s_uEncryptionKey, kKeyStreamWords, s_uEncryptedPvrKeyParts);
    s_bEncryptionKeyIsValid = true;
  }
  unsigned char* words = buffer + kMaskedFrom;
  const size_t wordCount = (length - kMaskedFrom) / 4;
  size_t keyIndex = 0;
  auto unmaskWord = [&](size_t position) {
    // The stream word is xored over the data word as stored, little-endian: byte by byte.
    unsigned char* word = words + 4 * position;
    const uint32_t key = s_uEncryptionKey[keyIndex];
    for (int i = 0; i < 4; ++i) word[i] ^= static_cast<unsigned char>(key >> (8 * i));
    keyIndex = (keyIndex + 1) % kKeyStreamWords;
  };
  size_t position = 0;
  for (; position < wordCount && position < kFullyMaskedWords; ++position) unmaskWord(position);
  for (; position < wordCount; position += kSparseMaskDistance) unmaskWord(position);
}

int ZipUtils::inflateCCZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out) {
  *out = nullptr;
  if (!isCCZBuffer(buffer, length)) {
    gx::log("ZipUtils: not a ccz container");
    return -1;
  }
  const bool masked = std::memcmp(buffer, kMaskedSignature, 4) == 0;
  ByteReader header(buffer, kCCZHeaderSize);
  header.skip(sizeof(kPlainSignature));
  const unsigned compression = header.readU16BE();
  const unsigned version = header.readU16BE();
  const unsigned maxVersion = masked ? 0 : kPlainMaxVersion;
  if (compression != kCompressionZlib || version > maxVersion) {
    gx::log("ZipUtils: unsupported ccz container (compression %u, version %u)", compression, version);
    return -1;
  }
  if (masked) unmaskContainer(buffer, size_t(length));

  // Read after unmasking: the length field is masked too.
  header.seek(kMaskedFrom);
  const uint32_t declared = header.readU32BE();
  const uint64_t payloadLength = uint64_t(length) - kCCZHeaderSize;
  const size_t limit = getInflateLimit();
  if (declared == 0 || declared > limit || declared > payloadLength * kMaxDeflateRatio) {
    gx::log("ZipUtils: ccz declares %u bytes from a payload of %llu bytes (limit %zu)", declared,
            static_cast<unsigned long long>(payloadLength), limit);
    return -1;
  }
  auto* result = static_cast<unsigned char*>(std::malloc(declared));
  if (result == nullptr) return -1;
  uLongf inflated = declared;
  int status = uncompress(result, &inflated, buffer + kCCZHeaderSize, static_cast<uLong>(payloadLength));
  // A stream that ends before the declared length is as broken as one that overruns it.
  if (status != Z_OK || inflated != declared) {
    gx::log("ZipUtils: ccz payload does not inflate to its declared %u bytes", declared);
    std::free(result);
    return -1;
  }
  *out = result;
  return static_cast<int>(declared);
}

}  // namespace gx
