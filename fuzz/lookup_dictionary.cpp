// The file utilities' lookup dictionary (name aliases), read from a property-list file.
#include "FuzzSupport.h"
#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
  const gxfuzz::MemoryFile list(data, size);
  gx::FileUtils* files = gx::FileUtils::getInstance();
  files->loadFilenameLookupDictionaryFromFile(list.path());
  files->fullPathForFilename("alias.txt");
  files->setFilenameLookupDictionary(gx::ValueMap());
  return 0;
}
