/*
 * Feeds the raw input to the Base64 decoder, then frees whatever buffer it returned.
 */
#include "FuzzSupport.h"
#include "base/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  unsigned char* decoded = nullptr;
  gx::base64Decode(data, static_cast<unsigned int>(size), &decoded);
  free(decoded);
  return 0;
}
