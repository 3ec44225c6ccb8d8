// The user-defaults store opening the file it keeps. A file it cannot read is moved aside, so
// each input gets a fresh path in a folder of its own.
#include <filesystem>

#include "FuzzSupport.h"
#include "host/DefaultsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  const std::string path = gxfuzz::scratchFile("defaults.plist", data, size);
  {
    host::DefaultsStore store(path);
    store.boolForKey("sound");
    store.intForKey("level");
    store.floatForKey("volume");
    store.doubleForKey("score");
    store.stringForKey("name");
  }
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".corrupt");
  return 0;
}
