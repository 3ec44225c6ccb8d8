// The checked zip reader of the hot updaters: any archive unpacked into a scratch folder. Its
// entries must stay inside that folder whatever their names, kinds and sizes.
#include <filesystem>

#include "FuzzSupport.h"
#include "network/UpdateFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  const std::string zip = gxfuzz::scratchFile("package.zip", data, size);
  const std::string destination = zip + ".unpacked/";
  std::filesystem::create_directories(destination);
  std::string error;
  const size_t slash = zip.find_last_of('/');
  gx::extension::update_files::unpackArchive(zip.substr(0, slash + 1), zip.substr(slash + 1),
                                             zip.substr(slash + 1) + ".unpacked/", &error);
  std::filesystem::remove_all(destination);
  std::filesystem::remove(zip);
  return 0;
}
