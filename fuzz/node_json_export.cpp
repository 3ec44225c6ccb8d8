// JSON node exports: parsed and built into a node tree by the loader's JSON road, then shown
// on the stage with the file's timeline playing, drawn and touched, as a game shows a scene it
// loaded. Sprites, widgets, particle systems and tile maps are made for real. File look-ups
// are answered from a small fixed set in a scratch folder (StudioFuzz.h), and the input itself
// as "input.json" and "inner.json" (so a sub-graph can name itself or another copy); every
// other name is missing.
#include <string>

#include "2d/SpriteFrameCache.h"
#include "StudioFuzz.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = gxfuzz::setUpStudioFolder();
  gxfuzz::scratchFile("input.json", data, size);
  gxfuzz::scratchFile("inner.json", data, size);
  gx::Node* node = gx::CSLoader::createNode("input.json");
  if (node != nullptr) gxfuzz::playNodeFile(node, gx::CSLoader::createTimeline("input.json"));
  // A fresh loader for each input: its registries, folder and version start over.
  gx::CSLoader::destroyInstance();
  gx::SpriteFrameCache::getInstance()->removeSpriteFrames();
  gx::FileUtils::getInstance()->purgeCachedEntries();
  gxfuzz::endFrame();
  return 0;
}
