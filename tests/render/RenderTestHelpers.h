// What several of the render tests share: the plain colours they read back, the fixture
// folders they load from, and a few ways to put pixels on the surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2d/DrawNode.h"
#include "host/GLES.h"
#include "renderer/Texture2D.h"
#include "support/RenderHarness.h"
#include "support/TestData.h"

namespace gxtest {

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kWhite{255, 255, 255, 255};

// A fixture of tests/data/ui/.
inline std::string uiFixture(const std::string& name) {
  return dataPath("ui/" + name);
}
// A fixture of tests/data/skel/.
inline std::string skelFixture(const std::string& name) {
  return dataPath("skel/" + name);
}

// The pixels of the surface that are exactly white.
inline int countWhite(const RenderHarness& harness) {
  return harness.countPixels([](const Pixel& p) { return p.near(kWhite, 0); });
}

// A white rectangle from `from` to `to`.
inline gx::DrawNode* solidRect(const gx::Vec2& from, const gx::Vec2& to) {
  gx::DrawNode* shape = gx::DrawNode::create();
  shape->drawSolidRect(from, to, gx::Color4F(1, 1, 1, 1));
  return shape;
}

// A shader of `type` from `source`, compiled; its status is left to the link.
inline GLuint compileShader(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

}  // namespace gxtest
