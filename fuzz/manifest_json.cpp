// Hot-update manifests and version files: the full load and the version load of any text,
// then what an updater does with a loaded manifest (diff, resume list, states, saving).
#include <filesystem>

#include "FuzzSupport.h"
#include "network/Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  const std::string path = gxfuzz::scratchFile("project.manifest", data, size);
  auto* manifest = new gx::extension::Manifest();
  manifest->parse(path);
  auto* version = new gx::extension::Manifest();
  version->parseVersion(path);
  manifest->versionEquals(version);
  if (manifest->isLoaded()) {
    manifest->genDiff(version);
    gx::extension::Downloader::DownloadUnits units;
    manifest->genResumeAssetsList(&units);
    manifest->getSearchPaths();
    for (const auto& entry : units) {
      manifest->setAssetDownloadState(entry.first, gx::extension::Manifest::DownloadState::ASSET_DONE);
    }
    manifest->saveToFile(path + ".saved");
  }
  version->release();
  manifest->release();
  std::filesystem::remove(path + ".saved");
  return 0;
}
