/*
 * Turns the SAX events of a TMX document into layer, tileset and object group records held by one
 * TMXMapInfo. Start events go through a name table to the handlers, which append a record or fill
 * the newest one, so document order decides what an image, data block, object or property belongs
 * to. Layer cells are gathered between the start and end of a data element and become a GID array
 * only at its end. A handler cannot stop the parser; it sets _failed, later start events are
 * ignored, and the parse returns false. An external tileset is read by a nested parse into the
 * same object, so both share all of this state.
 */
#include "2d/TMXXMLParser.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <zlib.h>

#include "base/Base64.h"
#include "base/ByteReader.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"

namespace gx {

namespace {

// ---------------------------------------------------------------------------
// Reading attribute values
// ---------------------------------------------------------------------------

// The attributes of one element by name; the first of a repeated name counts.
ValueMap attributeMap(const char** atts) {
  ValueMap attributes;
  // The array alternates names and values and ends with a null pointer. A null array, as for an
  // element without attributes, gives an empty map.
  for (const char** pair = atts; pair != nullptr && pair[0] != nullptr && pair[1] != nullptr; pair += 2) {
    attributes.emplace(pair[0], Value(pair[1]));
  }
  return attributes;
}

// The result refers into the map or to the shared null value, so it must not outlive the map.
// Callers that need a default for a missing attribute test isNull().
const Value& attribute(const ValueMap& attributes, const char* name) {
  auto found = attributes.find(name);
  return found != attributes.end() ? found->second : Value::Null;
}

// A GID written in decimal. Flipped tiles are written above INT_MAX, so the text is read
// as a wide integer and kept modulo 2^32 (a negative number wraps the way it always has).
uint32_t readGID(const Value& value) {
  const std::string text = value.asString();
  // For example "2147483649" is 0x80000001, tile 1 flipped horizontally, which would not fit a
  // signed 32-bit read. "-1" becomes 4294967295, and text that does not start with a number gives
  // 0, the empty cell.
  return static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// Without a director the factor is 1, so a map can be read before one exists.
float tmxScaleFactor() {
  Director* director = Director::getInstanceIfCreated();
  return director != nullptr ? director->getContentScaleFactor() : 1.0f;
}

// ---------------------------------------------------------------------------
// Layer data
// ---------------------------------------------------------------------------

// Fills `cells` GIDs from little-endian bytes; cells past the bytes stay as they are.
void copyGIDs(const unsigned char* bytes, size_t length, uint32_t* tiles, size_t cells) {
  ByteReader reader(bytes, length);
  // The division drops a trailing partial GID: 10 bytes fill 2 cells. The smaller of both counts
  // keeps reads inside the bytes and writes inside the cells.
  const size_t filled = std::min(cells, length / 4);
  for (size_t i = 0; i < filled; ++i) tiles[i] = reader.readU32LE();
}

// Whether one dimension of a layer is a whole, non-negative number of cells.
bool isWholeCount(float value) {
  // NaN and infinities must be refused here, because tmxLayerSizeFits goes on to convert the value
  // to an integer, which is undefined for them.
  return std::isfinite(value) && value >= 0 && value == std::floor(value);
}

}  // namespace

// Without "cc_vertexz" the defaults stand, a fixed depth of 0. "cc_alpha_func" is looked at only
// in the automatic case, so on its own it has no effect.
TMXDepthSettings tmxReadDepthSettings(const ValueMap& layerProperties) {
  TMXDepthSettings settings;
  auto vertexZ = layerProperties.find("cc_vertexz");
  if (vertexZ == layerProperties.end()) return settings;
  if (vertexZ->second.asString() == "automatic") {
    settings.automatic = true;
    auto alphaFunc = layerProperties.find("cc_alpha_func");
    if (alphaFunc != layerProperties.end()) settings.alphaFunc = alphaFunc->second.asFloat();
  } else {
    settings.fixedDepth = vertexZ->second.asInt();
  }
  return settings;
}

// A null *tiles comes with both results, so only the return value tells an empty layer from a
// failed allocation. The copy length comes from _layerSize, so that must not have grown since
// allocateTiles made the array.
bool tmxCopyTiles(const TMXLayerInfo* layerInfo, uint32_t** tiles) {
  *tiles = nullptr;
  const size_t cells = tmxCellCount(layerInfo->_layerSize);
  if (layerInfo->_tiles == nullptr || cells == 0) return true;
  *tiles = static_cast<uint32_t*>(std::malloc(cells * sizeof(uint32_t)));
  if (*tiles == nullptr) return false;
  std::memcpy(*tiles, layerInfo->_tiles, cells * sizeof(uint32_t));
  return true;
}

// Each side is bounded before multiplying, which keeps the product near 2^62 at most and within 64
// bits. 46340 x 46340 is 2147395600 cells and fits; 65536 x 32768 is 2147483648, one too many. A
// side of 0 fits and describes a layer without cells.
bool tmxLayerSizeFits(const Size& size) {
  if (!isWholeCount(size.width) || !isWholeCount(size.height)) return false;
  if (size.width > TMX_MAX_LAYER_CELLS || size.height > TMX_MAX_LAYER_CELLS) return false;
  return uint64_t(size.width) * uint64_t(size.height) <= TMX_MAX_LAYER_CELLS;
}

namespace {
// The setting behind TMXMapInfo::getMaxExpandedCells; main thread only, as maps are read.
uint64_t maxExpandedCells = TMX_DEFAULT_MAX_EXPANDED_CELLS;
}  // namespace

uint64_t TMXMapInfo::getMaxExpandedCells() {
  return maxExpandedCells;
}

// The value is read when a data element ends, not when the map is created. With 0, a layer must
// spell out every cell itself, so compressed layers with any cells are refused.
void TMXMapInfo::setMaxExpandedCells(uint64_t cells) {
  maxExpandedCells = cells;
}

// 0 stands for an empty layer as well as for one that does not fit; callers take both as nothing
// to allocate or copy.
size_t tmxCellCount(const Size& size) {
  return tmxLayerSizeFits(size) ? static_cast<size_t>(uint64_t(size.width) * uint64_t(size.height)) : 0;
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

TMXLayerInfo::~TMXLayerInfo() {
  // The array comes from calloc, hence free and not delete. Once a node has taken it and cleared
  // _ownsTiles, it must not be freed here.
  if (_ownsTiles) std::free(_tiles);
}

bool TMXLayerInfo::allocateTiles() {
  const size_t cells = tmxCellCount(_layerSize);
  auto* tiles = cells > 0 ? static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t))) : nullptr;
  if (tiles == nullptr) return false;
  // The old array goes only after the new one exists, so a failure leaves the layer unchanged. An
  // array that is no longer owned is replaced without being freed. The zeros from calloc are empty
  // cells.
  if (_ownsTiles) std::free(_tiles);
  _tiles = tiles;
  _ownsTiles = true;
  return true;
}

