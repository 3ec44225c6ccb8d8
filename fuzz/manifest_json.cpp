// Hot-update manifests and version files: the full load and the version load of any text, then
// what an updater does with them. The input is a local manifest, optionally followed by a line
// "====" and the remote one (a single text stands for both): both are loaded, the remote one
// also as a version file, and the local one is compared and diffed against the remote one as an
// update does, its resume list made, its states set and it is saved.
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "network/Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  const std::vector<std::string> texts = gxfuzz::splitInput(data, size, 2);
  const std::string& localText = texts[0];
  // A single text stands for both.
  const std::string& remoteText = texts[1].empty() ? texts[0] : texts[1];
  const std::string path = gxfuzz::scratchFile("project.manifest", reinterpret_cast<const uint8_t*>(localText.data()),
                                               localText.size());
  const std::string remotePath = gxfuzz::scratchFile(
      "remote.manifest", reinterpret_cast<const uint8_t*>(remoteText.data()), remoteText.size());
  auto* manifest = new gx::extension::Manifest();
  manifest->parse(path);
  auto* remote = new gx::extension::Manifest();
  remote->parse(remotePath);
  auto* version = new gx::extension::Manifest();
  version->parseVersion(remotePath);
  manifest->versionEquals(version);
  manifest->versionEquals(remote);
  if (manifest->isLoaded()) {
    manifest->genDiff(remote->isLoaded() ? remote : version);
    gx::extension::Downloader::DownloadUnits units;
    manifest->genResumeAssetsList(&units);
    manifest->getSearchPaths();
    for (const auto& entry : units) {
      manifest->setAssetDownloadState(entry.first, gx::extension::Manifest::DownloadState::ASSET_DONE);
    }
    manifest->saveToFile(path + ".saved");
  }
  version->release();
  remote->release();
  manifest->release();
  std::filesystem::remove(path + ".saved");
  return 0;
}
