// The TMX reader over map text: XML, base64, zlib and gzip layer data, objects and
// properties. External tilesets it names are looked up beside the corpus (and mostly
// missing), which the reader must survive too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/TMXXMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* map = new gx::TMXMapInfo();
  map->initWithXML(std::string(reinterpret_cast<const char*>(data), size), "fuzz-resources");
  map->release();
  return 0;
}