// Tiles are numbered row by row from the top left. With first GID 1, 32-pixel tiles, spacing 2,
// margin 1 and an image 136 wide, there are (136 - 2 + 2) / 34 = 4 columns. GID 7 has index 6,
// column 2 of row 1, so its rectangle starts at x = 1 + 2 * 34 = 69 and y = 35.
Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
  // The flip bits must go before subtracting. The subtraction is unsigned, so the caller has to
  // pick the tileset whose range holds the GID; a smaller GID would wrap to a huge index.
  const uint32_t index = (gid & TMXFlipMask) - static_cast<uint32_t>(_firstGid);
  const double stepX = double(_tileSize.width) + _spacing;
  const double stepY = double(_tileSize.height) + _spacing;
  // One spacing is added back because the last column has none after it. Doubles keep extreme
  // spacing and margin values from overflowing an int.
  const double columns = (double(_imageSize.width) - 2.0 * _margin + _spacing) / stepX;
  // No whole column: there is no tile to show (and dividing by it would be undefined).
  if (!(columns >= 1)) return Rect();
  // Converting a double beyond the 32-bit range is undefined, so the count is capped first. This
  // also covers the infinite quotient that a step of 0 gives.
  const uint32_t wholeColumns = columns >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(columns);
  return Rect(static_cast<float>(_margin + (index % wholeColumns) * stepX),
              static_cast<float>(_margin + (index / wholeColumns) * stepY), _tileSize.width,
              _tileSize.height);
}

