// 1.x UI layouts in JSON: the version, both layout readers, the widget readers, custom
// classes and the "animation" section, through the layout reader's file entry.
#include "UILayoutFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::readUILayout("input.json", data, size);
  return 0;
}
