// JSON timeline exports: the bytes given to the timeline cache as the text of a ".json" export
// (parsed with the depth cap, the "action" member read through the accessors), cloned as a
// caller gets it, then played in a loop on the stage over a small tree whose nodes (plain
// nodes and sprites) carry the tags the file's timelines name, drawn frame by frame.
#include <set>
#include <string>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "FuzzStage.h"
#include "FuzzSupport.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"

namespace {

constexpr size_t kTaggedNodes = 8;

gx::Node* taggedTree(studio::timeline::ActionTimeline* action) {
  gx::Node* root = gx::Node::create();
  std::set<int> tags;
  for (studio::timeline::Timeline* timeline : action->getTimelines()) {
    if (tags.size() >= kTaggedNodes) break;
    if (!tags.insert(timeline->getActionTag()).second) continue;
    gx::Node* child = tags.size() % 2 == 0 ? gx::Node::create() : static_cast<gx::Node*>(gx::Sprite::create());
    child->setUserObject(studio::timeline::ActionTimelineData::create(timeline->getActionTag()));
    root->addChild(child);
  }
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static gx::Scene* const stage = gxfuzz::stage();
  (void)stage;
  auto* cache = studio::timeline::ActionTimelineCache::getInstance();
  cache->purge();
  const std::string text(reinterpret_cast<const char*>(data), size);
  studio::timeline::ActionTimeline* loaded = cache->loadAnimationActionWithContent("input.json", text);
  if (loaded != nullptr) {
    studio::timeline::ActionTimeline* action = loaded->clone();
    gx::Node* root = taggedTree(action);
    root->runAction(action);
    action->gotoFrameAndPlay(0, true);
    gxfuzz::showOnStage(root, 30, false);
  }
  gxfuzz::endFrame();
  return 0;
}
