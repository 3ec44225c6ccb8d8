// The TMX tile-map format and its reader. A map file describes a grid of cells in layers,
// the tilesets (images cut into tiles) the cells draw from, object groups and properties.
// TMXMapInfo reads a map (and the external tileset files it names) into plain records that
// the map nodes build their layers from; the nodes take over what they need, so the
// records may go once a map is built.
//
// A cell holds a global tile id (GID): 0 is an empty cell, the top three bits flip the tile
// and the rest, masked with TMXFlipMask, numbers it across all the map's tilesets.
//
// Maps come from outside: the reader checks sizes before allocating, bounds the inflation
// of compressed layer data by the layer's size, refuses tilesets that refer to further
// tilesets (the only way to build a cycle) and fails, with a logged message, on malformed
// XML, bad base64 or compressed data and oversized layers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "2d/SAXParser.h"
#include "2d/TMXObjectGroup.h"
#include "base/Console.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/NumberCasts.h"
#include "math/Vec2.h"

namespace gx {

enum {
  TMXOrientationOrthogonal = 0,
  TMXOrientationHexagonal = 1,
  TMXOrientationIsometric = 2,
  TMXOrientationStaggered = 3,
};

// The element that a "property" or a tileset "tile" belongs to.
enum {
  TMXParentNone = 0,
  TMXParentMap,
  TMXParentLayer,
  TMXParentObjectGroup,
  TMXParentObject,
  TMXParentTile,
};

// How the layer data being read is encoded.
enum {
  TMXDataPlain = 1 << 0,   // one "tile" element per cell
  TMXDataBase64 = 1 << 1,  // base64 text
  TMXDataGzip = 1 << 2,    // ... of gzip-compressed bytes
  TMXDataZlib = 1 << 3,    // ... of zlib-compressed bytes
};

typedef enum TMXTileFlags_ : uint32_t {
  TMXFlipHorizontal = 0x80000000u,
  TMXFlipVertical = 0x40000000u,
  TMXFlipDiagonal = 0x20000000u,
  TMXFlipAll = TMXFlipHorizontal | TMXFlipVertical | TMXFlipDiagonal,
  TMXFlipMask = ~TMXFlipAll,  // the tile number proper
} TMXTileFlags;

// The most cells one layer may have: the renderers index cells with an int. A layer's cells
// are otherwise bounded by the data its file holds (see TMXMapInfo::getMaxExpandedCells).
constexpr uint64_t TMX_MAX_LAYER_CELLS = uint64_t(INT32_MAX);

// The default of TMXMapInfo::getMaxExpandedCells: an 8192 x 8192 map.
constexpr uint64_t TMX_DEFAULT_MAX_EXPANDED_CELLS = uint64_t(8192) * 8192;

// Whether a layer of `size` cells can be addressed: whole, non-negative sizes (64-bit
// product) of at most TMX_MAX_LAYER_CELLS cells.
bool tmxLayerSizeFits(const Size& size);
// The number of cells of a layer of `size`, or 0 when it does not fit.
size_t tmxCellCount(const Size& size);

// How a layer's tiles are given depth, from its "cc_vertexz" and "cc_alpha_func" properties.
struct TMXDepthSettings {
  bool automatic = false;  // "automatic": by row (by diagonal on isometric maps), alpha-tested
  int fixedDepth = 0;      // otherwise the depth of every tile
  float alphaFunc = 0.0f;  // fragments at or below this alpha are discarded when automatic
};
TMXDepthSettings tmxReadDepthSettings(const ValueMap& layerProperties);

class TMXLayerInfo;
// A malloc'ed copy of the layer's GIDs for a layer node to own (null for a layer without
// cells); false when the memory is not there.
bool tmxCopyTiles(const TMXLayerInfo* layerInfo, uint32_t** tiles);

// One "layer" element: its cells and how it is shown.
class TMXLayerInfo : public Ref {
 public:
  TMXLayerInfo() = default;
  ~TMXLayerInfo() override;

  const ValueMap& getProperties() const { return _properties; }
  ValueMap& getProperties() { return _properties; }
  void setProperties(const ValueMap& properties) { _properties = properties; }
  // Replaces the GID array by a new one of the layer's cells, all empty; false when the
  // layer has no cells or the memory is not there.
  bool allocateTiles();

  ValueMap _properties;
  std::string _name;
  Size _layerSize;             // cells
  uint32_t* _tiles = nullptr;  // cell GIDs, row by row from the top; malloc'ed; null until read
  bool _visible = true;
  uint8_t _opacity = 255;
  bool _ownsTiles = true;  // frees _tiles on destruction; a layer node that takes them clears it
  Vec2 _offset;            // cells, as written in the file
};

// One tileset: an image cut into tiles, and the GIDs from `_firstGid` up that name them.
class TMXTilesetInfo : public Ref {
 public:
  TMXTilesetInfo() = default;

  // Where the tile of `gid` lies in the image, in pixels; an empty rectangle when the
  // image holds no whole column of tiles (its size is unset, or it is narrower than a tile).
  Rect getRectForGID(uint32_t gid) const;

  std::string _name;
  int _firstGid = 0;
  Size _tileSize;  // pixels
  int _spacing = 0;
  int _margin = 0;
  std::string _imageSource;  // path of the image
  Size _imageSize;           // pixels; set by the layer that loads the image
};

class TMXMapInfo : public Ref, public SAXDelegator {
 public:
  static TMXMapInfo* create(const std::string& tmxFile);
  // A map held in memory; relative paths in it are resolved against `resourcePath`.
  static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

