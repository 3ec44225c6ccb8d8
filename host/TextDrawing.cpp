#include "host/TextDrawing.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>
#include <strings.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <utf8.h>

#include "host/Log.h"

#if defined(__SANITIZE_ADDRESS__)
#define GX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GX_LEAK_CHECKED 1
#endif
#endif
#if GX_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace host {
namespace {

constexpr float kMinFontSize = 1;
constexpr float kMaxFontSize = 1024;
constexpr const char* kSystemFamily = "DejaVu Sans";

// Pauses the leak checker of the sanitizer builds on this thread; nothing elsewhere.
struct LeakCheckPause {
#if GX_LEAK_CHECKED
  LeakCheckPause() {
    __lsan_disable();
  }
  ~LeakCheckPause() {
    __lsan_enable();
  }
#endif
};

// fontconfig's current configuration is process-wide; its calls here go one at a time, under
// this lock.
std::mutex& fontconfigMutex() {
  static std::mutex mutex;
  return mutex;
}

// Folders of application fonts not given to fontconfig yet (guarded by the fontconfig lock):
// loading the system configuration and scanning a game's whole folder for fonts would cost
// every start-up, also of games that never look a font up by name, so both wait for the first
// lookup.
std::vector<std::string>& pendingFontFolders() {
  static std::vector<std::string> folders;
  return folders;
}

// The fontconfig lock, with the configuration loaded and every pending folder added. The first
// call loads the system configuration, and fontconfig loses a few bytes inside its own XML
// parsing of it, once per process: the leak checker is paused over that load alone, so any
// other leak of ours or of fontconfig still shows.
std::unique_lock<std::mutex> lockFontconfig() {
  std::unique_lock<std::mutex> lock(fontconfigMutex());
  static const bool loaded = [] {
    [[maybe_unused]] LeakCheckPause pause;
    return FcInit() == FcTrue;
  }();
  if (!loaded) host::log("Font: fontconfig has no configuration");
  for (const std::string& folder : pendingFontFolders()) {
    if (FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(folder.c_str())) != FcTrue) {
      host::log("Font: fontconfig refuses the font folder %s", folder.c_str());
    }
  }
  pendingFontFolders().clear();
  return lock;
}

FT_Face asFace(void* face) {
  return static_cast<FT_Face>(face);
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  return b && strcasecmp(a.c_str(), b) == 0;
}

// True when one of the pattern's values of `object` (family, full name…) is `name`.
bool patternNames(FcPattern* pattern, const char* object, const std::string& name) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
    if (equalsIgnoringCase(name, reinterpret_cast<const char*>(value))) return true;
  }
  return false;
}

struct FaceLocation {
  std::string file;
  int index = 0;
  std::string family;
};

FaceLocation locationOf(FcPattern* pattern) {
  FaceLocation location;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch) {
    location.file = reinterpret_cast<const char*>(file);
  }
  FcPatternGetInteger(pattern, FC_INDEX, 0, &location.index);
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch) {
    location.family = reinterpret_cast<const char*>(family);
  }
  return location;
}

// The face fontconfig would pick for `name`; with `exact`, only one that really carries that
// name as its family, full name or PostScript name (fontconfig otherwise answers every request
// with its closest face). Caller holds the fontconfig lock.
FaceLocation matchFace(const std::string& name, bool exact) {
  FaceLocation found;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return found;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match) {
    const bool named = patternNames(match, FC_FAMILY, name) || patternNames(match, FC_FULLNAME, name) ||
                       patternNames(match, FC_POSTSCRIPT_NAME, name);
    if (named || !exact) found = locationOf(match);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

// Among every installed and application face, the first whose full or PostScript name is
// `name` ("DejaVuSans-Bold", "DejaVu Sans Bold"). Caller holds the fontconfig lock.
FaceLocation listFace(const std::string& name) {
  FaceLocation found;
  for (FcSetName set : {FcSetApplication, FcSetSystem}) {
    FcFontSet* fonts = FcConfigGetFonts(nullptr, set);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcPattern* font = fonts->fonts[i];
      if (patternNames(font, FC_POSTSCRIPT_NAME, name) || patternNames(font, FC_FULLNAME, name)) {
        return locationOf(font);
      }
    }
  }
  return found;
}

FaceLocation findFace(const std::string& name, bool exact) {
  const auto lock = lockFontconfig();
  FaceLocation found = matchFace(name, exact);
  if (found.file.empty() && exact) found = listFace(name);
  return found;
}

// An application font whose file name without extension is `name`.
FaceLocation findApplicationFontFile(const std::string& name) {
  const auto lock = lockFontconfig();
  FaceLocation found;
  FcFontSet* fonts = FcConfigGetFonts(nullptr, FcSetApplication);
  for (int i = 0; fonts && i < fonts->nfont && found.file.empty(); ++i) {
    FaceLocation location = locationOf(fonts->fonts[i]);
    if (equalsIgnoringCase(name, std::filesystem::path(location.file).stem().c_str())) found = location;
  }
  return found;
}

