// 1.x UI layouts in the binary form: the loader's checks, the current reader's binary road,
// the widget readers' binary passes and the binary "animation" section.
#include "UILayoutFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::readUILayout("input.csb", data, size);
  return 0;
}
