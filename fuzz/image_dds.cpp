/*
 * Passes the input to the shared image decoding helper as S3TC.
 */
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return gxfuzz::decodeImageAs(gx::Image::Format::S3TC, data, size);
}
