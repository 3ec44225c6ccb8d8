// A render command that stands for a whole render queue of its own: nodes that must keep a
// subtree's commands together (clipping, grids, render textures) add a group command, push its
// queue id on the renderer, visit their children and pop. The renderer draws the group's queue
// at the group command's place. Queue ids come from the renderer's GroupCommandManager, which
// hands freed ids out again, so render queues are reused rather than created per frame.
#pragma once

#include <unordered_map>

#include "base/Ref.h"
#include "renderer/RenderCommand.h"

namespace gx {

class Renderer;

class GroupCommandManager : public Ref {
 public:
  explicit GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

  // The first free queue id, or a new queue of the renderer when all are in use; -1 without
  // a renderer.
  int getGroupID();
  void releaseGroupID(int groupID);

  // The renderer goes away before its manager when commands still hold the manager.
  void detachRenderer() { _renderer = nullptr; }

 private:
  Renderer* _renderer;                          // creates the queues; owns this manager
  std::unordered_map<int, bool> _groupMapping;  // queue id -> in use
};

class GroupCommand : public RenderCommand {
 public:
  // Takes a queue id from the renderer of the render context.
  GroupCommand();
  ~GroupCommand() override;

  GroupCommand(const GroupCommand&) = delete;
  GroupCommand& operator=(const GroupCommand&) = delete;

  // Sets the global order (always 2D) and swaps the queue id for a fresh one.
  void init(float globalOrder);

  // The queue of this group; -1 when no renderer was there to give one.
  int getRenderQueueID() const { return _renderQueueID; }

 protected:
  int _renderQueueID = -1;
  GroupCommandManager* _manager = nullptr;  // retained, so the id can be given back at any time
};

}  // namespace gx
