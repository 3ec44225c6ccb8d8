// The TGA-driven tile map's reading of its index image: decoding through the TGA reader,
// the 24-bit check and the count of non-empty cells.
#include <cstddef>
#include <cstdint>

#include "2d/TileMapAtlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gx::sImageTGA* map = gx::TileMapAtlas::readMap(data, static_cast<ssize_t>(size), "fuzz");
  if (map != nullptr) gx::TileMapAtlas::countItems(map);
  gx::tgaDestroy(map);
  return 0;
}
