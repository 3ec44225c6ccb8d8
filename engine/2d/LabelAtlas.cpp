/*
 * Turns a string into a row of textured quads, one for each byte, taken from a grid of equal cells
 * in a texture. The file-based initialisers reduce to the one that takes a texture, which sets the
 * first character before the text. After that setString drives the work: it grows the atlas,
 * stores the text, has updateAtlasValues write the quads, and sets the content size and the draw
 * count. The loops over the quads are bounded by quadsInUse, which keeps them within the atlas's
 * capacity.
 */
#include "2d/LabelAtlas.h"

#include <algorithm>
#include <new>

#include "2d/FontCharMap.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace gx {

// Allocates without throwing and hands the object to createFrom with the initialiser, so each
// create overload supplies only its own init call.
template <class Init>
LabelAtlas* LabelAtlas::createWith(Init init) {
  return createFrom(new (std::nothrow) LabelAtlas(), init);
}

LabelAtlas* LabelAtlas::create() {
  // This initialiser cannot fail, but it sets no texture, cell size or text: an initWithString
  // overload still has to run.
  return createWith([](LabelAtlas*) { return true; });
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
  return createWith([&](LabelAtlas* label) {
    return label->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap);
  });
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& fntFile) {
  return createWith([&](LabelAtlas* label) { return label->initWithString(text, fntFile); });
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
  Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
  return initWithString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
  // One byte takes one quad, so the byte count is passed as the number of items.
  if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size())))
    return false;
  // Must come before setString, which computes the cell of each byte from it.
  _mapStartChar = startCharMap;
  setString(text);
  return true;
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& fntFile) {
  std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fntFile);
  // A name that does not resolve is used as given, so the reader still gets a path.
  if (fullPath.empty()) fullPath = fntFile;
  const CharMapDescription description =
      readCharMapDescription(FileUtils::getInstance()->getValueMapFromFile(fullPath), fullPath);
  // Cells are given in pixels; a negative size reads as 0 and is refused with the image.
  const float scale = Director::getInstance()->getContentScaleFactor();
  // Converts pixels to points, the unit of _itemWidth: 32 pixels at a scale factor of 2 give 16.
  // The cast drops fractions, so 33 pixels give 16 as well.
  const int itemWidth = std::max(static_cast<int>(static_cast<float>(description.itemWidth) / scale), 0);
  const int itemHeight = std::max(static_cast<int>(static_cast<float>(description.itemHeight) / scale), 0);
  return initWithString(text, description.imagePath, itemWidth, itemHeight, description.firstChar);
}

ssize_t LabelAtlas::quadsInUse() const {
  if (_textureAtlas == nullptr) return 0;
  return std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
}

void LabelAtlas::setString(const std::string& label) {
  const auto length = static_cast<ssize_t>(label.size());
  // Room is made before the quads are written. The atlas only grows here: going from 10 bytes to 3
  // keeps its capacity.
  if (_textureAtlas != nullptr && length > _textureAtlas->getCapacity())
    _textureAtlas->resizeCapacity(length);
  // Stored before the next call, since updateAtlasValues and quadsInUse read _string.
  _string = label;
  updateAtlasValues();
  // The size is in points: 5 bytes in cells 16 wide give a width of 80.
  setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
  _quadsToDraw = quadsInUse();
}

void LabelAtlas::updateAtlasValues() {
  // Zero items per row would divide by zero in the row and column arithmetic below.
  if (_itemsPerRow == 0 || _textureAtlas == nullptr) return;
  Texture2D* texture = _textureAtlas->getTexture();
  const auto textureWide = static_cast<float>(texture->getPixelsWide());
  const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
  // The texture is measured in pixels and the cells in points, so the cells are scaled before the
  // division; the vertices further down stay in points.
  const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
  const float itemWidthInPixels = static_cast<float>(_itemWidth) * scale;
  const float itemHeightInPixels = static_cast<float>(_itemHeight) * scale;
  const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);

  // An atlas that could not grow to the text draws as much of it as it holds.
  const ssize_t count = quadsInUse();
  V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
  for (ssize_t i = 0; i < count; ++i) {
    // Codes below the first character wrap around to the end of the byte range.
    const auto index =
        static_cast<uint8_t>(static_cast<unsigned char>(_string[static_cast<size_t>(i)]) - _mapStartChar);
    // With 16 cells per row and a first character of 32, 'A' (65) has index 33: row 2, column 1.
    const float row = static_cast<float>(index / _itemsPerRow);
    const float column = static_cast<float>(index % _itemsPerRow);
    // Texture coordinates are fractions of the texture: column 1 of 16-pixel cells in a width of
    // 256 runs from 0.0625 to 0.125.
    const float left = column * itemWidthInPixels / textureWide;
    const float top = row * itemHeightInPixels / textureHigh;
    const float right = left + itemWidthInPixels / textureWide;
    const float bottom = top + itemHeightInPixels / textureHigh;

    V3F_C4B_T2F_Quad& quad = quads[i];
    quad.tl.texCoords = {left, top};
    quad.bl.texCoords = {left, bottom};
    quad.tr.texCoords = {right, top};
    quad.br.texCoords = {right, bottom};
    const auto x0 = static_cast<float>(i * _itemWidth);
    const auto x1 = static_cast<float>((i + 1) * _itemWidth);
    const auto height = static_cast<float>(_itemHeight);
    quad.bl.vertices = Vec3(x0, 0, 0);
    quad.br.vertices = Vec3(x1, 0, 0);
    quad.tl.vertices = Vec3(x0, height, 0);
    quad.tr.vertices = Vec3(x1, height, 0);
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
  }
  if (count > 0) {
    _textureAtlas->setDirty(true);
    const ssize_t total = _textureAtlas->getTotalQuads();
    // The total is raised but not lowered here; for a shorter text setString records the smaller
    // number in _quadsToDraw.
    if (count > total) _textureAtlas->increaseTotalQuadsWith(count - total);
  }
}

void LabelAtlas::updateColor() {
  if (_textureAtlas == nullptr) return;
  // With premultiplied colours the opacity is folded into the colour: a red of 200 at opacity 51
  // is stored as 40.
  const Color4B color = labelQuadColor(_displayedColor, _displayedOpacity, _opacityModifyRGB);
  V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
  for (ssize_t i = 0; i < quadsInUse(); ++i) {
    quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
  }
}

std::string LabelAtlas::getDescription() const {
  return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

}  // namespace gx
