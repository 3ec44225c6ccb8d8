// Members of a zip archive read by name, as the file utilities read them for the loaders. The
// names are those of the seed archives, so damage to their headers and streams is reached.
#include "FuzzSupport.h"
#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
  const gxfuzz::MemoryFile archive(data, size);
  for (const char* member : {"docs/readme.txt", "stored.bin", "empty.txt"}) {
    ssize_t length = 0;
    free(gx::FileUtils::getInstance()->getFileDataFromZip(archive.path(), member, &length));
  }
  return 0;
}
