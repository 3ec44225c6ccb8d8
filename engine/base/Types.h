// Plain records shared across the engine: the node and vertex colours Color3B, Color4B
// and Color4F with their named constants, the GL blend-factor pair BlendFunc with the four
// blends that sprites, layers, draw nodes and particles use, and the shared empty string.
#pragma once

#include <cstdint>
#include <string>

#include "host/GLES.h"

namespace gx {

struct Color4B;
struct Color4F;

// An opaque colour, one byte per channel (node colours).
struct Color3B {
  constexpr Color3B() = default;
  constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
  // Drops the alpha.
  explicit Color3B(const Color4B& color);
  explicit Color3B(const Color4F& color);

  bool operator==(const Color3B& other) const { return r == other.r && g == other.g && b == other.b; }
  bool operator!=(const Color3B& other) const { return !(*this == other); }

  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  static const Color3B WHITE;
  static const Color3B YELLOW;
  static const Color3B BLUE;
  static const Color3B GREEN;
  static const Color3B RED;
  static const Color3B MAGENTA;
  static const Color3B BLACK;
  static const Color3B ORANGE;
  static const Color3B GRAY;
};

// A colour with alpha, one byte per channel (vertex colours). The default is transparent black.
struct Color4B {
  constexpr Color4B() = default;
  constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
      : r(red), g(green), b(blue), a(alpha) {}
  // Alpha 255.
  constexpr explicit Color4B(const Color3B& color, uint8_t alpha = 255)
      : r(color.r), g(color.g), b(color.b), a(alpha) {}
  // Each channel times 255, truncated toward zero; out-of-range channels are not clamped but
  // keep the low 8 bits of the integer (1.5 gives 126).
  explicit Color4B(const Color4F& color);

  bool operator==(const Color4B& other) const {
    return r == other.r && g == other.g && b == other.b && a == other.a;
  }
  bool operator!=(const Color4B& other) const { return !(*this == other); }

  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  static const Color4B WHITE;
  static const Color4B YELLOW;
  static const Color4B BLUE;
  static const Color4B GREEN;
  static const Color4B RED;
  static const Color4B MAGENTA;
  static const Color4B BLACK;
  static const Color4B ORANGE;
  static const Color4B GRAY;
};

// A colour with alpha as floats, nominally 0 to 1.
struct Color4F {
  constexpr Color4F() = default;
  constexpr Color4F(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
  // Channels divided by 255.
  explicit Color4F(const Color3B& color, float alpha = 1.0f);
  explicit Color4F(const Color4B& color);

  bool operator==(const Color4F& other) const {
    return r == other.r && g == other.g && b == other.b && a == other.a;
  }
  bool operator!=(const Color4F& other) const { return !(*this == other); }

  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  static const Color4F WHITE;
  static const Color4F YELLOW;
  static const Color4F BLUE;
  static const Color4F GREEN;
  static const Color4F RED;
  static const Color4F MAGENTA;
  static const Color4F BLACK;
  static const Color4F ORANGE;
  static const Color4F GRAY;
};

// The source and destination factors handed to glBlendFunc.
struct BlendFunc {
  GLenum src;
  GLenum dst;

  bool operator==(const BlendFunc& other) const { return src == other.src && dst == other.dst; }
  bool operator!=(const BlendFunc& other) const { return !(*this == other); }
  bool operator<(const BlendFunc& other) const {
    return src < other.src || (src == other.src && dst < other.dst);
  }

  // GL_ONE, GL_ZERO: blending off.
  static const BlendFunc DISABLE;
  // GL_ONE, GL_ONE_MINUS_SRC_ALPHA: for premultiplied textures.
  static const BlendFunc ALPHA_PREMULTIPLIED;
  // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA: for straight-alpha textures.
  static const BlendFunc ALPHA_NON_PREMULTIPLIED;
  // GL_SRC_ALPHA, GL_ONE.
  static const BlendFunc ADDITIVE;
};

// A shared empty string for functions that must return a reference they do not have.
extern const std::string STD_STRING_EMPTY;

}  // namespace gx
