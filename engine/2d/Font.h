// The common base of the three font kinds that make font atlases: TrueType faces rendered
// glyph by glyph (FontFreeType), bitmap-font descriptions with their page image (FontFNT) and
// character-map images (FontCharMap). A font makes one atlas of its letters, answers the
// kerning of a text, and, for TrueType, names the set of characters its atlas renders in
// advance.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Ref.h"

namespace gx {

class FontAtlas;

// Which characters a TrueType atlas renders when it is made.
enum class GlyphCollection : int32_t {
  DYNAMIC = 0,  // none: every glyph on demand
  NEHE = 1,     // Font::_glyphNEHE
  ASCII = 2,    // Font::_glyphASCII
  CUSTOM = 3,   // the font's custom glyph text
};

class Font : public Ref {
 public:
  // The built-in sets, UTF-8. Their order decides where the glyphs land in the pages.
  static const char* _glyphNEHE;
  static const char* _glyphASCII;

  // A new atlas for this font, or null.
  virtual FontAtlas* createFontAtlas() = 0;
  // One kerning value (pixels) per UTF-16 unit of the text, in a new array the caller frees
  // with delete[]; null (and a count of 0) for an empty text. Which entry holds the kerning of
  // a pair depends on the font kind.
  virtual int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const;
  // The same values written into `kernings`, text.size() entries that the caller zeroed: labels
  // keep one buffer for them.
  virtual void fillHorizontalKerning(const std::u16string& text, int* kernings) const = 0;
  // The custom text when there is one, else the text of the built-in set; null for none.
  virtual const char* getCurrentGlyphCollection() const;
  virtual int getFontMaxHeight() const { return 0; }

  // Keeps a copy of the custom text for DYNAMIC and CUSTOM, none for the built-in sets.
  void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
  GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

 protected:
  Font() = default;
  ~Font() override = default;

  GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
  std::unique_ptr<char[]> _customGlyphs;  // owned zero-terminated copy; null when none
};

}  // namespace gx