// ---------------------------------------------------------------------------
// Creation and parsing
// ---------------------------------------------------------------------------

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
  return createFrom(new (std::nothrow) TMXMapInfo(),
                    [&](TMXMapInfo* mapInfo) { return mapInfo->initWithTMXFile(tmxFile); });
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
  return createFrom(new (std::nothrow) TMXMapInfo(),
                    [&](TMXMapInfo* mapInfo) { return mapInfo->initWithXML(tmxString, resourcePath); });
}

// Resets the per-parse state, including _failed, which nothing else clears. An empty argument
// leaves its member alone, so a new map read from text keeps an empty _TMXFileName, and that is
// what makes resolve use the resource folder.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
  if (!tmxFileName.empty()) _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
  if (!resourcePath.empty()) _resourceFolder = resourcePath;
  _currentString.clear();
  _storingCharacters = false;
  _layerAttribs = TMXDataPlain;
  _parentElement = TMXParentNone;
  _externalFirstGid = -1;
  _failed = false;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
  internalInit(tmxFile, "");
  if (_TMXFileName.empty()) {
    log("TMXMapInfo: cannot find \"%s\"", tmxFile.c_str());
    return false;
  }
  return parseXMLFile(_TMXFileName);
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
  internalInit("", resourcePath);
  return parseXMLString(tmxString);
}

// Each call has its own parser because an external tileset is parsed while the map's parser is
// still in the middle of a callback. Both deliver to this object. Handlers return nothing, so a
// refusal reaches the caller only through _failed; well-formed XML alone is not enough for
// success.
bool TMXMapInfo::parseWith(const std::function<bool(SAXParser&)>& parse) {
  SAXParser parser;
  if (!parser.init("UTF-8")) return false;
  parser.setDelegator(this);
  return parse(parser) && !_failed;
}

// Serves the map file and external tileset files alike. It leaves _TMXFileName untouched, so paths
// found in a tileset file still resolve against the map's folder.
bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
  const std::string path = FileUtils::getInstance()->fullPathForFilename(xmlFilename);
  if (path.empty()) {
    log("TMXMapInfo: cannot find \"%s\"", xmlFilename.c_str());
    return false;
  }
  return parseWith([&](SAXParser& parser) { return parser.parse(path); });
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
  if (xmlString.empty()) {
    log("TMXMapInfo: empty map text");
    return false;
  }
  return parseWith([&](SAXParser& parser) { return parser.parse(xmlString.data(), xmlString.size()); });
}

// Messages longer than 511 characters are cut. Nothing unwinds here, so a handler must return by
// itself after calling this.
void TMXMapInfo::fail(const char* format, ...) {
  char message[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof(message), format, arguments);
  va_end(arguments);
  log("TMXMapInfo: %s", message);
  _failed = true;
}

// With the map at "maps/a.tmx", "tiles.png" becomes "maps/tiles.png". A map from text with folder
// "res" gives "res/tiles.png". With neither, the source comes back as it is, or as "/tiles.png"
// when slashAfterEmptyFolder is set, as it is for tileset files.
std::string TMXMapInfo::resolve(const std::string& source, bool slashAfterEmptyFolder) const {
  const size_t slash = _TMXFileName.find_last_of('/');
  if (slash != std::string::npos) return _TMXFileName.substr(0, slash + 1) + source;
  if (_resourceFolder.empty() && !slashAfterEmptyFolder) return source;
  return _resourceFolder + "/" + source;
}

// ---------------------------------------------------------------------------
// Start of an element
// ---------------------------------------------------------------------------

