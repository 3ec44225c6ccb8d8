// The process-wide registry through which labels share font atlases: one atlas per font
// description (TrueType configuration, bitmap-font file, character map), made on the first
// request through the matching font kind and forgotten when its last user gives it back. The
// cache holds no reference of its own: every atlas it hands out carries one reference for the
// caller, to be returned once with releaseFontAtlas. It also relays the director's purge of
// cached data to every atlas. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "2d/Font.h"
#include "math/Vec2.h"

namespace gx {

class FontAtlas;
class Texture2D;

// A TrueType font as labels ask for it. The custom glyph text is not owned: a label keeps its
// own copy of it.
struct _ttfConfig {
  std::string fontFilePath;
  int fontSize = 12;  // points
  GlyphCollection glyphs = GlyphCollection::DYNAMIC;
  const char* customGlyphs = nullptr;  // UTF-8; null when none
  bool distanceFieldEnabled = false;
  int outlineSize = 0;  // points

  _ttfConfig() = default;
  _ttfConfig(const char* filePath, int size = 12, GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
             const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0);
};
using TTFConfig = _ttfConfig;

class FontAtlasCache {
 public:
  static FontAtlas* getFontAtlasTTF(const _ttfConfig& config);
  static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
  static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
  static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
  static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                        int startCharMap);
  // True when the atlas was one of the cache's (and is now released once).
  static bool releaseFontAtlas(FontAtlas* atlas);
  // Asks every atlas to purge itself (multi-page TrueType atlases tell their labels to start
  // over with a fresh one).
  static void purgeCachedData();

  // The file name, the collection's word, "df" for distance fields, then the size.
  static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                      bool useDistanceField);
  static size_t getCachedAtlasCount();
  // Whether the atlas is one the cache handed out and still knows.
  static bool isCached(const FontAtlas* atlas);

 private:
  FontAtlasCache() = delete;
  // A found atlas retained, else a new one stored under the key; null when none can be made.
  template <class Make>
  static FontAtlas* findOrMake(const std::string& key, Make make);

  static std::unordered_map<std::string, FontAtlas*> _atlasMap;  // not retained
};

}  // namespace gx
