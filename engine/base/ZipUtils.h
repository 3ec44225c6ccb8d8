// In-memory decompression for the engine's loaders: zlib and gzip streams inflated into a
// growing buffer (particle images, tile-map layers, gzip-wrapped textures) and the ".ccz"
// texture container, plain or masked with the key stream that the shell's key parts
// derive. Every result is bounded by the inflate limit, so a small hostile file cannot make
// the engine allocate without end. All functions are static; they are safe to call from the
// texture loader thread while the main thread uses them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace gx {

class ZipUtils {
 public:
  // Inflates a zlib or gzip stream (the header is detected). Gives the inflated length and
  // sets *out to a buffer released with free; on any failure gives 0 with *out null.
  static ssize_t inflateMemory(unsigned char* in, ssize_t inLength, unsigned char** out);

  // The same, starting with an output buffer of lengthHint bytes, doubled whenever full.
  static ssize_t inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                       ssize_t lengthHint);

  // The form under the two above: gives a zlib status (Z_OK on success) and stores the buffer
  // and its length; on failure *out is null and *outLength 0.
  static int inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                   ssize_t* outLength, ssize_t lengthHint);

  // The inflate under all of the above, with its limit given: inflates a zlib or gzip stream
  // into a buffer released with free, started at `lengthHint` bytes and doubled while the
  // stream goes on, never past `limit` bytes. More output than that fails the call, unless
  // `keepFirst` is set: then the first `limit` bytes are the result and the rest of the
  // stream is never inflated (a reader that knows how much it needs). Gives a zlib status
  // (Z_OK on success); on failure *out is null and *outLength 0.
  static int inflateMemoryWithLimit(const unsigned char* in, size_t inLength, unsigned char** out,
                                    size_t* outLength, size_t lengthHint, size_t limit, bool keepFirst);

  // A gzip stream begins with 0x1F 0x8B.
  static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);

  // At least a whole container header, beginning with "CCZ!" (plain) or "CCZp" (masked).
  static bool isCCZBuffer(const unsigned char* buffer, ssize_t length);

  // Unpacks a ".ccz" container. Gives the uncompressed length and sets *out to a buffer
  // released with free, or gives -1 with *out null. A masked container is unmasked in place:
  // the buffer's bytes from offset 12 on change.
  static int inflateCCZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out);

  // Sets one of the four parts (index 0 to 3) of the masked container's key. A changed
  // part makes the next masked container derive the key stream anew.
  static void setPvrEncryptionKeyPart(int index, unsigned int value);

  // The largest result any inflate here may produce (256 MiB unless set). Larger results
  // fail with a logged message. Values are kept between 1 byte and INT32_MAX.
  static void setInflateLimit(size_t bytes);
  static size_t getInflateLimit();

  // The hint that inflateMemory starts from.
  static constexpr ssize_t kDefaultInflateHint = 256 * 1024;
  static constexpr size_t kDefaultInflateLimit = size_t(256) * 1024 * 1024;

 private:
  // Derives the key stream when it is stale, then unmasks a container's bytes from offset
  // 12 on. Serialised: two loader threads never derive at once.
  static void unmaskContainer(unsigned char* buffer, size_t length);

  static unsigned int s_uEncryptedPvrKeyParts[4];  // the key, part 0 first; set by the shell
  static unsigned int s_uEncryptionKey[1024];      // the key stream the parts derive
  static bool s_bEncryptionKeyIsValid;             // whether the stream matches the parts
};

}  // namespace gx