void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts) {
  using Handler = void (TMXMapInfo::*)(const ValueMap&);
  struct Entry {
    const char* name;
    Handler handler;
  };
  static const Entry kHandlers[] = {
      {"map", &TMXMapInfo::startMap},
      {"tileset", &TMXMapInfo::startTileset},
      {"tile", &TMXMapInfo::startTile},
      {"layer", &TMXMapInfo::startLayer},
      {"objectgroup", &TMXMapInfo::startObjectGroup},
      {"image", &TMXMapInfo::startImage},
      {"data", &TMXMapInfo::startData},
      {"object", &TMXMapInfo::startObject},
      {"property", &TMXMapInfo::startProperty},
      {"polygon", &TMXMapInfo::startPolygon},
      {"polyline", &TMXMapInfo::startPolyline},
  };
  // Nothing more is built once the map is refused.
  if (_failed) return;
  // An element without an entry, such as the "properties" wrapper, is passed over, but its
  // children still arrive as events of their own.
  for (const Entry& entry : kHandlers) {
    if (std::strcmp(entry.name, name) == 0) {
      (this->*entry.handler)(attributeMap(atts));
      return;
    }
  }
}

// Must run before object groups and objects, whose positions are computed from the map and tile
// sizes stored here.
void TMXMapInfo::startMap(const ValueMap& attributes) {
  static const struct {
    const char* name;
    int orientation;
  } kOrientations[] = {
      {"orthogonal", TMXOrientationOrthogonal},
      {"isometric", TMXOrientationIsometric},
      {"hexagonal", TMXOrientationHexagonal},
      {"staggered", TMXOrientationStaggered},
  };
  const std::string orientation = attribute(attributes, "orientation").asString();
  // An unknown name matches no entry and leaves the orientation as it was, orthogonal on a new
  // map.
  for (const auto& entry : kOrientations) {
    if (orientation == entry.name) _orientation = entry.orientation;
  }
  _mapSize = Size(attribute(attributes, "width").asFloat(), attribute(attributes, "height").asFloat());
  _tileSize =
      Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
  _parentElement = TMXParentMap;
}

// Handles both a tileset written in place and a reference to a file. A reference creates no record
// itself; the nested parse comes back here with the file's own tileset element and adds it.
void TMXMapInfo::startTileset(const ValueMap& attributes) {
  if (!attribute(attributes, "source").asString().empty()) {
    readExternalTileset(attributes);
    return;
  }
  auto* tileset = new (std::nothrow) TMXTilesetInfo();
  if (tileset == nullptr) {
    fail("out of memory for a tileset");
    return;
  }
  tileset->_name = attribute(attributes, "name").asString();
  // A tileset file does not know its place in the map's numbering. For a reference with firstgid
  // 101, readExternalTileset stores 101 and clears the flag, and the file's record takes 101 from
  // there.
  if (_readFirstGid) {
    tileset->_firstGid = std::max(0, attribute(attributes, "firstgid").asInt());
  } else {
    tileset->_firstGid = _externalFirstGid;
    _externalFirstGid = 0;
  }
  tileset->_spacing = attribute(attributes, "spacing").asInt();
  tileset->_margin = attribute(attributes, "margin").asInt();
  tileset->_tileSize =
      Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
  _tilesets.pushBack(tileset);
  // Gives up the reference from new, leaving the list as the owner.
  tileset->release();
}

void TMXMapInfo::readExternalTileset(const ValueMap& attributes) {
  const std::string source = attribute(attributes, "source").asString();
  // A tileset file is a leaf: one naming another is the only way to a cycle, so it is refused.
  if (_externalTilesetDepth > 0) {
    fail("tileset file refers to a further tileset \"%s\"", source.c_str());
    return;
  }
  const std::string path = FileUtils::getInstance()->fullPathForFilename(resolve(source, true));
  if (path.empty()) {
    // As with a missing image, the layers that need it show nothing; the map still loads.
    log("TMXMapInfo: cannot find tileset \"%s\"", source.c_str());
    return;
  }
  // Both fields must be set before the nested parse, since startTileset reads them during it. A
  // negative first GID is raised to 0.
  _externalFirstGid = std::max(0, attribute(attributes, "firstgid").asInt());
  _readFirstGid = false;
  ++_externalTilesetDepth;
  const bool parsed = parseXMLFile(path);
  --_externalTilesetDepth;
  // A refusal inside the nested parse has already been logged by fail. This covers an unreadable
  // or malformed file, where only the parser reported the problem and the map is not yet marked as
  // failed.
  if (!parsed && !_failed) fail("cannot read tileset \"%s\"", source.c_str());
}

