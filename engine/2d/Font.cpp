/*
 * Holds the built-in glyph texts and the code shared by the font kinds. The setter records the
 * chosen set and any custom copy, which the getter prefers to the built-in texts; kerning arrays
 * are allocated here and filled by the subclass through fillHorizontalKerning.
 */
#include "2d/Font.h"

#include <cstring>
#include <new>

namespace gx {

const char* Font::_glyphNEHE =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~ ";

// U+0022 leads, then U+0021, then the rest of ASCII and Latin-1 from U+00A1 to U+00FE.
const char* Font::_glyphASCII =
    "\"!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "\u00a1\u00a2\u00a3\u00a4\u00a5\u00a6\u00a7\u00a8\u00a9\u00aa\u00ab\u00ac\u00ad\u00ae\u00af"
    "\u00b0\u00b1\u00b2\u00b3\u00b4\u00b5\u00b6\u00b7\u00b8\u00b9\u00ba\u00bb\u00bc\u00bd\u00be\u00bf"
    "\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c6\u00c7\u00c8\u00c9\u00ca\u00cb\u00cc\u00cd\u00ce\u00cf"
    "\u00d0\u00d1\u00d2\u00d3\u00d4\u00d5\u00d6\u00d7\u00d8\u00d9\u00da\u00db\u00dc\u00dd\u00de\u00df"
    "\u00e0\u00e1\u00e2\u00e3\u00e4\u00e5\u00e6\u00e7\u00e8\u00e9\u00ea\u00eb\u00ec\u00ed\u00ee\u00ef"
    "\u00f0\u00f1\u00f2\u00f3\u00f4\u00f5\u00f6\u00f7\u00f8\u00f9\u00fa\u00fb\u00fc\u00fd\u00fe ";

const char* Font::getCurrentGlyphCollection() const {
  if (_customGlyphs) return _customGlyphs.get();
  switch (_usedGlyphs) {
    case GlyphCollection::NEHE:
      return _glyphNEHE;
    case GlyphCollection::ASCII:
      return _glyphASCII;
    // DYNAMIC, or CUSTOM without a stored copy, ends here.
    default:
      return nullptr;
  }
}

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs) {
  // Dropped first, since the getter would return old custom text even after a switch to NEHE or
  // ASCII.
  _customGlyphs.reset();
  const bool keepsCustomText = glyphs == GlyphCollection::DYNAMIC || glyphs == GlyphCollection::CUSTOM;
  if (keepsCustomText && customGlyphs != nullptr) {
    const size_t length = std::strlen(customGlyphs);
    // The extra byte holds the terminator; if allocation fails, the text stays null.
    _customGlyphs.reset(new (std::nothrow) char[length + 1]);
    if (_customGlyphs) std::memcpy(_customGlyphs.get(), customGlyphs, length + 1);
  }
  _usedGlyphs = glyphs;
}

int* Font::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
  outNumLetters = static_cast<int>(text.size());
  if (text.empty()) return nullptr;
  // The trailing parentheses zero the entries, as fillHorizontalKerning expects.
  int* kernings = new (std::nothrow) int[text.size()]();
  if (kernings == nullptr) {
    // Resets the count set above, so it never promises entries behind a null array.
    outNumLetters = 0;
    return nullptr;
  }
  fillHorizontalKerning(text, kernings);
  return kernings;
}

}  // namespace gx
