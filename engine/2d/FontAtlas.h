// The atlas of one font at one size: a set of texture pages and, per UTF-16 character, the
// letter definition that says where its glyph lies, how it sits against the pen and how far
// the pen moves. Bitmap-font and character-map atlases are filled whole when they are made.
// A TrueType atlas starts with one empty 512 x 512 page and grows on demand: each glyph is
// rendered once into a CPU copy of the current page, rows of glyphs fill the page from the
// top, and a full page is left to its texture while a new one opens. Labels share atlases
// through FontAtlasCache. Main thread only (pages are GL textures).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Ref.h"

namespace gx {

class Font;
class FontFreeType;
class Texture2D;

// One character of an atlas. Atlas positions and sizes are points; offsets, advance and the
// bottom clip are pixels.
struct FontLetterDefinition {
  unsigned short utf16Char = 0;
  float atlasX = 0;   // left edge in the page
  float atlasY = 0;   // top edge in the page (rows grow downwards)
  float width = 0;    // padding included
  float height = 0;   // padding included
  float offsetX = 0;  // left edge from the pen
  float offsetY = 0;  // top edge below the line's top
  int pageIndex = 0;
  bool valid = false;  // the character can be laid out (a glyph or at least an advance)
  int xAdvance = 0;
  int bottomClip = 0;  // TrueType: room between the glyph box and the line box's bottom
};

class FontAtlas : public Ref {
 public:
  // One upload of changed page rows to a page's texture (pixels).
  struct PageUpload {
    int page = 0;
    int y = 0;
    int height = 0;
  };
  // Side of a TrueType page in pixels (pages are square).
  static const int CacheTextureWidth;
  static const int CacheTextureHeight;
  static const char* const CMD_PURGE_FONTATLAS;
  static const char* const CMD_RESET_FONTATLAS;

  // Atlases are made by a font's createFontAtlas. A TrueType font gets its first page here.
  explicit FontAtlas(Font& theFont);
  ~FontAtlas() override;

  // Retains the texture and stores it as the page `slot`, replacing (and releasing) one there.
  void addTexture(Texture2D* texture, int slot);
  Texture2D* getTexture(int slot) const;
  // The pages by index, 0 upwards without gaps.
  const std::map<int, Texture2D*>& getTextures() const { return _atlasTextures; }

  void addLetterDefinition(const FontLetterDefinition& letterDefinition);
  // Copies the definition (also an invalid one) and answers true; for an absent character
  // sets only `valid` to false and answers false.
  bool getLetterDefinitionForChar(char16_t letterCharToFind, FontLetterDefinition& outDefinition) const;
  // Renders what the text lacks (TrueType only; false and nothing done for other fonts).
  bool prepareLetterDefinitions(const std::u16string& utf16String);

  float getCommonLineHeight() const { return _commonLineHeight; }
  void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }
  Font* getFont() const { return _font; }
  int getCurrentPage() const { return _currentPage; }
  float getLetterPadding() const { return _letterPadding; }

  // For a multi-page TrueType atlas: tells its labels to drop it and fetch a fresh one.
  void purgeTexturesAtlas();
  // Releases every page.
  void relaseTextures();

  // Called after every upload of page rows: the renderer cannot say which rows a texture
  // received, so this is how tools and tests see what the atlas sends to GL.
  void setUploadObserver(std::function<void(const PageUpload&)> observer) {
    _uploadObserver = std::move(observer);
  }

 private:
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Renders one new glyph into the current page (opening a page when it is full) and fills
  // its definition.
  void placeGlyph(FontFreeType& font, char16_t unit, FontLetterDefinition& definition, float& startRow);
  // Uploads page `page`'s rows [startRow, startRow + rows) from the page buffer.
  void uploadRows(int page, float startRow, float rows);
  void openNewPage(float& startRow);
  Texture2D* newPageTexture(bool antiAliasFirst);

  std::map<int, Texture2D*> _atlasTextures;  // page → texture, one reference each
  std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
  float _commonLineHeight = 0;             // pixels between baselines
  Font* _font = nullptr;                   // retained; a TrueType font's only owner
  FontFreeType* _fontFreeType = nullptr;   // the same font when it is TrueType, else null
  int _currentPage = 0;                    // the page being filled (TrueType)
  std::vector<unsigned char> _pageBuffer;  // pixels of the current page (TrueType)
  int _pageBytesPerPixel = 1;              // 2 for outline pages (AI88)
  float _currentPageOrigX = 0;             // pen in the current page, pixels
  float _currentPageOrigY = 0;
  float _letterPadding = 0;                                // pixels added to each glyph's width and height
  int _fontAscender = 0;                                   // pixels
  std::function<void(const PageUpload&)> _uploadObserver;  // may be empty
};

}  // namespace gx