// The same element name has two meanings: inside a layer it is one cell, otherwise it opens the
// properties of a tile in the newest tileset.
void TMXMapInfo::startTile(const ValueMap& attributes) {
  if (_parentElement == TMXParentLayer) {
    TMXLayerInfo* layer = _layers.empty() ? nullptr : _layers.back();
    if (layer == nullptr || !(_layerAttribs & TMXDataPlain)) return;
    // The cells grow with the elements the file holds, never ahead of them.
    if (static_cast<size_t>(_xmlTileCursor) < tmxCellCount(layer->_layerSize)) {
      // The cursor test ignores elements beyond the last cell, so _xmlTiles never outgrows the
      // layer. finishPlainData copies without a check of its own and relies on this.
      _xmlTiles.push_back(readGID(attribute(attributes, "gid")));
      ++_xmlTileCursor;
    }
    return;
  }
  if (_tilesets.empty()) return;
  // The id is local to the tileset: first GID 101 and id 5 give GID 106. The sum is 64-bit because
  // the file chooses both numbers, and a result that does not fit the int key is skipped.
  const int64_t gid = int64_t(_tilesets.back()->_firstGid) + attribute(attributes, "id").asInt();
  if (gid < std::numeric_limits<int>::min() || gid > std::numeric_limits<int>::max()) return;
  _parentGID = static_cast<int>(gid);
  // Stores an empty map at once, even for a tile without properties, because startProperty needs a
  // map there to write into. It replaces whatever an earlier element stored for the same GID.
  _tileProperties[_parentGID] = Value(ValueMap());
  _parentElement = TMXParentTile;
}

void TMXMapInfo::startLayer(const ValueMap& attributes) {
  const Size size(attribute(attributes, "width").asFloat(), attribute(attributes, "height").asFloat());
  const std::string name = attribute(attributes, "name").asString();
  // Checked before the record exists, so later steps can take the size of a layer read here as
  // valid.
  if (!tmxLayerSizeFits(size)) {
    fail("layer \"%s\" of %g x %g cells is refused (at most %llu cells)", name.c_str(), size.width,
         size.height, static_cast<unsigned long long>(TMX_MAX_LAYER_CELLS));
    return;
  }
  auto* layer = new (std::nothrow) TMXLayerInfo();
  if (layer == nullptr) {
    fail("out of memory for a layer");
    return;
  }
  layer->_name = name;
  layer->_layerSize = size;
  const Value& visible = attribute(attributes, "visible");
  layer->_visible = visible.isNull() ? true : visible.asBool();
  // A missing opacity means opaque. 0.5 gives 127.5, cut to 127; a value above 1 wraps, so 2 gives
  // 510 and is stored as 254.
  const Value& opacity = attribute(attributes, "opacity");
  // The low 8 bits of the truncated product, as maps have always been read.
  layer->_opacity =
      opacity.isNull() ? 255 : static_cast<uint8_t>(saturatingCast<int>(255.0 * opacity.asFloat()));
  layer->_offset = Vec2(attribute(attributes, "x").asFloat(), attribute(attributes, "y").asFloat());
  // The layer is listed before its data arrives, since the data handlers find it as the last
  // entry. Its _tiles stay null until the data element ends.
  _layers.pushBack(layer);
  layer->release();
  _parentElement = TMXParentLayer;
}

void TMXMapInfo::startObjectGroup(const ValueMap& attributes) {
  auto* group = new (std::nothrow) TMXObjectGroup();
  if (group == nullptr) {
    fail("out of memory for an object group");
    return;
  }
  group->setGroupName(attribute(attributes, "name").asString());
  // The file gives the offset in cells and the group keeps pixels: x = 2 with 32-pixel tiles is
  // 64.
  group->setPositionOffset(Vec2(attribute(attributes, "x").asFloat() * _tileSize.width,
                                attribute(attributes, "y").asFloat() * _tileSize.height));
  _objectGroups.pushBack(group);
  group->release();
  _parentElement = TMXParentObjectGroup;
}