// The fixed size of a bitmap-only face to draw `size` pixels from: the smallest strike at
// least that tall, else the tallest.
int nearestStrike(FT_Face face, float size) {
  int best = 0;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const float height = static_cast<float>(face->available_sizes[i].y_ppem) / 64.0f;
    const float bestHeight = static_cast<float>(face->available_sizes[best].y_ppem) / 64.0f;
    const bool tallEnough = height >= size;
    const bool bestTallEnough = bestHeight >= size;
    if ((tallEnough && (!bestTallEnough || height < bestHeight)) || (!tallEnough && !bestTallEnough && height > bestHeight))
      best = i;
  }
  return best;
}

bool validSize(float size) {
  if (size >= kMinFontSize && size <= kMaxFontSize) return true;
  host::log("Font: size %g is outside %g..%g", static_cast<double>(size), static_cast<double>(kMinFontSize),
            static_cast<double>(kMaxFontSize));
  return false;
}

uint8_t toByte(float unit) {
  return static_cast<uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

// Source-over of `color` at `coverage` (0..255) onto one premultiplied pixel.
void blend(uint8_t* pixel, const TextColor& color, uint8_t coverage) {
  const float alpha = color.a * static_cast<float>(coverage) / 255.0f;
  if (alpha <= 0) return;
  const float keep = 1.0f - alpha;
  const float source[4] = {color.r * alpha, color.g * alpha, color.b * alpha, alpha};
  for (int channel = 0; channel < 4; ++channel) {
    const float below = static_cast<float>(pixel[channel]) / 255.0f;
    pixel[channel] = toByte(source[channel] + below * keep);
  }
}

void blendBitmap(Canvas& canvas, const FT_Bitmap& bitmap, int left, int top, const TextColor& color) {
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const int y = top + static_cast<int>(row);
    if (y < 0 || y >= canvas.height) continue;
    const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const int x = left + static_cast<int>(column);
      if (x < 0 || x >= canvas.width || source[column] == 0) continue;
      blend(canvas.pixels + (static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + x) * 4, color,
            source[column]);
    }
  }
}

// The premultiplied BGRA pixels of a colour strike, scaled to `scale` by averaging the strike
// pixels under each canvas pixel, source-over onto the canvas at (left, top), at `opacity`, and
// only inside `cell` (x0, y0, x1, y1; canvas pixels, ends excluded): a glyph never paints over
// its neighbours.
void blendColorBitmap(Canvas& canvas, const FT_Bitmap& bitmap, float left, float top, float scale, float opacity,
                      const int (&cell)[4]) {
  if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0 || !(scale > 0)) return;
  const int x0 = std::max({cell[0], 0, static_cast<int>(std::floor(left))});
  const int y0 = std::max({cell[1], 0, static_cast<int>(std::floor(top))});
  const int x1 = std::min({cell[2], canvas.width, static_cast<int>(std::ceil(left + bitmap.width * scale))});
  const int y1 = std::min({cell[3], canvas.height, static_cast<int>(std::ceil(top + bitmap.rows * scale))});
  for (int y = y0; y < y1; ++y) {
    // The strike rows under this canvas row.
    const int rowBegin = std::clamp(static_cast<int>((y - top) / scale), 0, static_cast<int>(bitmap.rows) - 1);
    const int rowEnd = std::clamp(static_cast<int>(std::ceil((y + 1 - top) / scale)), rowBegin + 1,
                                  static_cast<int>(bitmap.rows));
    for (int x = x0; x < x1; ++x) {
      const int colBegin = std::clamp(static_cast<int>((x - left) / scale), 0, static_cast<int>(bitmap.width) - 1);
      const int colEnd = std::clamp(static_cast<int>(std::ceil((x + 1 - left) / scale)), colBegin + 1,
                                    static_cast<int>(bitmap.width));
      float sum[4] = {0, 0, 0, 0};  // B, G, R, A
      for (int row = rowBegin; row < rowEnd; ++row) {
        const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (int col = colBegin; col < colEnd; ++col) {
          for (int channel = 0; channel < 4; ++channel) sum[channel] += source[col * 4 + channel];
        }
      }
      const float samples = static_cast<float>((rowEnd - rowBegin) * (colEnd - colBegin)) * 255.0f;
      const float alpha = sum[3] / samples * opacity;
      if (alpha <= 0) continue;
      uint8_t* pixel = canvas.pixels + (static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + x) * 4;
      const float source[4] = {sum[2] / samples * opacity, sum[1] / samples * opacity, sum[0] / samples * opacity,
                               alpha};
      for (int channel = 0; channel < 4; ++channel) {
        pixel[channel] = toByte(source[channel] + static_cast<float>(pixel[channel]) / 255.0f * (1.0f - alpha));
      }
    }
  }
}

