// The base of the render commands. A node never draws while the scene is visited: its draw
// fills a command it owns (reused every frame) and hands it to Renderer::addCommand; after the
// visit the renderer sorts the commands into buckets and executes them. Commands are plain
// records with a type tag that the renderer dispatches on; the renderer never owns them. A
// command, and what it reads, must last until the render that draws it. The frame draws all
// that was queued before it ends (what an after-draw listener queues is drawn over the frame),
// so what the frame let go, freed as it ends, outlives every command that reads it; the
// renderer copies a quad command's quads when it is queued, so a node may change or move them
// after its visit; the arrays a triangles or mesh command points to, which no node of the
// engine makes, are its maker's to keep.
#pragma once

#include <cstdint>

#include "math/Mat4.h"

namespace gx {

class RenderCommand {
 public:
  enum class Type {
    NONE = 0,  // ignored by the renderer
    QUAD = 1,
    CUSTOM = 2,
    BATCH = 3,
    GROUP = 4,
    MESH = 5,
    PRIMITIVE = 6,
    TRIANGLES = 7,
  };

  // The draw flag that asks for 3D placement (depth sorting in the 3D buckets).
  static constexpr uint32_t FLAGS_RENDER_AS_3D = 8;

  virtual ~RenderCommand() = default;

  // Stores the global order; with FLAGS_RENDER_AS_3D the command becomes 3D at the visited
  // camera's view depth of `modelViewTransform`, otherwise 2D at depth 0.
  void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

  Type getType() const { return _type; }
  float getGlobalOrder() const { return _globalOrder; }
  bool isTransparent() const { return _isTransparent; }
  void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
  bool isSkipBatching() const { return _skipBatching; }
  void setSkipBatching(bool value) { _skipBatching = value; }
  bool is3D() const { return _is3D; }
  void set3D(bool value) { _is3D = value; }
  float getDepth() const { return _depth; }

 protected:
  RenderCommand() = default;

  Type _type = Type::NONE;
  float _globalOrder = 0.0f;   // the node's global z-order: picks the bucket and the order in it
  bool _isTransparent = true;  // for 3D commands: sorted by depth rather than drawn in order
  bool _skipBatching = false;  // batching kinds with this flag draw alone
  bool _is3D = false;
  float _depth = 0.0f;  // view-space depth of 3D commands
};

}  // namespace gx
