// The TMX reader over an external tileset file: the input is written as a tileset that a
// fixed map names, so the nested parse (and its refusal of further tileset references)
// sees every input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "2d/TMXXMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/gx-fuzz-tsx-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made != nullptr ? made : "/tmp");
  }();
  FILE* file = std::fopen((folder + "/input.tsx").c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  static const std::string map =
      "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
      "<tileset firstgid=\"1\" source=\"input.tsx\"/>"
      "<layer name=\"l\" width=\"2\" height=\"1\"><data "
      "encoding=\"base64\">AQAAAAIAAAA=</data></layer></map>";
  auto* info = new gx::TMXMapInfo();
  info->initWithXML(map, folder);
  info->release();
  return 0;
}
