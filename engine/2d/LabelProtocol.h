// The text interface shared by the label classes (Label, LabelAtlas and the wrappers), so
// widgets and scripts can set and read the text of any of them.
#pragma once

#include <cstdint>
#include <string>

#include "base/Types.h"

namespace gx {

// The vertex colour of a label's quads: the displayed colour and opacity, the colour scaled by
// the opacity when the texture's colours are premultiplied.
inline Color4B labelQuadColor(const Color3B& displayedColor, uint8_t displayedOpacity,
                              bool opacityModifyRGB) {
  Color4B color(displayedColor, displayedOpacity);
  if (opacityModifyRGB) {
    const float factor = static_cast<float>(displayedOpacity) / 255.0f;
    color.r = static_cast<uint8_t>(static_cast<float>(color.r) * factor);
    color.g = static_cast<uint8_t>(static_cast<float>(color.g) * factor);
    color.b = static_cast<uint8_t>(static_cast<float>(color.b) * factor);
  }
  return color;
}

class LabelProtocol {
 public:
  virtual ~LabelProtocol() = default;
  // UTF-8.
  virtual void setString(const std::string& label) = 0;
  virtual const std::string& getString() const = 0;
};

}  // namespace gx
