// Bitmap fonts: a page image plus a description in the BMFont format, as text (lines of
// key=value pairs) or in its binary form (files that start with "BMF"). BMFontConfiguration
// is the parsed description (one definition per character, the kerning pairs, the line height,
// the padding and the page image's path), kept in a process-wide cache by file name so a file
// is parsed once. FontFNT wraps a configuration and builds a one-page atlas in which every
// described character already has its letter. Descriptions are outside data: the parsers read
// inside the file's bytes only, and a binary file whose blocks overrun it is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "2d/Font.h"
#include "base/Ref.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

namespace gx {

// One character of a description.
struct _BMFontDef {
  unsigned int charID = 0;
  Rect rect;  // pixels in the page image
  short xOffset = 0;
  short yOffset = 0;
  short xAdvance = 0;
};

// Pixels kept around each character by the tool that made the font (for information).
struct _BMFontPadding {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class BMFontConfiguration : public Ref {
 public:
  // A new autoreleased configuration, or null when the file cannot be parsed.
  static BMFontConfiguration* create(const std::string& fntFile);
  // The same from bytes already in memory (the file name places the page image).
  static BMFontConfiguration* createWithData(const unsigned char* bytes, size_t size,
                                             const std::string& fntFile);

  ~BMFontConfiguration() override;

  // Every definition in the order of the file, repeated ids included (a later one wins).
  const std::vector<_BMFontDef>& getFontDefinitions() const { return _fontDefinitions; }
  // Kerning by (first << 16) | (second & 0xFFFF).
  const std::unordered_map<uint32_t, int>& getKerningPairs() const { return _kerningPairs; }
  const std::set<unsigned int>* getCharacterSet() const { return _characterSet.get(); }
  int getCommonHeight() const { return _commonHeight; }
  const _BMFontPadding& getPadding() const { return _padding; }
  const std::string& getAtlasName() const { return _atlasName; }

  static uint32_t kerningKey(uint32_t first, uint32_t second) { return (first << 16) | (second & 0xFFFF); }

  std::string getDescription() const;

 private:
  BMFontConfiguration() = default;
  BMFontConfiguration(const BMFontConfiguration&) = delete;
  BMFontConfiguration& operator=(const BMFontConfiguration&) = delete;

  std::unique_ptr<std::set<unsigned int>> parseConfigFile(const std::string& controlFile);
  std::unique_ptr<std::set<unsigned int>> parseConfigData(const unsigned char* bytes, size_t size,
                                                          const std::string& controlFile);
  std::unique_ptr<std::set<unsigned int>> parseTextConfigFile(const unsigned char* bytes, size_t size,
                                                              const std::string& controlFile);
  std::unique_ptr<std::set<unsigned int>> parseBinaryConfigFile(const unsigned char* bytes, size_t size,
                                                                const std::string& controlFile);
  void parseInfoArguments(const std::string& line);
  void parseCommonArguments(const std::string& line);
  void parseImageFileName(const std::string& line, const std::string& fntFile);
  void parseCharacterDefinition(const std::string& line, _BMFontDef& characterDefinition);
  void parseKerningEntry(const std::string& line);
  void purgeFontDefDictionary() { _fontDefinitions.clear(); }
  void purgeKerningDictionary() { _kerningPairs.clear(); }

  std::vector<_BMFontDef> _fontDefinitions;
  std::unordered_map<uint32_t, int> _kerningPairs;
  int _commonHeight = 0;  // line height, pixels
  _BMFontPadding _padding;
  std::string _atlasName;                                 // full path of the page image
  std::unique_ptr<std::set<unsigned int>> _characterSet;  // every defined id; set by a successful parse
};

// The cached configuration of a file name, parsing and caching it on first use; null when the
// file cannot be parsed. The cache keeps it alive; the caller gets no reference.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile);

class FontFNT : public Font {
 public:
  // The offset is in pixels. Null when the description or its page image cannot be loaded.
  static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
  // Empties the description cache; fonts keep the configurations they hold.
  static void purgeCachedData();

  FontAtlas* createFontAtlas() override;
  // Entry i holds the kerning of the pair (i, i + 1); the last entry is 0.
  void fillHorizontalKerning(const std::u16string& text, int* kernings) const override;
  int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;

  BMFontConfiguration* getConfiguration() const { return _configuration; }

 protected:
  FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset);
  ~FontFNT() override;

 private:
  FontFNT(const FontFNT&) = delete;
  FontFNT& operator=(const FontFNT&) = delete;

  BMFontConfiguration* _configuration;  // retained
  Vec2 _imageOffset;                    // points
};

}  // namespace gx
