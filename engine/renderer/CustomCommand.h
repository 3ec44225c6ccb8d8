// A render command that runs a callback at its place in the frame, for nodes that draw their
// own geometry or change GL state around their children (clipping, grids, render textures).
#pragma once

#include <functional>

#include "renderer/RenderCommand.h"

namespace gx {

class CustomCommand : public RenderCommand {
 public:
  CustomCommand() { _type = Type::CUSTOM; }

  using RenderCommand::init;
  // Sets only the global order; the 3D placement stays as it was.
  void init(float globalOrder) { _globalOrder = globalOrder; }

  // Calls func when it is set.
  void execute() const {
    if (func) func();
  }

  std::function<void()> func;  // the drawing work; usually a bound member of the owning node
};

}  // namespace gx
