// What a hot-update updater reads when it is made, before any network: the manifest the game
// ships, the cached manifest and the temporary manifest of an earlier run, and the journal of a
// commit cut short (its moves, removals and the manifest step, over a staging folder holding
// one file). The input holds the four texts in that order, separated by lines "====". Each
// input gets a fresh storage folder; the local manifest is then used as a game would (its
// search paths, versions and assets read).
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/Director.h"
#include "network/AssetsManagerEx.h"
#include "network/Manifest.h"
#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
  if (size > (1u << 18)) return -1;
  const std::string bundled = gxfuzz::scratchFile("bundled.manifest", nullptr, 0);
  const std::string folder = bundled.substr(0, bundled.size() - std::string("bundled.manifest").size());
  const std::string storage = folder + "storage/";
  std::filesystem::remove_all(storage);
  const std::vector<std::string> texts = gxfuzz::splitInput(data, size, 4);
  gxfuzz::writeTextFile(bundled, texts[0]);
  if (!texts[1].empty()) gxfuzz::writeTextFile(storage + "project.manifest", texts[1]);
  if (!texts[2].empty()) gxfuzz::writeTextFile(storage + "project.manifest.temp", texts[2]);
  if (!texts[3].empty()) {
    gxfuzz::writeTextFile(storage + "gx-update.journal", texts[3]);
    gxfuzz::writeTextFile(storage + "gx-update-staging/a/b.txt", "staged");
  }
  gx::FileUtils::getInstance()->purgeCachedEntries();
  auto* updater = new gx::extension::AssetsManagerEx(bundled, storage);
  if (const gx::extension::Manifest* local = updater->getLocalManifest(); local != nullptr && local->isLoaded()) {
    local->getSearchPaths();
    local->getVersion();
    local->getPackageUrl();
    local->getAssets();
  }
  updater->release();
  std::filesystem::remove_all(storage);
  gx::FileUtils::getInstance()->setSearchPaths({});
  gxfuzz::endFrame();
  return 0;
}