void TMXMapInfo::startImage(const ValueMap& attributes) {
  if (_tilesets.empty()) return;
  // Relative to the map's folder, also for an image named in an external tileset file.
  _tilesets.back()->_imageSource = resolve(attribute(attributes, "source").asString(), false);
}

void TMXMapInfo::startData(const ValueMap& attributes) {
  // Each "data" element says its own encoding: one layer's compression must not leak into
  // the next layer of a map that mixes encodings.
  _layerAttribs = 0;
  _xmlTileCursor = 0;
  TMXLayerInfo* layer = _layers.empty() ? nullptr : _layers.back();
  if (layer == nullptr) return;
  const std::string encoding = attribute(attributes, "encoding").asString();
  const std::string compression = attribute(attributes, "compression").asString();
  // Sets up one of two ways to collect cells: tile elements into _xmlTiles, or text into
  // _currentString. endElement picks the matching finish step from the flags set here.
  if (encoding.empty()) {
    _layerAttribs = TMXDataPlain;
    _xmlTiles.clear();
  } else if (encoding == "base64") {
    _layerAttribs = TMXDataBase64;
    if (compression == "gzip") _layerAttribs |= TMXDataGzip;
    if (compression == "zlib") _layerAttribs |= TMXDataZlib;
    _storingCharacters = true;
    _currentString.clear();
  } else {
    // _layerAttribs stays 0 here, so tile elements and the end of the data are ignored and _tiles
    // remains null. The parse itself does not fail.
    log("TMXMapInfo: layer \"%s\": data encoding \"%s\" is not read; the layer stays empty",
        layer->_name.c_str(), encoding.c_str());
  }
}

void TMXMapInfo::startObject(const ValueMap& attributes) {
  if (_objectGroups.empty()) return;
  TMXObjectGroup* group = _objectGroups.back();
  ValueMap object;
  // These keys exist even when the element lacks the attribute. Width and height are overwritten
  // below with scaled numbers; the others stay as the file gives them.
  for (const char* key : {"name", "type", "width", "height", "gid"}) object[key] = attribute(attributes, key);

  // The file's y axis points down and names the object's top corner; the engine's points up
  // and wants the bottom one.
  const Vec2& offset = group->getPositionOffset();
  const float scale = tmxScaleFactor();
  const int x = attribute(attributes, "x").asInt();
  const int y = attribute(attributes, "y").asInt();
  const int width = attribute(attributes, "width").asInt();
  const int height = attribute(attributes, "height").asInt();
  // For a map of 10 rows of 32 pixels, y = 64, height 32 and no group offset, this is 320 - 64 -
  // 32 = 224; a content scale of 2 then gives 112. The sum is done in double so that large file
  // values cannot overflow an int.
  const double bottom = double(_mapSize.height) * _tileSize.height - y - offset.y - height;
  object["x"] = Value(static_cast<float>((double(x) + offset.x) / scale));
  object["y"] = Value(static_cast<float>(bottom / scale));
  object["width"] = Value(static_cast<float>(width / scale));
  object["height"] = Value(static_cast<float>(height / scale));
  group->getObjects().push_back(Value(std::move(object)));
  // Properties, polygons and polylines that follow go to this object, the last of the last group.
  _parentElement = TMXParentObject;
}

// The map, layers and object groups use emplace and keep the first value of a repeated name, while
// objects and tiles assign and keep the last. On an object, a property named like a built-in key,
// such as "x", therefore replaces that value.
void TMXMapInfo::startProperty(const ValueMap& attributes) {
  const std::string key = attribute(attributes, "name").asString();
  const Value& value = attribute(attributes, "value");
  switch (_parentElement) {
    case TMXParentMap:
      _properties.emplace(key, value);
      break;
    case TMXParentLayer:
      if (!_layers.empty()) _layers.back()->getProperties().emplace(key, value);
      break;
    case TMXParentObjectGroup:
      if (!_objectGroups.empty()) _objectGroups.back()->getProperties().emplace(key, value);
      break;
    case TMXParentObject:
      if (!_objectGroups.empty() && !_objectGroups.back()->getObjects().empty()) {
        _objectGroups.back()->getObjects().back().asValueMap()[key] = value;
      }
      break;
    case TMXParentTile:
      _tileProperties[_parentGID].asValueMap()[key] = value;
      break;
    default:
      break;
  }
}

