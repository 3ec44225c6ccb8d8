// .csb node files: verified and built into a node tree by the loader, over a headless GL view
// so that sprites and their "missed" labels are made for real. File look-ups are answered from
// a small fixed set in a scratch folder (StudioFuzz.h), and the input itself as "input.csb"
// and "inner.csb" (so an input can embed itself or another copy); every other name is missing.
#include <string>

#include "2d/SpriteFrameCache.h"
#include "StudioFuzz.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = gxfuzz::setUpStudioFolder("csb_node");
  gxfuzz::scratchFile("input.csb", data, size);
  gxfuzz::scratchFile("inner.csb", data, size);
  gx::Node* node = gx::CSLoader::getInstance()->createNodeWithFlatBuffersFile("input.csb");
  if (node != nullptr) node->getChildrenCount();
  gx::SpriteFrameCache::getInstance()->removeSpriteFrames();
  gx::FileUtils::getInstance()->purgeCachedEntries();
  gxfuzz::endFrame();
  return 0;
}
