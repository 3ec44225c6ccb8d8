/*
 * Hands arbitrary bytes, zeros included, to the shell settings parser as one string.
 */
#include <string>

#include "FuzzSupport.h"
#include "shell/ShellSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  gx::ShellSettings::parse(std::string(reinterpret_cast<const char*>(data), size), "settings.json");
  return 0;
}
