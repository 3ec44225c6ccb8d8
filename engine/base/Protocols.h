// Interfaces shared by node classes of different families: nodes that draw with a blend
// function (sprites, layers, particles, armatures) answer BlendProtocol, and those that
// also draw from one texture (sprites, batch nodes, atlas nodes, motion streaks) answer
// TextureProtocol, so tools and scripts can set both without knowing the node's class.
#pragma once

#include "base/Types.h"

namespace gx {

class Texture2D;

class BlendProtocol {
 public:
  virtual ~BlendProtocol() = default;
  virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
  virtual const BlendFunc& getBlendFunc() const = 0;
};

class TextureProtocol : public BlendProtocol {
 public:
  ~TextureProtocol() override = default;
  virtual Texture2D* getTexture() const = 0;
  virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace gx
