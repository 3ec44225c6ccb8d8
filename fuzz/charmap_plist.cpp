// Character-map descriptions: a property list read into the cell grid a character-map font
// and LabelAtlas use.
#include <cstdint>
#include <string>

#include "2d/FontCharMap.h"
#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const gx::ValueMap dictionary = gx::FileUtils::getInstance()->getValueMapFromData(
      reinterpret_cast<const char*>(data), static_cast<int>(size));
  const gx::CharMapDescription description = gx::readCharMapDescription(dictionary, "fuzz/maps/map.plist");
  (void)description;
  return 0;
}