// Draws one glyph of a bitmap-strike face at pen (penX, baseline) in its own colours, within
// its cell: its advance wide, the line's height tall.
void drawStrikeGlyph(Canvas& canvas, const Font& font, uint32_t glyphIndex, float penX, int baseline,
                     const TextColor& color) {
  FT_Face face = asFace(font.face());
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_COLOR) != 0) return;
  const FT_GlyphSlot slot = face->glyph;
  const float scale = font.strikeScale();
  const int lineTop = baseline - static_cast<int>(std::lround(font.ascender()));
  const int cell[4] = {static_cast<int>(std::floor(penX)), lineTop,
                       static_cast<int>(std::ceil(penX + font.advance(glyphIndex))),
                       lineTop + static_cast<int>(std::ceil(font.lineHeight()))};
  blendColorBitmap(canvas, slot->bitmap, penX + static_cast<float>(slot->bitmap_left) * scale,
                   static_cast<float>(baseline) - static_cast<float>(slot->bitmap_top) * scale, scale, color.a, cell);
}

// Renders one glyph at pen (penX, baseline), stroked when a stroker is given, and blends it.
void drawGlyph(Canvas& canvas, const Font& font, uint32_t glyphIndex, float penX, int baseline,
               FT_Stroker stroker, const TextColor& color) {
  if (font.isBitmapStrike()) {
    // A strike has no outline to stroke.
    if (!stroker) drawStrikeGlyph(canvas, font, glyphIndex, penX, baseline, color);
    return;
  }
  FT_Face face = asFace(font.face());
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return;
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(face->glyph, &glyph) != 0) return;
  if (stroker) {
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Glyph_Stroke(&glyph, stroker, 1) != 0) {
      FT_Done_Glyph(glyph);
      return;
    }
  }
  const float whole = std::floor(penX);
  FT_Vector origin{static_cast<FT_Pos>(std::lround((penX - whole) * 64.0f)), 0};
  if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
    auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    blendBitmap(canvas, bitmapGlyph->bitmap, static_cast<int>(whole) + bitmapGlyph->left,
                baseline - bitmapGlyph->top, color);
  }
  FT_Done_Glyph(glyph);
}

}  // namespace

std::unique_ptr<Font> Font::open(const std::string& file, int faceIndex, const std::string& family,
                                 float size) {
  if (file.empty()) return nullptr;
  std::unique_ptr<Font> font(new Font());
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  font->library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), faceIndex, &face) != 0) {
    host::log("Font: cannot open %s", file.c_str());
    return nullptr;
  }
  font->face_ = face;
  float metricsScale = 1;
  if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0) {
    // Bitmap strikes only: the strike nearest above the size (the largest when none is), scaled.
    const int strike = nearestStrike(face, size);
    if (FT_Select_Size(face, strike) != 0 || face->available_sizes[strike].y_ppem <= 0) {
      host::log("Font: %s has no usable strike", file.c_str());
      return nullptr;
    }
    metricsScale = size / (static_cast<float>(face->available_sizes[strike].y_ppem) / 64.0f);
    font->strikeScale_ = metricsScale;
  } else if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72) != 0) {
    host::log("Font: %s has no size %g", file.c_str(), static_cast<double>(size));
    return nullptr;
  }
  font->size_ = size;
  font->family_ = family;
  font->ascender_ = static_cast<float>(face->size->metrics.ascender) / 64.0f * metricsScale;
  font->lineHeight_ = static_cast<float>(face->size->metrics.height) / 64.0f * metricsScale;
  return font;
}

std::unique_ptr<Font> Font::named(const std::string& name, float size) {
  if (name.empty() || !validSize(size)) return nullptr;
  FaceLocation location = findFace(name, true);
  if (location.file.empty()) location = findApplicationFontFile(name);
  return open(location.file, location.index, location.family, size);
}

std::unique_ptr<Font> Font::system(float size) {
  if (!validSize(size)) return nullptr;
  FaceLocation location = findFace(kSystemFamily, true);
  if (location.file.empty()) location = findFace("sans-serif", false);
  return open(location.file, location.index, location.family, size);
}

