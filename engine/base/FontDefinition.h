// The description of a system-font rendering: which font, how big, how aligned in which box,
// in which colours, with which shadow and stroke. A plain record copied by value; labels fill
// it, the texture's text path scales it, and the device draws from it.
#pragma once

#include <cstdint>
#include <string>

#include "base/Types.h"
#include "math/Geometry.h"

namespace gx {

// Horizontal alignment of text in its box (the numbers scripts pass).
enum class TextHAlignment : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };

// Vertical alignment of text in its box (the numbers scripts pass).
enum class TextVAlignment : int32_t { TOP = 0, CENTER = 1, BOTTOM = 2 };

// A drop shadow under the text.
struct FontShadow {
  bool _shadowEnabled = false;
  Size _shadowOffset;  // points
  float _shadowBlur = 0;
  float _shadowOpacity = 0;  // 0 to 1
};

// An outline drawn around the glyphs, under the fill.
struct FontStroke {
  bool _strokeEnabled = false;
  Color3B _strokeColor = Color3B::BLACK;
  uint8_t _strokeAlpha = 255;
  float _strokeSize = 0;  // points
};

struct FontDefinition {
  std::string _fontName;  // a font family name, or a font file path
  int32_t _fontSize = 0;  // points
  TextHAlignment _alignment = TextHAlignment::CENTER;
  TextVAlignment _vertAlignment = TextVAlignment::TOP;
  Size _dimensions;  // the text box in points; zero fits the text
  Color3B _fontFillColor = Color3B::WHITE;
  uint8_t _fontAlpha = 255;
  FontShadow _shadow;
  FontStroke _stroke;
};

}  // namespace gx
