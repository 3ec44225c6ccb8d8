// The TrueType font behind every TrueType label: a FreeType face over the bytes of a font
// file (read once per path and shared by every font of that path), rendered one glyph at a
// time into 8-bit coverage, optionally with an outline ring around it (two channels: ring,
// then fill) or as a distance map. It answers kerning and line metrics and copies glyphs into
// the pages of its font atlas. Made by the font atlas cache; the atlas is its only owner.
// Main thread only: the library handle, the font data and the glyph slot are unguarded.
#pragma once

#include <string>
#include <vector>

#include "2d/Font.h"
#include "math/Geometry.h"

struct FT_FaceRec_;
struct FT_StrokerRec_;
struct FT_Bitmap_;

namespace gx {

// The coverage of a rendered glyph bitmap as tightly packed bytes (one per pixel, rows top
// down), whatever FreeType gave: grey levels with any pitch (also negative, bottom-up), 1-bit
// monochrome strikes, 2- and 4-bit grey, and colour strikes (their alpha). At most maxWidth x
// maxHeight pixels of the top-left are kept. False for an empty bitmap or an unknown pixel mode.
bool convertGlyphBitmap(const FT_Bitmap_& bitmap, int maxWidth, int maxHeight,
                        std::vector<unsigned char>& out, int& outWidth, int& outHeight);

class FontFreeType : public Font {
 public:
  // Pixels of distance-map border on each side of a glyph.
  static const int DistanceMapSpread;

  // A new font with one reference for the caller (not autoreleased), handed on by
  // createFontAtlas; null when the file cannot be read or opened as a Unicode face, or the
  // size is refused. The outline size is in points.
  static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                              const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
  // Closes the FreeType library. Faces still open keep it alive: it closes when the last
  // font goes.
  static void shutdownFreeType();
  static bool isFreeTypeInitialized();
  // Fonts of a path share its bytes; the number of paths whose bytes are held.
  static size_t getCachedFontDataCount();

  bool createFontObject(const std::string& fontName, int fontSize);

  // --- Font -------------------------------------------------------------------------------
  // A new atlas; the creation reference moves to it.
  FontAtlas* createFontAtlas() override;
  // Entry i holds the kerning of the pair (i - 1, i); entry 0 is 0.
  int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
  void fillHorizontalKerning(const std::u16string& text, int* kernings) const override;
  int getFontMaxHeight() const override;
  virtual int getFontAscender() const;

  int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;

  // The glyph's pixels (valid until the next call), its size in pixels, its rectangle (origin:
  // left bearing, minus top bearing) and its advance; null for a glyph without pixels (its
  // advance still given) or a missing one (rectangle size and advance 0).
  const unsigned char* getGlyphBitmap(unsigned short theChar, long& outWidth, long& outHeight, Rect& outRect,
                                      int& xAdvance);
  // Copies a glyph from getGlyphBitmap into an atlas page buffer (512 pixels square, one or two
  // bytes a pixel) with its top-left at (posX, posY), as a distance map for distance-field
  // fonts; at most cellWidth x cellHeight pixels, and nothing outside the page.
  void renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap, long bitmapWidth,
                    long bitmapHeight, int cellWidth, int cellHeight) const;

  bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
  float getOutlineSize() const { return _outlineSize; }
  const std::string& getFontName() const { return _fontName; }

 protected:
  FontFreeType(bool distanceFieldEnabled, int outline);
  ~FontFreeType() override;

 private:
  FontFreeType(const FontFreeType&) = delete;
  FontFreeType& operator=(const FontFreeType&) = delete;

  // The outline ring around the glyph in 8-bit coverage, into `ring`; false when the glyph has
  // no outline or stroking fails.
  bool getGlyphBitmapWithOutline(unsigned short theChar, std::vector<unsigned char>& ring, int& ringWidth,
                                 int& ringHeight);
  // Fills the rectangle and advance from the current glyph slot.
  void readGlyphMetrics(Rect& outRect, int& xAdvance) const;

  FT_FaceRec_* _fontRef = nullptr;     // the face; null until the file is open
  FT_StrokerRec_* _stroker = nullptr;  // outlined fonts only
  std::string _fontName;               // the path as passed in: the key of the shared bytes
  bool _distanceFieldEnabled = false;
  float _outlineSize = 0;                   // pixels; 0 for none
  bool _holdsFontData = false;              // this font counts in its path's shared bytes
  std::vector<unsigned char> _glyphBitmap;  // the last glyph's pixels
};

}  // namespace gx
