/*
 * Opens font files through FreeType and turns characters into pixels for the pages of a font
 * atlas. A font takes its file's bytes from a table shared by path, opens a face over them, and
 * hands itself over to the atlas it creates. A glyph then goes through two steps: getGlyphBitmap
 * renders it into the font's own buffer, and renderCharAt copies that buffer into a page, so the
 * copy has to come before the next glyph is rendered. The library handle is shared by the fonts
 * too, and a count of live fonts decides when it may close.
 */
#include "2d/FontFreeType.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include "2d/FontAtlas.h"
#include "2d/FontDistanceField.h"
#include "base/Data.h"
#include "base/Director.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"

namespace gx {

// A glyph of 10 x 12 pixels becomes a map of 16 x 18, three more on each side.
const int FontFreeType::DistanceMapSpread = 3;

namespace {

// The bytes of one font file, shared by every font made from its path: FreeType reads the
// glyphs from this memory for as long as a face over it is open.
struct DataRef {
  Data data;
  // Counts fonts, not faces: a font whose file could not be opened still counts until it is
  // destroyed.
  int referenceCount = 0;
};

// Keyed by the path exactly as passed, so two spellings of one file hold its bytes twice.
// Rehashing does not move the entries, so the bytes that open faces read stay in place as paths
// are added.
std::unordered_map<std::string, DataRef> s_cacheFontData;

FT_Library s_FTlibrary = nullptr;
bool s_FTInitialized = false;
// Fonts alive now. Closing the library frees every face and stroker made from it, so a close
// asked for while fonts live waits for the last of them.
int s_liveFonts = 0;
// Set by shutdownFreeType while fonts live; cleared by the close itself or by the next request for
// the library.
bool s_shutdownPending = false;

FT_Library getFTLibrary() {
  if (!s_FTInitialized) {
    // A failed start is tried again by the next font.
    s_FTInitialized = FT_Init_FreeType(&s_FTlibrary) == 0;
    if (!s_FTInitialized) s_FTlibrary = nullptr;
  }
  // Whoever asks for the library is about to use it, so a close still waiting is called off.
  s_shutdownPending = false;
  return s_FTlibrary;
}

void closeFTLibrary() {
  if (s_FTInitialized) FT_Done_FreeType(s_FTlibrary);
  s_FTlibrary = nullptr;
  s_FTInitialized = false;
  s_shutdownPending = false;
}

// Bytes one row of `width` pixels takes in a pixel mode; 0 for modes that are not coverage.
size_t rowBytesFor(int pixelMode, size_t width) {
  // Rounds up to whole bytes: 10 pixels take 2 bytes at 1 bit, 3 at 2 bits, 5 at 4 bits, and 40 in
  // colour.
  switch (pixelMode) {
    case FT_PIXEL_MODE_GRAY:
      return width;
    case FT_PIXEL_MODE_MONO:
      return (width + 7) / 8;
    case FT_PIXEL_MODE_GRAY2:
      return (width + 3) / 4;
    case FT_PIXEL_MODE_GRAY4:
      return (width + 1) / 2;
    case FT_PIXEL_MODE_BGRA:
      return width * 4;
    default:
      return 0;
  }
}

// Coverage 0..255 of pixel x of a row.
unsigned char coverageAt(const unsigned char* row, int x, int pixelMode, int numGrays) {
  // Packed modes keep the leftmost pixel in the highest bits. In 2-bit grey, pixel 5 is in byte 1,
  // shifted down by 4; its levels 0 to 3 times 85 give 0 to 255. In 4-bit grey, even pixels are
  // the high half of the byte and 15 * 17 gives 255.
  switch (pixelMode) {
    case FT_PIXEL_MODE_MONO:
      return (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2:
      return static_cast<unsigned char>(((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
    case FT_PIXEL_MODE_GRAY4:
      return static_cast<unsigned char>(((row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 15) * 17);
    case FT_PIXEL_MODE_BGRA:
      return row[x * 4 + 3];
    default:
      // Stretches a shorter grey scale to the full range: with 17 levels, the top value 16 becomes
      // 16 * 255 / 16 = 255.
      if (numGrays > 1 && numGrays != 256) return static_cast<unsigned char>(row[x] * 255 / (numGrays - 1));
      return row[x];
  }
}

// Copies at most cellWidth x cellHeight pixels of a source image into a 512-pixel-square page
// at (posX, posY), dropping whatever falls outside the page.
void copyIntoPage(unsigned char* page, int bytesPerPixel, int posX, int posY, const unsigned char* source,
                  int sourceWidth, int sourceHeight, int cellWidth, int cellHeight) {
  const int pageWidth = FontAtlas::CacheTextureWidth;
  const int pageHeight = FontAtlas::CacheTextureHeight;
  const int width = std::min(sourceWidth, cellWidth);
  const int height = std::min(sourceHeight, cellHeight);
  // Clips columns once for all rows. At posX -3 a 10-pixel row gives x0 = 0 and x1 = 7, so 7
  // pixels are copied starting from source column 3; at posX 508 only the first 4 fit.
  const int x0 = std::max(posX, 0);
  const int x1 = std::min(posX + width, pageWidth);
  if (source == nullptr || x1 <= x0) return;
  for (int row = 0; row < height; ++row) {
    const int y = posY + row;
    if (y < 0 || y >= pageHeight) continue;
    // The source stride is the full sourceWidth, even when the cell crops the copy; using the
    // cropped width would shear the glyph.
    std::memcpy(page + (static_cast<size_t>(y) * pageWidth + x0) * bytesPerPixel,
                source + (static_cast<size_t>(row) * sourceWidth + (x0 - posX)) * bytesPerPixel,
                static_cast<size_t>(x1 - x0) * bytesPerPixel);
  }
}

}  // namespace

// On false the output arguments are left as they were, so a caller that reads the sizes anyway has
// to set them beforehand.
bool convertGlyphBitmap(const FT_Bitmap& bitmap, int maxWidth, int maxHeight, std::vector<unsigned char>& out,
                        int& outWidth, int& outHeight) {
  if (bitmap.buffer == nullptr || bitmap.width == 0 || bitmap.rows == 0) return false;
  const size_t rowBytes = rowBytesFor(bitmap.pixel_mode, bitmap.width);
  const size_t pitch =
      static_cast<size_t>(bitmap.pitch < 0 ? -static_cast<long>(bitmap.pitch) : bitmap.pitch);
  // A pitch shorter than a row would make every row read into the next, and past the end.
  if (rowBytes == 0 || pitch < rowBytes) return false;

  // A negative limit is raised to 0 before the cast; as an unsigned number it would be huge and
  // limit nothing.
  const int width =
      static_cast<int>(std::min<unsigned>(bitmap.width, static_cast<unsigned>(std::max(maxWidth, 0))));
  const int height =
      static_cast<int>(std::min<unsigned>(bitmap.rows, static_cast<unsigned>(std::max(maxHeight, 0))));
  if (width == 0 || height == 0) return false;
  // Rows flow downwards by `pitch`; with a negative pitch the top row is the last in memory.
  const unsigned char* top = bitmap.buffer;
  // With a pitch of -4 and 3 rows, top is 8 bytes into the buffer, and adding the signed pitch
  // visits offsets 8, 4 and 0.
  if (bitmap.pitch < 0) top += pitch * (bitmap.rows - 1);
  out.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = top + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < width; ++x) {
      out[static_cast<size_t>(y) * width + x] = coverageAt(row, x, bitmap.pixel_mode, bitmap.num_grays);
    }
  }
  outWidth = width;
  outHeight = height;
  return true;
}

// ---------------------------------------------------------------------------
// Library and creation
// ---------------------------------------------------------------------------

void FontFreeType::shutdownFreeType() {
  if (s_liveFonts > 0) {
    // Nothing needs to wait if the library was not started.
    s_shutdownPending = s_FTInitialized;
    return;
  }
  closeFTLibrary();
}

bool FontFreeType::isFreeTypeInitialized() {
  return s_FTInitialized;
}

size_t FontFreeType::getCachedFontDataCount() {
  return s_cacheFontData.size();
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _distanceFieldEnabled(distanceFieldEnabled) {
  // Counted before anything can fail, because the destructor takes one off whatever state the font
  // reached.
  ++s_liveFonts;
  if (outline <= 0) return;
  // Points become pixels here, and the stroker takes them in 64ths: an outline of 2 at scale 2 is
  // 4 pixels, passed as 256. If no stroker can be made the size stays set, and getGlyphBitmap then
  // reports every glyph as missing.
  _outlineSize = static_cast<float>(outline) * Director::getInstance()->getContentScaleFactor();
  FT_Library library = getFTLibrary();
  FT_Stroker stroker = nullptr;
  if (library != nullptr && FT_Stroker_New(library, &stroker) == 0) {
    _stroker = stroker;
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
  }
}

// The order matters: the face reads from the shared bytes, so it is closed before they may be
// erased, and both stroker and face go before the library that made them may close.
FontFreeType::~FontFreeType() {
  if (_stroker != nullptr) FT_Stroker_Done(_stroker);
  if (_fontRef != nullptr) FT_Done_Face(_fontRef);
  if (_holdsFontData) {
    auto found = s_cacheFontData.find(_fontName);
    if (found != s_cacheFontData.end() && --found->second.referenceCount <= 0) s_cacheFontData.erase(found);
  }
  if (--s_liveFonts == 0 && s_shutdownPending) closeFTLibrary();
}

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
  auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
  if (font == nullptr) return nullptr;
  font->setCurrentGlyphCollection(glyphs, customGlyphs);
  if (!font->createFontObject(fontName, fontSize)) {
    // Dropping the creation reference leaves the cleanup to the destructor, which copes with a
    // font that has no face or no stroker.
    font->release();
    return nullptr;
  }
  return font;
}

bool FontFreeType::createFontObject(const std::string& fontName, int fontSize) {
  _fontName = fontName;
  auto found = s_cacheFontData.find(fontName);
  if (found != s_cacheFontData.end()) {
    found->second.referenceCount += 1;
  } else {
    // An unreadable file gets an entry too, with null data. The failed font removes it again on
    // destruction unless others still hold it, so a later attempt reads the file anew.
    found = s_cacheFontData.emplace(fontName, DataRef{FileUtils::getInstance()->getDataFromFile(fontName), 1})
                .first;
  }
  // Set before the first early return, so that the count taken above is given back on failure.
  _holdsFontData = true;
  const Data& data = found->second.data;
  if (data.isNull()) return false;

  FT_Library library = getFTLibrary();
  FT_Face face = nullptr;
  if (library == nullptr ||
      FT_New_Memory_Face(library, data.getBytes(), static_cast<FT_Long>(data.getSize()), 0, &face) != 0) {
    return false;
  }
  // Stored before the remaining checks so that the destructor closes the face if one of them
  // fails.
  _fontRef = face;
  // Characters are looked up by their Unicode value, which means nothing in another character map.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return false;
  const float scale = Director::getInstance()->getContentScaleFactor();
  // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: size 24 at scale 2
  // gives 3072, which is 48 pixels.
  const auto size = static_cast<FT_F26Dot6>(static_cast<float>(fontSize) * 64.0f * scale);
  return FT_Set_Char_Size(face, size, size, 72, 72) == 0;
}

FontAtlas* FontFreeType::createFontAtlas() {
  auto* atlas = new (std::nothrow) FontAtlas(*this);
  // An atlas without its first page texture is of no use, so it is dropped and null is returned.
  if (atlas != nullptr && atlas->getTexture(0) == nullptr) {
    atlas->release();
    atlas = nullptr;
  }
  // A fixed collection gets its letters prepared now; for DYNAMIC none are prepared here.
  if (atlas != nullptr && _usedGlyphs != GlyphCollection::DYNAMIC) {
    std::u16string utf16;
    const char* glyphs = getCurrentGlyphCollection();
    if (glyphs != nullptr && StringUtils::UTF8ToUTF16(glyphs, utf16)) atlas->prepareLetterDefinitions(utf16);
  }
  // From here on the atlas is the font's only owner.
  release();
  // Only the local pointer is used after the release: when no atlas was made, that release may
  // have destroyed this font.
  return atlas;
}

// ---------------------------------------------------------------------------
// Metrics and kerning
// ---------------------------------------------------------------------------

int FontFreeType::getFontMaxHeight() const {
  // Face metrics are in 64ths of a pixel; the shift drops the fraction, so 1500 gives 23.
  return _fontRef == nullptr ? 0 : static_cast<int>(_fontRef->size->metrics.height >> 6);
}

int FontFreeType::getFontAscender() const {
  return _fontRef == nullptr ? 0 : static_cast<int>(_fontRef->size->metrics.ascender >> 6);
}

int FontFreeType::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const {
  if (_fontRef == nullptr) return 0;
  const FT_UInt first = FT_Get_Char_Index(_fontRef, firstChar);
  // Glyph index 0 stands for a character the face lacks. It has no kerning, so a missing first
  // character also saves the second lookup.
  const FT_UInt second = first != 0 ? FT_Get_Char_Index(_fontRef, secondChar) : 0;
  if (second == 0) return 0;
  FT_Vector kerning{};
  if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
  return static_cast<int>(kerning.x >> 6);
}

int* FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
  if (_fontRef == nullptr) return nullptr;
  return Font::getHorizontalKerningForTextUTF16(text, outNumLetters);
}

// Entry 0 is not written, and nothing is written for a face without kerning, so the array has to
// arrive zeroed.
void FontFreeType::fillHorizontalKerning(const std::u16string& text, int* kernings) const {
  if (_fontRef == nullptr || !FT_HAS_KERNING(_fontRef)) return;
  // The kerning of a pair moves its second letter.
  for (size_t i = 1; i < text.size(); ++i) kernings[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
}

// ---------------------------------------------------------------------------
// Glyphs
// ---------------------------------------------------------------------------

void FontFreeType::readGlyphMetrics(Rect& outRect, int& xAdvance) const {
  // Reads the glyph slot, which the next FT_Load_Glyph overwrites, so this has to follow the load
  // of the wanted glyph directly.
  const FT_Glyph_Metrics& metrics = _fontRef->glyph->metrics;
  outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
  // FreeType measures upwards from the baseline and the rectangle downwards: a top 20 pixels above
  // the baseline gives -20.
  outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
  outRect.size.width = static_cast<float>(metrics.width >> 6);
  outRect.size.height = static_cast<float>(metrics.height >> 6);
  xAdvance = static_cast<int>(_fontRef->glyph->advance.x >> 6);
}

// Loads and renders the glyph, then copies metrics and coverage out of the slot before the outline
// step, which loads the same glyph again and replaces the slot's contents.
const unsigned char* FontFreeType::getGlyphBitmap(unsigned short theChar, long& outWidth, long& outHeight,
                                                  Rect& outRect, int& xAdvance) {
  auto missing = [&]() -> const unsigned char* {
    outRect.size = Size(0, 0);
    xAdvance = 0;
    return nullptr;
  };
  outWidth = 0;
  outHeight = 0;
  if (_fontRef == nullptr) return missing();
  const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, theChar);
  // Index 0 would draw the face's placeholder glyph, so the character is reported as missing
  // instead.
  if (glyphIndex == 0) return missing();
  FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
  // Hinting bends shapes to fit the pixel grid at this one size; the distance map is made from the
  // unbent shape.
  if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING;
  if (FT_Load_Glyph(_fontRef, glyphIndex, flags) != 0) return missing();
  readGlyphMetrics(outRect, xAdvance);

  // No glyph is larger than a page can hold.
  const int limit = FontAtlas::CacheTextureWidth;
  int fillWidth = 0;
  int fillHeight = 0;
  const bool hasPixels =
      convertGlyphBitmap(_fontRef->glyph->bitmap, limit, limit, _glyphBitmap, fillWidth, fillHeight);
  if (_outlineSize <= 0) {
    // A space ends here: no pixels, but the advance read above still moves the pen.
    if (!hasPixels) return nullptr;
    outWidth = fillWidth;
    outHeight = fillHeight;
    return _glyphBitmap.data();
  }

  std::vector<unsigned char> fill;
  // Moved out because _glyphBitmap is rebuilt below as the two-channel result. Without pixels,
  // fill stays empty with both sizes 0 and place copies nothing from it.
  if (hasPixels) fill.swap(_glyphBitmap);
  std::vector<unsigned char> ring;
  int ringWidth = 0;
  int ringHeight = 0;
  if (!getGlyphBitmapWithOutline(theChar, ring, ringWidth, ringHeight)) return missing();

  // Two channels: the ring in the first byte, the fill in the second, both centred.
  const int width = std::max(fillWidth, ringWidth);
  const int height = std::max(fillHeight, ringHeight);
  // The 2 spare bytes keep the buffer from being empty when both sizes are 0.
  _glyphBitmap.assign(static_cast<size_t>(width) * height * 2 + 2, 0);
  auto place = [&](const std::vector<unsigned char>& source, int sourceWidth, int sourceHeight, int channel) {
    // A fill 10 wide in a ring 14 wide starts at column 2. If it also starts at row 2, its first
    // pixel goes to byte (2 * 14 + 2) * 2 + 1 = 61.
    const int left = (width - sourceWidth) / 2;
    const int top = (height - sourceHeight) / 2;
    for (int y = 0; y < sourceHeight; ++y) {
      for (int x = 0; x < sourceWidth; ++x) {
        _glyphBitmap[(static_cast<size_t>(top + y) * width + left + x) * 2 + channel] =
            source[static_cast<size_t>(y) * sourceWidth + x];
      }
    }
  };
  place(ring, ringWidth, ringHeight, 0);
  place(fill, fillWidth, fillHeight, 1);
  outRect.size = Size(static_cast<float>(width), static_cast<float>(height));
  outWidth = width;
  outHeight = height;
  // Makes room for the outline on both sides: an advance of 20 with a 2-pixel outline becomes 24.
  xAdvance = static_cast<int>(static_cast<float>(xAdvance) + 2 * _outlineSize);
  return _glyphBitmap.data();
}

// Relies on getGlyphBitmap having checked the face and the character.
bool FontFreeType::getGlyphBitmapWithOutline(unsigned short theChar, std::vector<unsigned char>& ring,
                                             int& ringWidth, int& ringHeight) {
  if (_stroker == nullptr) return false;
  const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, theChar);
  // Embedded bitmaps are skipped and nothing is rendered, because the stroker needs the glyph's
  // curves.
  if (FT_Load_Glyph(_fontRef, glyphIndex, FT_LOAD_NO_BITMAP) != 0) return false;
  if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) return false;
  // The 0 asks for the outer border and the 1 lets the call free the original when it replaces it.
  // On failure glyph is still the original, so one FT_Done_Glyph is right in either case.
  if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) != 0 || glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    FT_Done_Glyph(glyph);
    return false;
  }
  FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
  FT_BBox box{};
  // The box is widened to whole pixels, in 64ths: from -128 to 1152 is 1280, or 20 pixels, with no
  // fraction lost in the shift.
  FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
  // The ring is rendered into at most a page; FreeType clips what lies beyond the bitmap.
  const long limit = FontAtlas::CacheTextureWidth;
  ringWidth = static_cast<int>(std::clamp<long>((box.xMax - box.xMin) >> 6, 0, limit));
  ringHeight = static_cast<int>(std::clamp<long>((box.yMax - box.yMin) >> 6, 0, limit));
  // Zeroed because pixels the shape does not touch are not written; the extra byte keeps the
  // buffer from being empty.
  ring.assign(static_cast<size_t>(ringWidth) * ringHeight + 1, 0);

  FT_Bitmap target{};
  target.buffer = ring.data();
  target.width = static_cast<unsigned>(ringWidth);
  target.rows = static_cast<unsigned>(ringHeight);
  // A positive pitch puts the top row first, the row order in which getGlyphBitmap combines ring
  // and fill.
  target.pitch = ringWidth;
  target.num_grays = 256;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Raster_Params params{};
  params.source = outline;
  params.target = &target;
  params.flags = FT_RASTER_FLAG_AA;
  // Moves the box's lower-left corner to (0, 0), the bitmap's own corner; parts left at negative
  // coordinates would be clipped.
  FT_Outline_Translate(outline, -box.xMin, -box.yMin);
  // The handle is used directly: this live font keeps the library open, while getFTLibrary would
  // call off a waiting close.
  if (ringWidth > 0 && ringHeight > 0) FT_Outline_Render(s_FTlibrary, outline, &params);
  // Also frees the outline, which belongs to the glyph, so it has to come after the rendering.
  FT_Done_Glyph(glyph);
  return true;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap,
                                long bitmapWidth, long bitmapHeight, int cellWidth, int cellHeight) const {
  const int width = static_cast<int>(bitmapWidth);
  const int height = static_cast<int>(bitmapHeight);
  if (_distanceFieldEnabled) {
    // The map includes the border, so (posX, posY) is the border's corner, not the glyph's, and a
    // cell sized for the bare glyph would crop it.
    const std::vector<unsigned char> map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
    const int spread = 2 * DistanceMapSpread;
    copyIntoPage(dest, 1, posX, posY, map.data(), width + spread, height + spread, cellWidth, cellHeight);
  } else if (_outlineSize > 0) {
    copyIntoPage(dest, 2, posX, posY, bitmap, width, height, cellWidth, cellHeight);
  } else {
    copyIntoPage(dest, 1, posX, posY, bitmap, width, height, cellWidth, cellHeight);
  }
}

}  // namespace gx
