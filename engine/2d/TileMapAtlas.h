// A small tile map laid out by a TGA image: every pixel is one cell, and its red component
// names the tile drawn there (0: none), counted row by row from the top-left of a tile image
// cut into equal items. Drawn as one atlas node: a quad per non-empty cell, one command.
// Cells count x from the left and y from the bottom row of the picture.
//
// The map image comes from outside: only 24-bit true-colour images are taken, and a tile
// image too small to hold one item is refused, so a cell's item is always computable.
#pragma once

#include <string>

#include "2d/AtlasNode.h"
#include "base/Types.h"
#include "base/Value.h"
#include "math/Vec2.h"
#include "platform/TGAReader.h"

namespace gx {

class TileMapAtlas : public AtlasNode {
 public:
  // An empty map, to be initialised with initWithTileFile (scripts make one with "new").
  TileMapAtlas() = default;
  static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth,
                              int tileHeight);
  bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

  // The cell's colour; (0, 0, 0) outside the map.
  Color3B getTileAt(const Vec2& position) const;
  // Changes a non-empty cell and rewrites its quad; empty cells and cells outside stay.
  void setTile(const Color3B& tile, const Vec2& position);
  // Frees the map image: the quads stay drawn, the cells can no longer be read or changed.
  void releaseMap();

  // Writes the quads of all non-empty cells, column by column from the left.
  void updateAtlasValues() override;

  sImageTGA* getTGAInfo() const { return _TGAInfo; }

  // Decodes a map image held in memory: a record the caller frees with tgaDestroy, or null
  // (logged under `name`) unless it is a readable 24-bit TGA.
  static sImageTGA* readMap(const unsigned char* bytes, ssize_t size, const std::string& name);
  // The cells whose red is not 0.
  static int countItems(const sImageTGA* map);

 protected:
  ~TileMapAtlas() override;

  // Reads the map image; false (logged) unless it is a readable 24-bit TGA.
  bool loadTGAfile(const std::string& file);
  void calculateItemsToRender();
  void updateAtlasValueAt(const Vec2& pos, const Color3B& value, int index);
  // The cell's three bytes, or null outside the map (or after releaseMap).
  unsigned char* cellAt(const Vec2& position) const;
  int mapWidth() const;
  int mapHeight() const;

  ValueMap _positionToQuad;       // "x,y" of each non-empty cell to its quad number
  int _itemsToRender = 0;         // cells whose red is not 0 when the map was loaded
  sImageTGA* _TGAInfo = nullptr;  // owned; the decoded map, rows from the bottom
};

}  // namespace gx
