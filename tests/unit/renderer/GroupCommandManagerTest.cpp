// Render-queue ids for group commands: a freed id is handed out again before the renderer
// makes a new queue, so nodes that make group commands every frame reuse a bounded set.
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/GroupCommand.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"

namespace {

TEST(GroupCommandManager, FreedIdsAreReusedBeforeANewQueueIsMade) {
  gx::Renderer renderer;
  gx::GroupCommandManager* manager = renderer.getGroupCommandManager();
  const int first = manager->getGroupID();
  const int second = manager->getGroupID();
  EXPECT_EQ(first, 1) << "queue 0 is the frame's own";
  EXPECT_EQ(second, 2);
  manager->releaseGroupID(first);
  manager->releaseGroupID(42);  // never handed out: nothing changes
  EXPECT_EQ(manager->getGroupID(), first);
  EXPECT_EQ(manager->getGroupID(), 3) << "all in use: a new queue";

  // Without its renderer the manager still hands back freed ids, and has none to make.
  manager->releaseGroupID(second);
  manager->detachRenderer();
  EXPECT_EQ(manager->getGroupID(), second);
  EXPECT_EQ(manager->getGroupID(), -1);
}

TEST(GroupCommandManager, GroupsMadeEveryFrameKeepUsingTheSameQueues) {
  gx::Renderer renderer;
  struct Context : gx::RenderContext {
    gx::Renderer* renderer = nullptr;
    gx::Renderer* getRenderer() const override { return renderer; }
  } context;
  context.renderer = &renderer;
  gx::RenderContext::setCurrent(&context);

  std::set<int> idsSeen;
  for (int frame = 0; frame < 50; ++frame) {
    std::vector<std::unique_ptr<gx::GroupCommand>> groups;
    for (int i = 0; i < 3; ++i) groups.push_back(std::make_unique<gx::GroupCommand>());
    groups[1]->init(0);  // re-initialised within the frame: it swaps its id, still one of the set
    std::set<int> live;
    for (const auto& group : groups) live.insert(group->getRenderQueueID());
    EXPECT_EQ(live.size(), 3u) << "frame " << frame << ": live groups never share a queue";
    idsSeen.insert(live.begin(), live.end());
  }
  gx::RenderContext::setCurrent(nullptr);
  EXPECT_LE(idsSeen.size(), 4u) << "queues are reused, not made per frame";
  EXPECT_EQ(idsSeen.count(0), 0u);
}

}  // namespace
