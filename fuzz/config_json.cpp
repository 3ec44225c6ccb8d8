/*
 * Parses the input as the text of the shell's JSON configuration.
 */
#include <string>

#include "FuzzSupport.h"
#include "shell/SimpleConfigParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
  // The explicit length keeps embedded zero bytes and needs no terminator.
  SimpleConfigParser::getInstance()->parseConfig(std::string(reinterpret_cast<const char*>(data), size),
                                                 "config.json");
  return 0;
}
