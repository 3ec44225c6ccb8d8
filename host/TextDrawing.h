// System-font text, standing in for the platform's font and string drawing: fonts found by
// name through fontconfig (the system's fonts and the application's own, DejaVu Sans as the
// system font), text laid out in lines wrapped at words, measured, and drawn into an RGBA
// bitmap with FreeType, with an optional stroke under the fill.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

class Font {
 public:
  // A font whose family, full name or PostScript name is `name` (any case), or an application
  // font (see registerApplicationFonts) whose file name without extension is `name`; null
  // when there is none or `size` is outside 1..1024 pixels.
  static std::unique_ptr<Font> named(const std::string& name, float size);
  // The system font (DejaVu Sans; any sans-serif face when that is missing); null when no
  // face can be opened or `size` is outside 1..1024 pixels.
  static std::unique_ptr<Font> system(float size);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  float size() const { return size_; }
  const std::string& family() const { return family_; }
  // Distance from one baseline to the next, ascender above the baseline (pixels).
  float lineHeight() const { return lineHeight_; }
  float ascender() const { return ascender_; }

  // Glyph index for a code point (0 for a missing glyph), its advance and the kerning between
  // two glyphs, in pixels.
  uint32_t glyphFor(char32_t codePoint) const;
  float advance(uint32_t glyph) const;
  float kerning(uint32_t left, uint32_t right) const;

  void* library() const { return library_; }  // FT_Library, owned
  void* face() const { return face_; }        // FT_Face, owned
  // A face of bitmap strikes only (colour emoji): its glyphs are the strike's pixels scaled by
  // strikeScale() to the asked size, drawn in their own colours.
  bool isBitmapStrike() const { return strikeScale_ > 0; }
  float strikeScale() const { return strikeScale_; }

 private:
  Font() = default;
  static std::unique_ptr<Font> open(const std::string& file, int faceIndex, const std::string& family,
                                    float size);

  void* library_ = nullptr;  // FT_Library of this font alone, so fonts need no shared lock
  void* face_ = nullptr;     // FT_Face at size_
  float size_ = 0;           // pixels per em
  std::string family_;       // the family fontconfig gave
  float lineHeight_ = 0;
  float ascender_ = 0;
  float strikeScale_ = 0;    // asked size / strike size for a bitmap-only face; 0 for outlines
  mutable std::unordered_map<uint32_t, float> advances_;  // glyph → advance, filled on use
};

// Makes the fonts under `directory` (searched recursively) findable by name, as an application
// bundle's own fonts are; the folder is scanned by the first font lookup. Returns false when
// `directory` is not a folder.
bool registerApplicationFonts(const std::string& directory);

enum class TextAlignment { Left, Center, Right };

// One laid-out line: code points [begin, end) of the text, and its width in pixels.
struct TextLine {
  size_t begin = 0;
  size_t end = 0;
  float width = 0;
};

// The text split into lines: at each line feed, and wrapped at the last space that keeps a
// line within `maxWidth` (a word longer than a whole line breaks between characters). Spaces at
// the end of a line do not count toward its width. Empty for text that is not valid UTF-8.
struct TextLayout {
  std::u32string text;           // the decoded code points
  std::vector<uint32_t> glyphs;  // one glyph per code point
  std::vector<TextLine> lines;
  float width = 0;   // widest line, rounded up to whole pixels
  float height = 0;  // lines × line height, rounded up to whole pixels
};

TextLayout layoutText(const std::string& utf8, const Font& font, float maxWidth);

// A straight RGBA colour, channels 0..1.
struct TextColor {
  float r = 0, g = 0, b = 0, a = 1;
};

// Premultiplied RGBA pixels (bytes R, G, B, A), rows top-down, not owned.
struct Canvas {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// Draws `layout` into the canvas: line i's top at y + i × line height, each line aligned within
// [x, x + width). With `strokeWidth` > 0 the outline is first drawn `strokeWidth` wide in
// `stroke`, then the glyphs are filled with `fill` over it. Pixels outside the canvas are cut.
void drawText(Canvas& canvas, const TextLayout& layout, const Font& font, float x, float y, float width,
              TextAlignment alignment, TextColor fill, float strokeWidth = 0, TextColor stroke = {});

}  // namespace host
