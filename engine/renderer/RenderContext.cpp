/*
 * Holds one unowned pointer to the context in force and gives the base answers, identity matrices,
 * zero depth and no lights, which stand unless a subclass overrides them.
 */
#include "renderer/RenderContext.h"

namespace gx {

namespace {
RenderContext* s_currentContext = nullptr;
}  // namespace

RenderContext* RenderContext::getCurrent() {
  return s_currentContext;
}

void RenderContext::setCurrent(RenderContext* context) {
  s_currentContext = context;
}

RenderContext& RenderContext::get() {
  static RenderContext defaults;
  return s_currentContext ? *s_currentContext : defaults;
}

const Mat4& RenderContext::getProjectionMatrix() const {
  return Mat4::IDENTITY;
}

const Mat4& RenderContext::getModelViewMatrix() const {
  return Mat4::IDENTITY;
}

float RenderContext::getDepthInView(const Mat4& /*transform*/) const {
  return 0.0f;
}

const std::vector<SceneLight>& RenderContext::getSceneLights() const {
  // Static because the caller gets a reference, which must outlive this call.
  static const std::vector<SceneLight> none;
  return none;
}

}  // namespace gx