Font::~Font() {
  if (face_) FT_Done_Face(asFace(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

uint32_t Font::glyphFor(char32_t codePoint) const {
  return FT_Get_Char_Index(asFace(face_), codePoint);
}

float Font::advance(uint32_t glyph) const {
  auto cached = advances_.find(glyph);
  if (cached != advances_.end()) return cached->second;
  float width = 0;
  if (isBitmapStrike()) {
    if (FT_Load_Glyph(asFace(face_), glyph, FT_LOAD_COLOR) == 0)
      width = static_cast<float>(asFace(face_)->glyph->advance.x) / 64.0f * strikeScale_;
  } else if (FT_Load_Glyph(asFace(face_), glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
    width = static_cast<float>(asFace(face_)->glyph->advance.x) / 64.0f;
  }
  advances_.emplace(glyph, width);
  return width;
}

float Font::kerning(uint32_t left, uint32_t right) const {
  FT_Face face = asFace(face_);
  if (!FT_HAS_KERNING(face) || left == 0 || right == 0) return 0;
  FT_Vector delta{};
  if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
  return static_cast<float>(delta.x) / 64.0f;
}

bool registerApplicationFonts(const std::string& directory) {
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) return false;
  const std::lock_guard<std::mutex> lock(fontconfigMutex());
  pendingFontFolders().push_back(directory);  // scanned by the first lookup
  return true;
}

TextLayout layoutText(const std::string& utf8, const Font& font, float maxWidth) {
  TextLayout layout;
  if (!utf8::is_valid(utf8.begin(), utf8.end())) return layout;
  utf8::utf8to32(utf8.begin(), utf8.end(), std::back_inserter(layout.text));
  const std::u32string& text = layout.text;
  layout.glyphs.reserve(text.size());
  for (char32_t codePoint : text) layout.glyphs.push_back(codePoint == U'\n' ? 0 : font.glyphFor(codePoint));

  // Width of [begin, end) without the spaces that end it.
  auto measure = [&](size_t begin, size_t end) {
    while (end > begin && text[end - 1] == U' ') --end;
    float width = 0;
    for (size_t i = begin; i < end; ++i) {
      width += font.advance(layout.glyphs[i]);
      if (i > begin) width += font.kerning(layout.glyphs[i - 1], layout.glyphs[i]);
    }
    return std::make_pair(end, width);
  };
  auto finishLine = [&](size_t begin, size_t end) {
    auto [trimmedEnd, width] = measure(begin, end);
    layout.lines.push_back({begin, trimmedEnd, width});
    layout.width = std::max(layout.width, width);
  };

  if (text.empty()) return layout;
  size_t lineBegin = 0;
  size_t lastBreak = 0;  // first index after the last space of the current line; 0 = none
  float pen = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == U'\n') {
      finishLine(lineBegin, i);
      lineBegin = lastBreak = ++i;
      pen = 0;
      continue;
    }
    float step = font.advance(layout.glyphs[i]);
    if (i > lineBegin) step += font.kerning(layout.glyphs[i - 1], layout.glyphs[i]);
    if (text[i] == U' ') {
      pen += step;  // spaces may hang past the edge
      lastBreak = ++i;
      continue;
    }
    if (pen + step > maxWidth && i > lineBegin) {
      const size_t end = lastBreak > lineBegin ? lastBreak : i;
      finishLine(lineBegin, end);
      lineBegin = lastBreak = end;
      i = end;
      pen = 0;
      continue;
    }
    pen += step;
    ++i;
  }
  finishLine(lineBegin, text.size());
  layout.width = std::ceil(layout.width);
  layout.height = std::ceil(static_cast<float>(layout.lines.size()) * font.lineHeight());
  return layout;
}

void drawText(Canvas& canvas, const TextLayout& layout, const Font& font, float x, float y, float width,
              TextAlignment alignment, TextColor fill, float strokeWidth, TextColor stroke) {
  if (!canvas.pixels || canvas.width <= 0 || canvas.height <= 0) return;
  FT_Stroker stroker = nullptr;
  if (strokeWidth > 0 && FT_Stroker_New(static_cast<FT_Library>(font.library()), &stroker) == 0) {
    // The stroke is centred on the outline: half its width on each side.
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(strokeWidth * 32.0f)), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
  }
  auto drawPass = [&](FT_Stroker passStroker, const TextColor& color) {
    for (size_t lineIndex = 0; lineIndex < layout.lines.size(); ++lineIndex) {
      const TextLine& line = layout.lines[lineIndex];
      float pen = x;
      if (alignment == TextAlignment::Center) pen += (width - line.width) / 2;
      if (alignment == TextAlignment::Right) pen += width - line.width;
      const int baseline = static_cast<int>(
          std::lround(y + static_cast<float>(lineIndex) * font.lineHeight() + font.ascender()));
      for (size_t i = line.begin; i < line.end; ++i) {
        if (i > line.begin) pen += font.kerning(layout.glyphs[i - 1], layout.glyphs[i]);
        drawGlyph(canvas, font, layout.glyphs[i], pen, baseline, passStroker, color);
        pen += font.advance(layout.glyphs[i]);
      }
    }
  };
  if (stroker) {
    drawPass(stroker, stroke);
    FT_Stroker_Done(stroker);
  }
  drawPass(nullptr, fill);
}

}  // namespace host
