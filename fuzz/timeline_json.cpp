// JSON timeline exports: the bytes given to the timeline cache as the text of a ".json" export
// (parsed with the depth cap, the "action" member read through the accessors), then cloned.
#include <string>

#include "FuzzSupport.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (gxfuzz::quietLog(), true);
  (void)quiet;
  auto* cache = studio::timeline::ActionTimelineCache::getInstance();
  cache->purge();
  const std::string text(reinterpret_cast<const char*>(data), size);
  studio::timeline::ActionTimeline* action = cache->loadAnimationActionWithContent("input.json", text);
  if (action != nullptr) action->clone();
  gxfuzz::endFrame();
  return 0;
}
