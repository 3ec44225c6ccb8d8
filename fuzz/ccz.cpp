// ".ccz" texture containers, plain and masked. The key is the one the test containers were
// masked with, so a masked seed unpacks and the fuzzer gets past the mask into the stream.
#include <vector>

#include "FuzzSupport.h"
#include "base/ZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  static const bool keyed = [] {
    const unsigned int parts[4] = {0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321};
    for (int i = 0; i < 4; ++i) gx::ZipUtils::setPvrEncryptionKeyPart(i, parts[i]);
    return true;
  }();
  (void)keyed;
  // Unmasking works in place.
  std::vector<unsigned char> container(data, data + size);
  unsigned char* unpacked = nullptr;
  gx::ZipUtils::inflateCCZBuffer(container.data(), static_cast<ssize_t>(container.size()), &unpacked);
  free(unpacked);
  return 0;
}
