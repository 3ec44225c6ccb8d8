// Editor XML project documents: converted in memory into a .csb buffer and built into a node
// tree by the loader's simulator road, over a headless GL view, then converted once more into
// the document's timeline, which is played over the tree. File look-ups are answered from a
// small fixed set in a scratch folder (StudioFuzz.h), and the input itself as "input.csd" and
// "inner.csd" (so an input can embed itself or another copy); every other name is missing.
#include <string>

#include "2d/SpriteFrameCache.h"
#include "StudioFuzz.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = gxfuzz::setUpStudioFolder();
  gxfuzz::scratchFile("input.csd", data, size);
  gxfuzz::scratchFile("inner.csd", data, size);
  gx::Node* node = gx::CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator("input.csd");
  auto* action =
      studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator("input.csd");
  if (node != nullptr && action != nullptr) {
    action->startWithTarget(node);
    action->gotoFrameAndPlay(0, true);
    for (int i = 0; i < 20; ++i) action->step(studio::timeline::ActionTimeline::kFrameInterval * 3);
    action->stop();
  }
  gx::SpriteFrameCache::getInstance()->removeSpriteFrames();
  gx::FileUtils::getInstance()->purgeCachedEntries();
  gxfuzz::endFrame();
  return 0;
}
