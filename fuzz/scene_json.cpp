// 1.x scenes in JSON: game objects, their components and the native triggers, through the
// scene reader's file entry.
#include "SceneFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::readScene("input.json", data, size);
  return 0;
}