// Needs at least one object group, which both callers check. "0,0 32,16" with a group offset of
// (64, 0) gives (64, 0) and (96, 16). Unlike the object's own position, points are neither flipped
// nor divided by the content scale, and fractions are cut off.
ValueVector TMXMapInfo::readPoints(const std::string& text) const {
  const Vec2& offset = _objectGroups.back()->getPositionOffset();
  const int offsetX = saturatingCast<int>(offset.x);
  const int offsetY = saturatingCast<int>(offset.y);
  ValueVector points;
  size_t start = 0;
  // Pairs are split at single spaces. Two spaces in a row therefore add an empty point, while one
  // trailing space adds nothing.
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    ValueMap point;
    if (!pair.empty()) {
      // Without a comma the whole text is read as x and the point gets no "y" key.
      const size_t comma = pair.find(',');
      // Wrapping sums: the offset is the file's and may be anything.
      point["x"] =
          Value(static_cast<int>(uint32_t(std::atoi(pair.substr(0, comma).c_str())) + uint32_t(offsetX)));
      if (comma != std::string::npos) {
        point["y"] =
            Value(static_cast<int>(uint32_t(std::atoi(pair.c_str() + comma + 1)) + uint32_t(offsetY)));
      }
    }
    points.push_back(Value(std::move(point)));
    start = end + 1;
  }
  return points;
}

// Adds to the newest object and skips the element when there is none. Empty text leaves the key
// unset, so a reader must allow for its absence.
void TMXMapInfo::startPolygon(const ValueMap& attributes) {
  if (_objectGroups.empty() || _objectGroups.back()->getObjects().empty()) return;
  const std::string text = attribute(attributes, "points").asString();
  if (text.empty()) return;
  _objectGroups.back()->getObjects().back().asValueMap()["points"] = Value(readPoints(text));
}

// Works like startPolygon, but the separate key lets a reader tell an open line from a closed
// shape.
void TMXMapInfo::startPolyline(const ValueMap& attributes) {
  if (_objectGroups.empty() || _objectGroups.back()->getObjects().empty()) return;
  const std::string text = attribute(attributes, "points").asString();
  if (text.empty()) return;
  _objectGroups.back()->getObjects().back().asValueMap()["polylinePoints"] = Value(readPoints(text));
}

// ---------------------------------------------------------------------------
// End of an element, text
// ---------------------------------------------------------------------------

void TMXMapInfo::endElement(void* /*ctx*/, const char* name) {
  if (std::strcmp(name, "data") == 0) {
    // End events still arrive after a failure. Collecting must stop and the buffers be emptied
    // even then; only the building of cells is skipped.
    if (_layerAttribs & TMXDataBase64) {
      _storingCharacters = false;
      if (!_failed) finishBase64Data();
      _currentString.clear();
    } else if (_layerAttribs & TMXDataPlain) {
      if (!_failed) finishPlainData();
      _xmlTiles.clear();
      _xmlTiles.shrink_to_fit();
      _xmlTileCursor = 0;
    }
  } else if (std::strcmp(name, "map") == 0 || std::strcmp(name, "layer") == 0 ||
             std::strcmp(name, "objectgroup") == 0 || std::strcmp(name, "object") == 0) {
    // The parent is a single value, not a stack: closing an object leaves no parent instead of
    // returning to its group. A group's properties therefore count only when they come before its
    // objects.
    _parentElement = TMXParentNone;
  } else if (std::strcmp(name, "tileset") == 0) {
    // For an external tileset this runs at the end of the file's element and again at the end of
    // the reference, so the flag is restored even if the file held no tileset.
    _readFirstGid = true;
  }
}

