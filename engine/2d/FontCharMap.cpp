/*
 * Builds character-map fonts and cuts their textures into letters. The create overloads obtain a
 * texture and a cell size, then return an autoreleased font; createFontAtlas walks the grid and
 * registers one letter for each code that fits in 16 bits. The grid is worked out in points, and
 * only the advance is turned back into pixels. Creation gives null when the list, the texture or
 * the memory cannot be had.
 */
#include "2d/FontCharMap.h"

#include <algorithm>
#include <new>

#include "2d/FontAtlas.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace gx {

namespace {

int intValue(const ValueMap& dictionary, const char* key) {
  auto found = dictionary.find(key);
  return found == dictionary.end() ? 0 : found->second.asInt();
}

// A nothrow new gives null when memory runs out; that null passes through as the result of create.
FontCharMap* autoreleased(FontCharMap* font) {
  if (font != nullptr) font->autorelease();
  return font;
}

}  // namespace

// For "/res/fonts/digits.plist" the folder is "/res/fonts/", so a "textureFilename" of
// "digits.png" gives "/res/fonts/digits.png".
CharMapDescription readCharMapDescription(const ValueMap& dictionary, const std::string& plistFullPath) {
  CharMapDescription description;
  const std::string folder = plistFullPath.substr(0, plistFullPath.find_last_of('/')) + "/";
  auto textureName = dictionary.find("textureFilename");
  description.imagePath = folder + (textureName == dictionary.end() ? "" : textureName->second.asString());
  description.itemWidth = intValue(dictionary, "itemWidth");
  description.itemHeight = intValue(dictionary, "itemHeight");
  description.firstChar = intValue(dictionary, "firstChar");
  return description;
}

FontCharMap* FontCharMap::create(const std::string& plistFile) {
  const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
  if (fullPath.empty()) return nullptr;
  const CharMapDescription description =
      readCharMapDescription(FileUtils::getInstance()->getValueMapFromFile(fullPath), fullPath);
  const float scale = Director::getInstance()->getContentScaleFactor();
  // The cast drops fractions: 33 pixels at scale 2 become 16 points. Negative sizes are raised to
  // 0, which createFontAtlas takes as no grid.
  const int itemWidth = std::max(static_cast<int>(static_cast<float>(description.itemWidth) / scale), 0);
  const int itemHeight = std::max(static_cast<int>(static_cast<float>(description.itemHeight) / scale), 0);
  Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(description.imagePath);
  if (texture == nullptr) return nullptr;
  return autoreleased(new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, description.firstChar));
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight,
                                 int startCharMap) {
  Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
  if (texture == nullptr) return nullptr;
  return autoreleased(new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap));
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
  if (texture == nullptr) return nullptr;
  return autoreleased(new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontCharMap::createFontAtlas() {
  auto* atlas = new (std::nothrow) FontAtlas(*this);
  if (atlas == nullptr) return nullptr;
  atlas->setCommonLineHeight(static_cast<float>(_itemHeight));

  // A cell size of 0 or below has no grid: the atlas is made without letters.
  if (_itemWidth > 0 && _itemHeight > 0) {
    const Size size = _texture->getContentSize();
    // Rounding down leaves out partial cells at the right and bottom: 100 x 64 points with
    // 32-point cells gives 2 rows of 3 columns.
    const int rows = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    const int columns = static_cast<int>(size.width / static_cast<float>(_itemWidth));
    const float scale = Director::getInstance()->getContentScaleFactor();
    int charId = _mapStartChar;
    for (int row = 0; row < rows; ++row) {
      // The code advances in the loop header, so a skipped cell still uses up its code. With a
      // first character of -2, two cells are skipped and the third holds code 0. With 48 and 3
      // columns, the second row starts at 51.
      for (int column = 0; column < columns; ++column, ++charId) {
        // A cell whose code lies outside 0..0xFFFF (a negative first character) holds no
        // character: it is not given to a code it does not have.
        if (charId < 0 || charId > 0xFFFF) continue;
        FontLetterDefinition letter;
        letter.utf16Char = static_cast<unsigned short>(charId & 0xFFFF);
        letter.atlasX = static_cast<float>(_itemWidth * column);
        letter.atlasY = static_cast<float>(_itemHeight * row);
        letter.width = static_cast<float>(_itemWidth);
        letter.height = static_cast<float>(_itemHeight);
        letter.valid = true;
        // Unlike the cell's position and size, the advance is in pixels: 16 points at scale 2 give
        // 32.
        letter.xAdvance = static_cast<int>(static_cast<float>(_itemWidth) * scale);
        atlas->addLetterDefinition(letter);
      }
    }
  }
  atlas->addTexture(_texture, 0);
  return atlas;
}

}  // namespace gx
