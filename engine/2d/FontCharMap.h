// Character-map fonts: an image cut into a grid of equal cells, one character per cell, the
// cells holding consecutive character codes from a first character on, row by row. The font
// records the image and the grid and builds a one-page atlas with one letter per whole cell.
// It is made from a property-list description ("textureFilename", "itemWidth", "itemHeight",
// "firstChar"), from an image file with the grid given, or from a texture.
#pragma once

#include <string>

#include "2d/Font.h"
#include "base/Value.h"

namespace gx {

class Texture2D;

// A character-map description read from a property list: the image path (beside the list)
// and the cell size in pixels.
struct CharMapDescription {
  std::string imagePath;
  int itemWidth = 0;   // pixels
  int itemHeight = 0;  // pixels
  int firstChar = 0;
};

// Reads the description from the property list's dictionary; the image path is the list's
// folder (with its trailing "/") followed by "textureFilename". Missing keys read as 0 or "".
CharMapDescription readCharMapDescription(const ValueMap& dictionary, const std::string& plistFullPath);

class FontCharMap : public Font {
 public:
  // The cell size is converted from pixels to points.
  static FontCharMap* create(const std::string& plistFile);
  // The cell size is in points as passed.
  static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
  static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

  // A new atlas; without letters when a cell size is 0 or below.
  FontAtlas* createFontAtlas() override;
  // Character maps have no kerning: the zeros stay.
  void fillHorizontalKerning(const std::u16string& /*text*/, int* /*kernings*/) const override {}

 protected:
  FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
      : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}
  ~FontCharMap() override = default;

 private:
  FontCharMap(const FontCharMap&) = delete;
  FontCharMap& operator=(const FontCharMap&) = delete;

  Texture2D* _texture;  // held by the texture cache or the caller until the atlas retains it
  int _mapStartChar;
  int _itemWidth;   // points
  int _itemHeight;  // points
};

}  // namespace gx
