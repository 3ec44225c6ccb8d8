// .csb timelines: the bytes loaded by the timeline cache as a .csb file (verified whole, then
// every timeline table read into frames), cloned as a caller gets it, then stepped and sought
// over its range on a small tree whose nodes carry the tags the file's timelines name.
#include <string>

#include "2d/Node.h"
#include "FuzzSupport.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"

namespace {

std::string setUpTimelineFile() {
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
  const std::string path = gxfuzz::scratchFile("input.csb", nullptr, 0);
  gx::FileUtils::getInstance()->setSearchPaths({path.substr(0, path.size() - std::string("input.csb").size())});
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = setUpTimelineFile();
  gxfuzz::scratchFile("input.csb", data, size);
  auto* cache = studio::timeline::ActionTimelineCache::getInstance();
  cache->purge();
  gx::FileUtils::getInstance()->purgeCachedEntries();
  studio::timeline::ActionTimeline* action = cache->createActionWithFlatBuffersFile("input.csb");
  if (action != nullptr) {
    // A root carrying the first few tags of the file, so that frames have nodes to write.
    gx::Node* root = gx::Node::create();
    for (studio::timeline::Timeline* timeline : action->getTimelines()) {
      if (root->getChildrenCount() >= 8) break;
      gx::Node* child = gx::Node::create();
      child->setUserObject(studio::timeline::ActionTimelineData::create(timeline->getActionTag()));
      root->addChild(child);
    }
    action->startWithTarget(root);
    const int duration = action->getDuration();
    action->gotoFrameAndPlay(0, duration > 0 && duration < 200 ? duration : 60, true);
    for (int i = 0; i < 40; ++i) action->step(studio::timeline::ActionTimeline::kFrameInterval * 3);
    action->gotoFrameAndPause(duration / 2);
    action->stop();
  }
  gxfuzz::endFrame();
  return 0;
}
