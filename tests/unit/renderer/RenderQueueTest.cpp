// Command placement and sorting, without GL.
#include <gtest/gtest.h>

#include <vector>

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/RenderContext.h"
#include "renderer/Renderer.h"

namespace {

// Copies one sub-queue's pointers into a vector, so a test can compare the whole order with a
// literal list.
std::vector<const gx::RenderCommand*> bucket(const gx::RenderQueue& queue,
                                             gx::RenderQueue::QUEUE_GROUP group) {
  const auto& commands = queue.getSubQueue(group);
  return {commands.begin(), commands.end()};
}

// A context whose view depth of a transform is its z translation.
struct DepthContext : gx::RenderContext {
  float getDepthInView(const gx::Mat4& transform) const override { return transform.m[14]; }
};

}  // namespace

// The orders 3, 1, 3, 2 belong to a, b, c, d. Sorted they read b, d, a, c: a stays before c
// because it was pushed first.
TEST(RenderQueue, OrdersSortAndEqualOrdersKeepTheirVisitOrder) {
  gx::CustomCommand a, b, c, d;
  a.init(3);
  b.init(1);
  c.init(3);
  d.init(2);
  gx::RenderQueue queue;
  for (gx::CustomCommand* command : {&a, &b, &c, &d}) queue.push_back(command);
  queue.sort();
  EXPECT_EQ(bucket(queue, gx::RenderQueue::GLOBALZ_POS),
            (std::vector<const gx::RenderCommand*>{&b, &d, &a, &c}));
  EXPECT_EQ(queue.size(), 4);
  queue.clear();
  EXPECT_EQ(queue.size(), 0);
}

TEST(RenderQueue, TransparentCommandsSortFarthestFirstAndOpaqueKeepOrder) {
  DepthContext context;
  // The context is current only while the commands are initialised, so the depth must be taken by
  // init(); the sort below runs without any context.
  gx::RenderContext::setCurrent(&context);
  auto at = [](float depth) {
    gx::Mat4 transform;
    gx::Mat4::createTranslation(0, 0, depth, &transform);
    return transform;
  };
  gx::CustomCommand near, far, middle, opaqueFar, opaqueNear;
  near.init(0, at(1), gx::RenderCommand::FLAGS_RENDER_AS_3D);
  far.init(0, at(5), gx::RenderCommand::FLAGS_RENDER_AS_3D);
  middle.init(0, at(3), gx::RenderCommand::FLAGS_RENDER_AS_3D);
  opaqueFar.init(0, at(9), gx::RenderCommand::FLAGS_RENDER_AS_3D);
  opaqueNear.init(0, at(2), gx::RenderCommand::FLAGS_RENDER_AS_3D);
  // Turned off after init() and before the commands are queued, so they land in the opaque bucket.
  opaqueFar.setTransparent(false);
  opaqueNear.setTransparent(false);
  gx::RenderContext::setCurrent(nullptr);

  gx::RenderQueue queue;
  for (gx::CustomCommand* command : {&near, &opaqueFar, &far, &opaqueNear, &middle}) queue.push_back(command);
  queue.sort();
  // The depths are 5, 3 and 1, the reverse of what ascending order would give.
  EXPECT_EQ(bucket(queue, gx::RenderQueue::TRANSPARENT_3D),
            (std::vector<const gx::RenderCommand*>{&far, &middle, &near}));
  // Depths 9 and 2 play no part here; the two come out as they were pushed.
  EXPECT_EQ(bucket(queue, gx::RenderQueue::OPAQUE_3D),
            (std::vector<const gx::RenderCommand*>{&opaqueFar, &opaqueNear}));
}

TEST(RenderQueue, ACustomCommandWithoutAFunctionDoesNothing) {
  gx::CustomCommand command;
  // No function was ever set, so execute() must check for that before calling.
  command.execute();
  EXPECT_EQ(command.getType(), gx::RenderCommand::Type::CUSTOM);
}

TEST(GroupCommand, WithoutARendererItHasNoQueueAndDrawsNothing) {
  gx::GroupCommand group;
  EXPECT_EQ(group.getRenderQueueID(), -1);
  // Initialising again without a current renderer must not invent an id; it stays -1.
  group.init(1);
  EXPECT_EQ(group.getRenderQueueID(), -1);
  gx::Renderer renderer;
  gx::CustomCommand command;
  renderer.pushGroup(group.getRenderQueueID());
  renderer.addCommand(&command);  // dropped: no such queue
  renderer.popGroup();
  renderer.render();
}

TEST(GroupCommand, OutlivingItsRendererIsSafe) {
  auto renderer = std::make_unique<gx::Renderer>();
  struct Context : gx::RenderContext {
    gx::Renderer* renderer = nullptr;
    gx::Renderer* getRenderer() const override { return renderer; }
  } context;
  context.renderer = renderer.get();
  gx::RenderContext::setCurrent(&context);
  auto group = std::make_unique<gx::GroupCommand>();
  EXPECT_EQ(group->getRenderQueueID(), 1);
  // Cleared before the renderer is destroyed, so the context cannot hand out a dangling pointer.
  context.renderer = nullptr;
  renderer.reset();
  group->init(0);  // the id comes back from the manager, which outlives its renderer
  EXPECT_EQ(group->getRenderQueueID(), 1);
  // The group is destroyed after its renderer, so giving back its id must not need one.
  group.reset();
  gx::RenderContext::setCurrent(nullptr);
}
