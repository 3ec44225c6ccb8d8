#include "2d/FontAtlas.h"

#include <algorithm>
#include <new>

#include "2d/FontFreeType.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "renderer/Texture2D.h"

namespace gx {

const int FontAtlas::CacheTextureWidth = 512;
const int FontAtlas::CacheTextureHeight = 512;
const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__cc_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__cc_RESET_FONTATLAS";

namespace {

float atlasScaleFactor() {
  return Director::getInstance()->getContentScaleFactor();
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

FontAtlas::FontAtlas(Font& theFont) : _font(&theFont) {
  _font->retain();
  _fontFreeType = dynamic_cast<FontFreeType*>(_font);
  // Bitmap and character-map fonts set the line height and add their one page themselves.
  if (_fontFreeType == nullptr) return;

  _commonLineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
  _fontAscender = _fontFreeType->getFontAscender();
  if (_fontFreeType->isDistanceFieldEnabled()) {
    _letterPadding = static_cast<float>(2 * FontFreeType::DistanceMapSpread);
  }
  if (_fontFreeType->getOutlineSize() > 0) {
    _commonLineHeight += 2 * _fontFreeType->getOutlineSize();
    _pageBytesPerPixel = 2;
  }
  _pageBuffer.assign(static_cast<size_t>(CacheTextureWidth) * CacheTextureHeight * _pageBytesPerPixel, 0);
  // Page 0 keeps the texture's default (linear) filtering.
  if (Texture2D* texture = newPageTexture(false)) {
    addTexture(texture, 0);
    texture->release();
  }
}

FontAtlas::~FontAtlas() {
  _font->release();
  relaseTextures();
}

Texture2D* FontAtlas::newPageTexture(bool antiAliasFirst) {
  auto* texture = new (std::nothrow) Texture2D();
  if (texture == nullptr) return nullptr;
  if (antiAliasFirst) texture->setAntiAliasTexParameters();
  const auto format = _pageBytesPerPixel == 2 ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
  const Size size(static_cast<float>(CacheTextureWidth), static_cast<float>(CacheTextureHeight));
  if (!texture->initWithData(_pageBuffer.data(), static_cast<ssize_t>(_pageBuffer.size()), format,
                             CacheTextureWidth, CacheTextureHeight, size)) {
    texture->release();
    return nullptr;
  }
  return texture;
}

// ---------------------------------------------------------------------------
// Pages and letters
// ---------------------------------------------------------------------------

void FontAtlas::addTexture(Texture2D* texture, int slot) {
  if (texture == nullptr) return;
  texture->retain();
  auto found = _atlasTextures.find(slot);
  if (found != _atlasTextures.end()) {
    found->second->release();
    found->second = texture;
    return;
  }
  _atlasTextures.emplace(slot, texture);
}

Texture2D* FontAtlas::getTexture(int slot) const {
  auto found = _atlasTextures.find(slot);
  return found == _atlasTextures.end() ? nullptr : found->second;
}

void FontAtlas::relaseTextures() {
  std::map<int, Texture2D*> pages;
  pages.swap(_atlasTextures);
  for (auto& page : pages) page.second->release();
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition) {
  _letterDefinitions[letterDefinition.utf16Char] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letterCharToFind,
                                           FontLetterDefinition& outDefinition) const {
  auto found = _letterDefinitions.find(letterCharToFind);
  if (found == _letterDefinitions.end()) {
    outDefinition.valid = false;
    return false;
  }
  outDefinition = found->second;
  return true;
}

// ---------------------------------------------------------------------------
// Rendering on demand (TrueType)
// ---------------------------------------------------------------------------

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16String) {
  if (_fontFreeType == nullptr) return false;
  float startRow = _currentPageOrigY;
  bool added = false;
  for (char16_t unit : utf16String) {
    if (_letterDefinitions.count(unit) != 0) continue;
    added = true;
    FontLetterDefinition definition;
    placeGlyph(*_fontFreeType, unit, definition, startRow);
    definition.utf16Char = unit;
    _letterDefinitions[unit] = definition;
  }
  // One upload from the pen row at the start of the call to the bottom of the current row.
  if (added) uploadRows(_currentPage, startRow, _currentPageOrigY - startRow + _commonLineHeight);
  return true;
}

void FontAtlas::placeGlyph(FontFreeType& font, char16_t unit, FontLetterDefinition& definition,
                           float& startRow) {
  long bitmapWidth = 0;
  long bitmapHeight = 0;
  Rect rect;
  int xAdvance = 0;
  const unsigned char* bitmap = font.getGlyphBitmap(unit, bitmapWidth, bitmapHeight, rect, xAdvance);
  if (bitmap == nullptr) {
    // A space has an advance and no pixels; a missing glyph has neither. Either costs one
    // column so that the pen never stands still on the same spot.
    definition.valid = xAdvance != 0;
    definition.xAdvance = xAdvance;
    _currentPageOrigX += 1;
    return;
  }

  const float halfPadding = _letterPadding * 0.5f;
  const float bottomHeight = static_cast<float>(static_cast<int>(_commonLineHeight - _fontAscender));
  definition.valid = true;
  definition.xAdvance = xAdvance;
  definition.width = rect.size.width + _letterPadding;
  definition.height = rect.size.height + _letterPadding;
  definition.offsetX = rect.origin.x + halfPadding;
  definition.offsetY = static_cast<float>(_fontAscender) + rect.origin.y - halfPadding;
  definition.bottomClip = static_cast<int>(bottomHeight - (definition.height + rect.origin.y + halfPadding));

  if (_currentPageOrigX + definition.width > CacheTextureWidth) {
    _currentPageOrigY += _commonLineHeight;
    _currentPageOrigX = 0;
    if (_currentPageOrigY + _commonLineHeight >= CacheTextureHeight) openNewPage(startRow);
  }
  // The copy is clipped to the glyph's cell and to the page: a glyph larger than its cell or
  // a line taller than what is left of the page never writes outside the page buffer.
  font.renderCharAt(_pageBuffer.data(), static_cast<int>(_currentPageOrigX),
                    static_cast<int>(_currentPageOrigY), bitmap, bitmapWidth, bitmapHeight,
                    static_cast<int>(definition.width), static_cast<int>(definition.height));

  definition.atlasX = _currentPageOrigX;
  definition.atlasY = _currentPageOrigY;
  definition.pageIndex = _currentPage;
  _currentPageOrigX += definition.width + 1;

  const float scale = atlasScaleFactor();
  definition.width /= scale;
  definition.height /= scale;
  definition.atlasX /= scale;
  definition.atlasY /= scale;
}

void FontAtlas::openNewPage(float& startRow) {
  uploadRows(_currentPage, startRow, CacheTextureHeight - startRow);
  startRow = 0;
  _currentPageOrigY = 0;
  std::fill(_pageBuffer.begin(), _pageBuffer.end(), 0);
  _currentPage += 1;
  if (Texture2D* texture = newPageTexture(true)) {
    addTexture(texture, _currentPage);
    texture->release();
  }
}

void FontAtlas::uploadRows(int page, float startRow, float rows) {
  Texture2D* texture = getTexture(page);
  if (texture == nullptr) return;
  // A line height of 0 or below, or one taller than the page, still uploads only rows that
  // lie in the page.
  const int firstRow = std::clamp(static_cast<int>(startRow), 0, CacheTextureHeight);
  const int rowCount = std::clamp(static_cast<int>(rows), 0, CacheTextureHeight - firstRow);
  if (rowCount == 0) return;
  const size_t rowBytes = static_cast<size_t>(CacheTextureWidth) * _pageBytesPerPixel;
  texture->updateWithData(_pageBuffer.data() + static_cast<size_t>(firstRow) * rowBytes, 0, firstRow,
                          CacheTextureWidth, rowCount);
  if (_uploadObserver) _uploadObserver(PageUpload{page, firstRow, rowCount});
}

// ---------------------------------------------------------------------------
// Purge
// ---------------------------------------------------------------------------

void FontAtlas::purgeTexturesAtlas() {
  if (_fontFreeType == nullptr || _atlasTextures.size() < 2) return;
  EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
  // The labels release this atlas on the first event: it may be gone after it, so only its
  // address is used from then on.
  void* self = this;
  dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, self);
  dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, self);
}

}  // namespace gx