  // The most cells of a layer that the reader makes up from less data: cells inflated from
  // compressed data, and the empty cells after per-tile elements or base64 bytes that end
  // early. Cells the file spells out one by one are bounded by the file instead. A setting
  // for every map read after it is changed.
  static uint64_t getMaxExpandedCells();
  static void setMaxExpandedCells(uint64_t cells);

  TMXMapInfo() = default;
  ~TMXMapInfo() override = default;

  bool initWithTMXFile(const std::string& tmxFile);
  bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
  bool parseXMLFile(const std::string& xmlFilename);
  bool parseXMLString(const std::string& xmlString);

  // --- SAXDelegator -----------------------------------------------------------------------
  void startElement(void* ctx, const char* name, const char** atts) override;
  void endElement(void* ctx, const char* name) override;
  void textHandler(void* ctx, const char* ch, int len) override;

  // --- the map ----------------------------------------------------------------------------
  int getOrientation() const { return _orientation; }
  void setOrientation(int orientation) { _orientation = orientation; }
  const Size& getMapSize() const { return _mapSize; }
  void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
  const Size& getTileSize() const { return _tileSize; }
  void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
  const Vector<TMXLayerInfo*>& getLayers() const { return _layers; }
  Vector<TMXLayerInfo*>& getLayers() { return _layers; }
  void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
  const Vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
  Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
  void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
  const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
  Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
  void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
  const ValueMap& getProperties() const { return _properties; }
  ValueMap& getProperties() { return _properties; }
  void setProperties(const ValueMap& properties) { _properties = properties; }
  const ValueMapIntKey& getTileProperties() const { return _tileProperties; }
  ValueMapIntKey& getTileProperties() { return _tileProperties; }
  void setTileProperties(const ValueMapIntKey& tileProperties) { _tileProperties = tileProperties; }
  const std::string& getTMXFileName() const { return _TMXFileName; }
  void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }

  // --- the state of a parse ---------------------------------------------------------------
  int getParentElement() const { return _parentElement; }
  void setParentElement(int element) { _parentElement = element; }
  int getParentGID() const { return _parentGID; }
  void setParentGID(int gid) { _parentGID = gid; }
  int getLayerAttribs() const { return _layerAttribs; }
  void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
  bool isStoringCharacters() const { return _storingCharacters; }
  void setStoringCharacters(bool storing) { _storingCharacters = storing; }
  const std::string& getCurrentString() const { return _currentString; }
  void setCurrentString(const std::string& text) { _currentString = text; }

 protected:
  void internalInit(const std::string& tmxFileName, const std::string& resourcePath);
  // Parses with a fresh SAX parser; false when the parser or an element failed.
  bool parseWith(const std::function<bool(SAXParser&)>& parse);
  // Marks the parse failed and logs why; the map then loads nothing.
  void fail(const char* format, ...) GX_FORMAT_PRINTF(2, 3);
  // The path of a file the map names, relative to the map's folder (or the resource folder).
  std::string resolve(const std::string& source, bool slashAfterEmptyFolder) const;

  // One handler per element name, for its start.
  void startMap(const ValueMap& attributes);
  void startTileset(const ValueMap& attributes);
  void startTile(const ValueMap& attributes);
  void startLayer(const ValueMap& attributes);
  void startObjectGroup(const ValueMap& attributes);
  void startImage(const ValueMap& attributes);
  void startData(const ValueMap& attributes);
  void startObject(const ValueMap& attributes);
  void startProperty(const ValueMap& attributes);
  void startPolygon(const ValueMap& attributes);
  void startPolyline(const ValueMap& attributes);
  void readExternalTileset(const ValueMap& attributes);
  ValueVector readPoints(const std::string& text) const;
  // The end of a base64 "data" element: decodes (and inflates) the text into the cells.
  void finishBase64Data();
  // The end of per-tile "data": the GIDs read become the layer's cells.
  void finishPlainData();
  // Whether `cells` cells may be made up from `given` cells of data (false, logged, when the
  // expansion limit refuses them).
  bool mayExpand(const TMXLayerInfo* layer, size_t cells, size_t given);

  int _orientation = TMXOrientationOrthogonal;
  Size _mapSize;   // cells
  Size _tileSize;  // pixels
  Vector<TMXLayerInfo*> _layers;
  Vector<TMXTilesetInfo*> _tilesets;
  Vector<TMXObjectGroup*> _objectGroups;
  int _parentElement = TMXParentNone;  // where the next "property" goes
  int _parentGID = 0;                  // the tileset tile whose properties are open
  int _layerAttribs = 0;               // the encoding of the "data" element being read
  bool _storingCharacters = false;     // text events are collected into _currentString
  ValueMap _properties;
  int _xmlTileCursor = 0;          // the next cell that per-tile XML data fills
  std::vector<uint32_t> _xmlTiles;  // the GIDs of per-tile XML data read so far
  std::string _TMXFileName;        // full path of the map file; empty for a map read from text
  std::string _resourceFolder;     // what relative paths of a map read from text start from
  std::string _currentString;      // the text collected for the layer data
  ValueMapIntKey _tileProperties;  // GID to a Value holding the tile's ValueMap
  int _externalFirstGid = -1;      // first GID handed from a tileset reference to its file's record
  bool _readFirstGid = true;       // tileset records take "firstgid" from their own element
  int _externalTilesetDepth = 0;   // external tileset files being parsed (0 or 1)
  bool _failed = false;            // something was refused; the parse gives false
};

}  // namespace gx
