/*
 * Looks up font atlases by a text key and builds the missing ones. The getters turn their
 * arguments into a key with generateFontName, then give findOrMake that key and a lambda that
 * creates the font and its atlas; the lambda runs only when the key is absent. _atlasMap holds
 * plain pointers, and releaseFontAtlas keeps them valid by removing an entry just before the last
 * reference goes. Users must therefore hand atlases back through releaseFontAtlas: a bare last
 * release() would leave a dangling pointer in the map.
 */
#include "2d/FontAtlasCache.h"

#include <cstdio>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/FontCharMap.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "2d/Label.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"

namespace gx {

std::unordered_map<std::string, FontAtlas*> FontAtlasCache::_atlasMap;

// A null path becomes an empty string, because constructing a std::string from a null pointer is
// undefined.
_ttfConfig::_ttfConfig(const char* filePath, int size, GlyphCollection glyphCollection,
                       const char* customGlyphCollection, bool useDistanceField, int outline)
    : fontFilePath(filePath != nullptr ? filePath : ""),
      fontSize(size),
      glyphs(glyphCollection),
      customGlyphs(customGlyphCollection),
      distanceFieldEnabled(useDistanceField),
      outlineSize(outline) {}

namespace {

const char* collectionWord(GlyphCollection glyphs) {
  switch (glyphs) {
    case GlyphCollection::DYNAMIC:
      return "_DYNAMIC_";
    case GlyphCollection::NEHE:
      return "_NEHE_";
    case GlyphCollection::ASCII:
      return "_ASCII_";
    default:
      return "_CUSTOM_";
  }
}

}  // namespace

// Compares addresses and does not dereference the argument. The walk is linear in the number of
// cached atlases.
bool FontAtlasCache::isCached(const FontAtlas* atlas) {
  for (const auto& entry : _atlasMap) {
    if (entry.second == atlas) return true;
  }
  return false;
}

// For example, "a.ttf" at size 50 with DYNAMIC gives "a.ttf_DYNAMIC_df50" with distance fields and
// "a.ttf_DYNAMIC_50" without.
std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size,
                                             GlyphCollection theGlyphs, bool useDistanceField) {
  std::string name = fontFileName + collectionWord(theGlyphs);
  if (useDistanceField) name += "df";
  return name + std::to_string(size);
}

size_t FontAtlasCache::getCachedAtlasCount() {
  return _atlasMap.size();
}

template <class Make>
FontAtlas* FontAtlasCache::findOrMake(const std::string& key, Make make) {
  auto found = _atlasMap.find(key);
  if (found != _atlasMap.end()) {
    // This reference belongs to the caller, so two requests for one key need two calls of
    // releaseFontAtlas.
    found->second->retain();
    return found->second;
  }
  // A new atlas is not retained here: the reference it starts with passes to the caller. A failed
  // make stores nothing, so the next request for the key tries again.
  FontAtlas* atlas = make();
  if (atlas != nullptr) _atlasMap[key] = atlas;
  return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const _ttfConfig& config) {
  // An outline switches distance fields off.
  const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize < 1;
  int fontSize = config.fontSize;
  if (useDistanceField) {
    // The font multiplies by the scale again: distance-field glyphs always have 50-pixel ems.
    fontSize = static_cast<int>(static_cast<float>(Label::DistanceFieldFontSize) /
                                Director::getInstance()->getContentScaleFactor());
  }
  const std::string key =
      generateFontName(config.fontFilePath, fontSize, GlyphCollection::DYNAMIC, useDistanceField) +
      "_outline_" + std::to_string(config.outlineSize);
  return findOrMake(key, [&]() -> FontAtlas* {
    FontFreeType* font = FontFreeType::create(config.fontFilePath, fontSize, config.glyphs,
                                              config.customGlyphs, useDistanceField, config.outlineSize);
    return font != nullptr ? font->createFontAtlas() : nullptr;
  });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
  const std::string key = generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false);
  return findOrMake(key, [&]() -> FontAtlas* {
    FontFNT* font = FontFNT::create(fontFileName, imageOffset);
    return font != nullptr ? font->createFontAtlas() : nullptr;
  });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
  const std::string key = generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false);
  return findOrMake(key, [&]() -> FontAtlas* {
    FontCharMap* font = FontCharMap::create(plistFile);
    return font != nullptr ? font->createFontAtlas() : nullptr;
  });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                               int startCharMap) {
  if (texture == nullptr) return nullptr;
  char text[64];
  // The longest result is 51 characters and a terminator, so the buffer suffices. Texture name 7
  // with 16 x 16 cells from 32 gives "name:7_16_16_32".
  std::snprintf(text, sizeof(text), "name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight,
                startCharMap);
  const std::string key = generateFontName(text, 0, GlyphCollection::CUSTOM, false);
  return findOrMake(key, [&]() -> FontAtlas* {
    FontCharMap* font = FontCharMap::create(texture, itemWidth, itemHeight, startCharMap);
    return font != nullptr ? font->createFontAtlas() : nullptr;
  });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
  // The name is cut to its first 249 characters.
  char text[255];
  std::snprintf(text, 250, "name:%s_%d_%d_%d", charMapFile.c_str(), itemWidth, itemHeight, startCharMap);
  const std::string key = generateFontName(text, 0, GlyphCollection::CUSTOM, false);
  return findOrMake(key, [&]() -> FontAtlas* {
    FontCharMap* font = FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
    return font != nullptr ? font->createFontAtlas() : nullptr;
  });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
  if (atlas == nullptr) return false;
  for (auto entry = _atlasMap.begin(); entry != _atlasMap.end(); ++entry) {
    if (entry->second != atlas) continue;
    // A count of 1 means the release below destroys the atlas, so its entry must go first. With
    // other users left, the entry stays for later requests. Erasing invalidates the iterator,
    // hence the return instead of another turn of the loop.
    if (atlas->getReferenceCount() == 1) _atlasMap.erase(entry);
    atlas->release();
    return true;
  }
  return false;
}

void FontAtlasCache::purgeCachedData() {
  // The purge events make labels release atlases and ask for new ones while this runs, so the
  // walk goes over a copy. Each atlas's events touch only that atlas's users, so the others in
  // the copy stay alive until their turn; holding references here would keep their entries and
  // hand the same atlases back.
  std::vector<FontAtlas*> atlases;
  atlases.reserve(_atlasMap.size());
  for (const auto& entry : _atlasMap) atlases.push_back(entry.second);
  for (FontAtlas* atlas : atlases) {
    // The lookup comes before the call, so an atlas whose entry has gone since the copy was made
    // is skipped without being touched.
    if (isCached(atlas)) atlas->purgeTexturesAtlas();
  }
}

}  // namespace gx
