/*
 * Marks armature children with the node that batches them and, at draw time, wraps each unbroken
 * run of them in one render group. Both addChild overloads go through the base class and then
 * adoptArmature, and removeChild clears the mark before the child leaves. Drawing follows the
 * order of the children, so a child of another kind splits the armatures around it into separate
 * groups.
 */
#include "editor-support/studio/armature/BatchNode.h"


#include "base/Director.h"
#include "base/RefPtr.h"
#include "editor-support/studio/armature/Armature.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/Renderer.h"

namespace studio {

BatchNode* BatchNode::create() {
  return gx::create<BatchNode>([](BatchNode* node) { return node->init(); });
}

BatchNode::BatchNode() = default;
BatchNode::~BatchNode() = default;

bool BatchNode::init() {
  const bool result = gx::Node::init();
  setGLProgramState(gx::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"));
  return result;
}

void BatchNode::adoptArmature(gx::Node* child) {
  auto* armature = dynamic_cast<Armature*>(child);
  // Only a child this node took: an armature the tree refused is not batched here.
  if (armature == nullptr || armature->getParent() != this) return;
  armature->setBatchNode(this);
  if (_groupCommands.empty()) _groupCommands.push_back(std::make_unique<gx::GroupCommand>());
}

void BatchNode::addChild(gx::Node* child, int localZOrder, int tag) {
  // The base call comes first because adoptArmature checks getParent(), which names this node only
  // once the child has been taken.
  gx::Node::addChild(child, localZOrder, tag);
  adoptArmature(child);
}

void BatchNode::addChild(gx::Node* child, int localZOrder, const std::string& name) {
  gx::Node::addChild(child, localZOrder, name);
  adoptArmature(child);
}

void BatchNode::removeChild(gx::Node* child, bool cleanup) {
  if (auto* armature = dynamic_cast<Armature*>(child)) armature->setBatchNode(nullptr);
  gx::Node::removeChild(child, cleanup);
}

void BatchNode::draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) {
  bool groupOpen = false;
  size_t runs = 0;
  // For armature, armature, sprite, armature, the first two share command 0, the sprite is visited
  // with no group open, and the last armature gets command 1.
  for (gx::Node* child : _children) {
    if (dynamic_cast<Armature*>(child) != nullptr) {
      if (!groupOpen) {
        generateGroupCommand(runs++);
        groupOpen = true;
      }
    } else if (groupOpen) {
      renderer->popGroup();
      groupOpen = false;
    }
    child->visit(renderer, transform, flags);
  }
  // A run that lasts to the end of the list has no later child to close it.
  if (groupOpen) renderer->popGroup();
}

void BatchNode::generateGroupCommand(size_t run) {
  while (_groupCommands.size() <= run) _groupCommands.push_back(std::make_unique<gx::GroupCommand>());
  gx::GroupCommand* group = _groupCommands[run].get();
  gx::Renderer* renderer = _director->getRenderer();
  group->init(_globalZOrder);
  // Queued before the push, so the group itself lands in the enclosing queue and the armatures
  // visited next go into the group's own.
  renderer->addCommand(group);
  renderer->pushGroup(group->getRenderQueueID());
}

}  // namespace studio
