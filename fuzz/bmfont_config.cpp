// Bitmap-font descriptions, text and binary forms, parsed from memory.
#include <cstdint>
#include <string>

#include "2d/FontFNT.h"
#include "base/AutoreleasePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gx::BMFontConfiguration* configuration =
      gx::BMFontConfiguration::createWithData(data, size, "fuzz/font.fnt");
  if (configuration != nullptr) {
    size_t sum = 0;
    // Reading each definition's charID touches the parsed table itself, not just its size.
    for (const gx::_BMFontDef& definition : configuration->getFontDefinitions()) sum += definition.charID;
    sum += configuration->getKerningPairs().size() + configuration->getAtlasName().size();
    (void)sum;
  }
  // No main loop drains the autorelease pool here, so clearing it on each run keeps autoreleased
  // objects from piling up across inputs.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  return 0;
}
