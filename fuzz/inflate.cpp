// zlib and gzip streams, as the particle, tile-map and image loaders inflate them. A small
// starting buffer makes every stream of some size go through the growing path.
#include <vector>

#include "FuzzSupport.h"
#include "base/ZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  std::vector<unsigned char> input(data, data + size);
  unsigned char* inflated = nullptr;
  gx::ZipUtils::inflateMemoryWithHint(input.data(), static_cast<ssize_t>(input.size()), &inflated, 64);
  free(inflated);
  return 0;
}
