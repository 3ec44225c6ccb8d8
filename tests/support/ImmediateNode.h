// A node whose draw queues one custom command that runs the given work while the frame is
// drawn: the place from which immediate drawing functions are meant to be called.
#pragma once

#include <functional>
#include <utility>

#include "2d/Node.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"

namespace gxtest {

class ImmediateNode : public gx::Node {
 public:
  static ImmediateNode* create(std::function<void()> work) {
    auto* node = new ImmediateNode(std::move(work));
    node->autorelease();
    return node;
  }
  void draw(gx::Renderer* renderer, const gx::Mat4&, uint32_t) override {
    command_.init(_globalZOrder);
    command_.func = work_;
    renderer->addCommand(&command_);
  }

 private:
  explicit ImmediateNode(std::function<void()> work) : work_(std::move(work)) {}
  std::function<void()> work_;  // run by the command, every frame
  gx::CustomCommand command_;   // queued by every visit
};

}  // namespace gxtest
