// The whole image entry: wrappers (".ccz", gzip), detection and whichever decoder it picks.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  gx::Image* image = new gx::Image();
  image->initWithImageData(data, static_cast<ssize_t>(size));
  image->release();
  return 0;
}
