/*
 * Converts colours between bytes and floats and defines the shared colour, blend and empty-string
 * constants. Float channels pass one at a time through channelToByte, while byte channels are
 * divided by 255. The colour constants come from constexpr constructors with literal arguments, so
 * they hold their values before any dynamic initialiser in another source file runs.
 */
#include "base/Types.h"

#include <climits>
#include <cmath>

namespace gx {

namespace {

// A channel of a float colour as a byte: times 255, truncated toward zero, low 8 bits
// kept (so out-of-range channels wrap rather than clamp). The truncation saturates at the
// 32-bit limits instead of being undefined for huge or NaN channels.
uint8_t channelToByte(float channel) {
  double scaled = static_cast<double>(channel) * 255.0;
  int truncated;
  // NaN fails both limit comparisons below, so it must be caught first or it would reach the
  // undefined cast.
  if (std::isnan(scaled)) {
    truncated = 0;
  } else if (scaled >= static_cast<double>(INT_MAX)) {
    truncated = INT_MAX;
  } else if (scaled <= static_cast<double>(INT_MIN)) {
    truncated = INT_MIN;
  } else {
    truncated = static_cast<int>(scaled);
  }
  // Reduces modulo 256: a channel of 2.0 gives 510, then 254; -0.5 gives -127, then 129.
  return static_cast<uint8_t>(truncated);
}

}  // namespace

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color3B::Color3B(const Color4F& color)
    : r(channelToByte(color.r)), g(channelToByte(color.g)), b(channelToByte(color.b)) {}

Color4B::Color4B(const Color4F& color)
    : r(channelToByte(color.r)),
      g(channelToByte(color.g)),
      b(channelToByte(color.b)),
      a(channelToByte(color.a)) {}

Color4F::Color4F(const Color3B& color, float alpha)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(alpha) {}

// Bytes survive the round trip through channelToByte: 128 becomes about 0.5019608, which scales to
// just above 128 and truncates to 128.
Color4F::Color4F(const Color4B& color)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f) {}

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

const Color4F Color4F::WHITE(1, 1, 1, 1);
const Color4F Color4F::YELLOW(1, 1, 0, 1);
const Color4F Color4F::GREEN(0, 1, 0, 1);
const Color4F Color4F::BLUE(0, 0, 1, 1);
const Color4F Color4F::RED(1, 0, 0, 1);
const Color4F Color4F::MAGENTA(1, 0, 1, 1);
const Color4F Color4F::BLACK(0, 0, 0, 1);
const Color4F Color4F::ORANGE(1, 0.5f, 0, 1);
// Converts to byte 165 (0.65 times 255 is 165.75, truncated), so it does not equal the byte GRAY
// of 166.
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1);

const BlendFunc BlendFunc::DISABLE = {GL_ONE, GL_ZERO};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ADDITIVE = {GL_SRC_ALPHA, GL_ONE};

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this source file.
const std::string STD_STRING_EMPTY;

}  // namespace gx
