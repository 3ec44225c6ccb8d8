// A container node for armatures: tells each armature child that it lives here and groups the
// render commands of consecutive armature children into one group command at the batch node's
// global z-order. Other children are visited normally, outside the group.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor-support/studio/armature/ChildDrawingNode.h"

namespace gx {
class GroupCommand;
class Renderer;
}  // namespace gx

namespace studio {

class BatchNode : public ChildDrawingNode {
 public:
  static BatchNode* create();

  BatchNode();
  ~BatchNode() override;

  bool init() override;
  using gx::Node::addChild;
  void addChild(gx::Node* child, int localZOrder, int tag) override;
  void addChild(gx::Node* child, int localZOrder, const std::string& name) override;
  void removeChild(gx::Node* child, bool cleanup) override;
  void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override;

 private:
  void adoptArmature(gx::Node* child);
  // Opens the group of the `run`th run of armature children in this frame.
  void generateGroupCommand(size_t run);

  // One group command per run of consecutive armature children, kept from frame to frame: one
  // command queued twice in a frame would have only its last queue drawn.
  std::vector<std::unique_ptr<gx::GroupCommand>> _groupCommands;
};

}  // namespace studio