// Must be asked before allocateTiles, as its purpose is to avoid the large allocation. With the
// default limit of 67108864, a 10000 x 10000 layer passes only if the data covers all 100000000
// cells; a compressed one counts as 0 given cells and is refused.
bool TMXMapInfo::mayExpand(const TMXLayerInfo* layer, size_t cells, size_t given) {
  if (given >= cells || cells <= maxExpandedCells) return true;
  fail("layer \"%s\": %zu cells would be made from data for %zu (at most %llu cells are expanded)",
       layer->_name.c_str(), cells, given, static_cast<unsigned long long>(maxExpandedCells));
  return false;
}

void TMXMapInfo::finishPlainData() {
  TMXLayerInfo* layer = _layers.empty() ? nullptr : _layers.back();
  const size_t cells = layer != nullptr ? tmxCellCount(layer->_layerSize) : 0;
  if (cells == 0 || !mayExpand(layer, cells, _xmlTiles.size())) return;
  if (!layer->allocateTiles()) {
    fail("out of memory for the cells of layer \"%s\"", layer->_name.c_str());
    return;
  }
  // Missing elements leave empty cells: 3 tile elements for a 2 x 2 layer leave the fourth at 0.
  std::copy(_xmlTiles.begin(), _xmlTiles.end(), layer->_tiles);
}

// Decodes, checks the expansion limit, allocates, then fills the cells. The decoded buffer belongs
// to this method, and every return after the decoding must free it.
void TMXMapInfo::finishBase64Data() {
  TMXLayerInfo* layer = _layers.empty() ? nullptr : _layers.back();
  const size_t cells = layer != nullptr ? tmxCellCount(layer->_layerSize) : 0;
  // A layer without cells is left before decoding, so its text is not even checked.
  if (cells == 0) return;
  unsigned char* decoded = nullptr;
  const int decodedLength =
      base64Decode(reinterpret_cast<const unsigned char*>(_currentString.data()),
                   static_cast<unsigned int>(std::min<size_t>(_currentString.size(), UINT32_MAX)), &decoded);
  if (decoded == nullptr || decodedLength <= 0) {
    std::free(decoded);
    fail("layer \"%s\": bad base64 data", layer->_name.c_str());
    return;
  }
  const bool compressed = (_layerAttribs & (TMXDataGzip | TMXDataZlib)) != 0;
  // Inflated cells are all made up from less data; plain bytes back the cells they cover.
  const size_t given = compressed ? 0 : static_cast<size_t>(decodedLength) / 4;
  if (!mayExpand(layer, cells, given) || !layer->allocateTiles()) {
    std::free(decoded);
    // mayExpand has already logged and set _failed if it refused; only a failed allocation still
    // needs a message.
    if (!_failed) fail("out of memory for the cells of layer \"%s\"", layer->_name.c_str());
    return;
  }
  if (compressed) {
    // Never more than the layer's cells: bytes past the last cell are not inflated, so a
    // small hostile stream cannot make the reader allocate more than the layer needs. A
    // stream that gives fewer bytes than the cells need is refused.
    unsigned char* inflated = nullptr;
    size_t inflatedLength = 0;
    // A 100 x 100 layer must inflate to exactly 40000 bytes. The length is compared as well
    // because a stream may end early without an error.
    const bool ok = ZipUtils::inflateMemoryWithLimit(decoded, static_cast<size_t>(decodedLength), &inflated,
                                                     &inflatedLength, cells * 4, cells * 4, true) == Z_OK &&
                    inflatedLength == cells * 4;
    std::free(decoded);
    if (ok) copyGIDs(inflated, inflatedLength, layer->_tiles, cells);
    std::free(inflated);
    if (!ok) fail("layer \"%s\": corrupt compressed data", layer->_name.c_str());
    return;
  }
  // Uncompressed data may be shorter or longer than the layer: missing cells stay empty and
  // surplus bytes are ignored.
  copyGIDs(decoded, static_cast<size_t>(decodedLength), layer->_tiles, cells);
  std::free(decoded);
}

void TMXMapInfo::textHandler(void* /*ctx*/, const char* ch, int len) {
  // The parser may deliver one text in several pieces, so they are appended. A piece is bounded by
  // len, not by a terminating zero.
  if (_storingCharacters && ch != nullptr && len > 0) _currentString.append(ch, static_cast<size_t>(len));
}

}  // namespace gx
