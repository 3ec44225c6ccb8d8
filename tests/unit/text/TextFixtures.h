// Fonts and fixtures shared by the text tests: faces installed from Debian by
// tools/install-deps.sh, and the bitmap font and character map of tests/data/text/.
#pragma once

#include <string>

#include "support/TestData.h"

namespace textfix {

inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline const char* const kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Bitmap strikes only (no outlines): FreeType renders them as 1-bit monochrome.
inline const char* const kTerminus = "/usr/share/fonts/opentype/terminus/terminus-normal.otb";

// tests/data/text/<name>
inline std::string textData(const std::string& name) {
  return gxtest::dataPath("text/" + name);
}

// The fixed-width bitmap font: ASCII in 10 x 20 cells advancing 10, CJK in 20 x 20 cells
// advancing 20, line height 20, U+2588 a solid cell, kerning (A, V) = -2.
inline std::string monoFnt() {
  return textData("mono.fnt");
}
inline std::string monoBinaryFnt() {
  return textData("mono-binary.fnt");
}
// Codes 48..63 in 16 x 24 cells, 8 a row, and 64 a solid cell.
inline std::string digitsPlist() {
  return textData("maps/digits.plist");
}

}  // namespace textfix
