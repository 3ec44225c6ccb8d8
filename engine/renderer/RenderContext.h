// What the drawing layer reads from the frame loop while it draws: the projection and
// model-view matrices in force, the frame clock, the window size, the renderer that counts
// draw calls, the camera being visited and the running scene's lights. The director installs
// itself as the current context when it starts and removes itself when it goes; until then
// programs see identity matrices and time zero, and draws outside a renderer count nowhere.
#pragma once

#include <vector>

#include "math/Mat4.h"
#include "math/Vec3.h"
#include "base/Types.h"

namespace gx {

class Renderer;

// One light of the running scene as mesh commands light with it, in world space.
struct SceneLight {
  enum class Kind { DIRECTIONAL, POINT, SPOT, AMBIENT };
  Kind kind = Kind::AMBIENT;
  bool enabled = true;
  unsigned int lightFlag = 1;  // the light's camera-style flag, matched against a command's mask
  Color3B color;
  float intensity = 1.0f;
  Vec3 direction;              // directional and spot lights
  Vec3 position;               // point and spot lights
  float range = 0.0f;          // point and spot lights
  float innerAngleCos = 0.0f;  // spot lights
  float outerAngleCos = 0.0f;
};

class RenderContext {
 public:
  virtual ~RenderContext() = default;

  // The installed context, or null. The context is not owned; null uninstalls.
  static RenderContext* getCurrent();
  static void setCurrent(RenderContext* context);
  // The installed context, or a default one that answers with the values described below.
  static RenderContext& get();

  // The top of the projection stack.
  virtual const Mat4& getProjectionMatrix() const;
  // The top of the model-view stack.
  virtual const Mat4& getModelViewMatrix() const;
  // Frames drawn since start and the seconds between frames: their product is the shader time.
  virtual unsigned int getTotalFrames() const { return 0; }
  virtual double getAnimationInterval() const { return 0.0; }
  // Empties the matrix stacks back to one identity each (the state cache asks when invalidated).
  virtual void resetMatrixStack() {}
  // The renderer whose statistics count draws and whose queues group commands use.
  virtual Renderer* getRenderer() const { return nullptr; }
  // The window size in points; zero while unknown, which disables culling.
  virtual float getWinWidth() const { return 0.0f; }
  virtual float getWinHeight() const { return 0.0f; }
  // True while a camera other than the running scene's default camera is visited; culling
  // applies only under the default camera.
  virtual bool isVisitingNonDefaultCamera() const { return false; }
  // The distance of `transform`'s translation in front of the visited camera; 0 without one.
  virtual float getDepthInView(const Mat4& transform) const;
  // The running scene's lights, in the scene's order; empty without a scene.
  virtual const std::vector<SceneLight>& getSceneLights() const;
};

}  // namespace gx
