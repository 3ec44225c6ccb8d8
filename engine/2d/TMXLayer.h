// One layer of a TMX map drawn as a sprite batch over its tileset's image: every non-empty
// cell is one quad in the batch's atlas, placed by the map's orientation. A cell becomes a
// real Sprite child only when asked for (getTileAt), so it can be moved, tinted or
// animated; cells can be changed and emptied at run time.
//
// Three things stay in step: the GID array, `_quadCells` (the cell index of every atlas
// quad, ascending, so the atlas holds the quads in cell order) and the atlas itself, with
// tile sprites owning the quads at their atlas indexes. A cell whose GID is set but that
// has no quad (its tile lies outside the tileset, or the atlas is full) counts as empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/TMXXMLParser.h"
#include "base/RefPtr.h"
#include "base/Value.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

namespace gx {

class Node;
class Sprite;
class Texture2D;

// ---------------------------------------------------------------------------
// Shared by both layer renderers
// ---------------------------------------------------------------------------

// The tileset's image through the director's texture cache; null (logged when the image
// cannot be loaded) for no tileset.
Texture2D* tmxLoadTilesetTexture(TMXTilesetInfo* tilesetInfo);
// Gives the node the alpha-tested program that depth-sorted tiles need, discarding
// fragments whose alpha is not above `alphaFunc`.
void tmxUseAlphaTestProgram(Node* node, float alphaFunc);
// Places a tile sprite whose lower-left corner goes to `position` and turns it by the GID's
// flags: without the diagonal flag they mirror it; with it the tile's axes swap, which is a
// quarter turn about its centre, mirrored when the horizontal and vertical flags agree.
void tmxSetupTileSprite(Sprite* sprite, const Vec2& position, float depth, uint8_t opacity, uint32_t gid);

// What both layer renderers keep of a layer: its cells, tileset and map geometry.
class TMXLayerData {
 public:
  const std::string& getLayerName() const { return _layerName; }
  void setLayerName(const std::string& layerName) { _layerName = layerName; }
  const Size& getLayerSize() const { return _layerSize; }
  // While the layer holds cells, only a whole size of the same cell count is taken (logged
  // otherwise): the cells are indexed through it.
  void setLayerSize(const Size& size);
  const Size& getMapTileSize() const { return _mapTileSize; }
  void setMapTileSize(const Size& size) { _mapTileSize = size; }
  uint32_t* getTiles() const { return _tiles; }
  // Takes over a malloc'ed array of width x height GIDs (freeing the one it had).
  void setTiles(uint32_t* tiles);
  TMXTilesetInfo* getTileSet() const { return _tileSet; }
  void setTileSet(TMXTilesetInfo* info);
  int getLayerOrientation() const { return _layerOrientation; }
  void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
  const ValueMap& getProperties() const { return _properties; }
  ValueMap& getProperties() { return _properties; }
  void setProperties(const ValueMap& properties) { _properties = properties; }
  // A copy of the layer property, or a null Value.
  Value getProperty(const std::string& propertyName) const;

 protected:
  TMXLayerData() = default;
  ~TMXLayerData();
  TMXLayerData(const TMXLayerData&) = delete;
  TMXLayerData& operator=(const TMXLayerData&) = delete;

  // Copies the layer record's name, size, cells and properties and the map's tile size and
  // orientation, and keeps the tileset; false for a layer of no valid size, or no memory.
  bool initLayerData(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
  // The cell index of a coordinate inside the layer, or -1 (also once the cells are freed).
  ssize_t cellIndex(const Vec2& tileCoordinate) const;

  std::string _layerName;
  Size _layerSize;             // cells
  Size _mapTileSize;           // pixels
  uint32_t* _tiles = nullptr;  // owned, malloc'ed: width x height GIDs, row by row from the top
  RefPtr<TMXTilesetInfo> _tileSet;
  int _layerOrientation = TMXOrientationOrthogonal;
  ValueMap _properties;
};

// ---------------------------------------------------------------------------
// The sprite-batch layer
// ---------------------------------------------------------------------------

class TMXLayer : public SpriteBatchNode, public TMXLayerData {
 public:
  // An empty layer, to be initialised with initWithTilesetInfo (scripts make one with "new").
  TMXLayer() = default;
  static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
  bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

  // Makes the quads of all non-empty cells, in cell order.
  void setupTiles();
  // Frees the GID array and the quad bookkeeping: the quads stay drawn, but cells can no
  // longer be read or changed.
  void releaseMap();

  // The sprite of a cell, made on demand (it takes over the cell's quad); null for an empty
  // cell or one outside the layer.
  Sprite* getTileAt(const Vec2& tileCoordinate);
  // The cell's GID without flags (0 outside the layer); its flags through `flags`.
  uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr) const;
  void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
  void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
  void removeTileAt(const Vec2& tileCoordinate);
  // Where the cell's lower-left corner lies in the layer, in points.
  Vec2 getPositionAt(const Vec2& tileCoordinate) const;

  // --- node overrides -------------------------------------------------------------------
  std::string getDescription() const override;
  // Children come only from getTileAt: other adds are refused.
  using SpriteBatchNode::addChild;
  void addChild(Node* child, int zOrder, int tag) override;
  void addChild(Node* child, int zOrder, const std::string& name) override;
  // A tile sprite's removal empties its cell.
  void removeChild(Node* child, bool cleanup) override;

 protected:
  ~TMXLayer() override;

  Vec2 calculateLayerOffset(const Vec2& offset) const;
  void parseInternalProperties();
  // The tile rectangle of `gid` in points.
  Rect tileRectForGID(uint32_t gid) const;
  // Whether `gid` can have a quad: within the tileset, and room left in the atlas.
  bool canDrawGID(uint32_t gid);
  Sprite* appendTileForGID(uint32_t gid, const Vec2& pos);
  Sprite* insertTileForGID(uint32_t gid, const Vec2& pos);
  Sprite* updateTileForGID(uint32_t gid, const Vec2& pos);
  Sprite* reusedTileWithRect(const Rect& rect);
  void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);
  int getVertexZForPos(const Vec2& pos) const;
  // The atlas index of the cell's quad, or -1 when the cell has none.
  ssize_t atlasIndexForExistantZ(int z) const;
  // The atlas index a new quad of the cell goes to.
  ssize_t atlasIndexForNewZ(int z) const;
  // Moves the atlas indexes of tile sprites at or after `index` by `delta`.
  void shiftSpriteIndexes(ssize_t index, int delta);
  Sprite* tileSpriteAt(int z) const;

  uint8_t _tileOpacity = 255;       // the layer's opacity from the map, given to every tile
  int _fixedDepth = 0;              // the depth of every tile while automatic depth is off
  bool _automaticDepth = false;     // depth by row (or diagonal on isometric maps)
  // The sprite through which quads are written. No link: it is never handed out (the tile
  // functions that return it are the layer's own), so it cannot lead back to the layer.
  RefPtr<Sprite> _reusedTile;
  std::vector<int> _quadCells;      // cell index of every atlas quad, ascending
  float _contentScale = 1.0f;       // the director's content scale factor when the layer was made
  bool _reportedFullAtlas = false;  // the atlas overflow was logged once
};

}  // namespace gx
