/*
 * Turns a parsed TMX map into a node with one child per visible layer that could be made. Both
 * init methods obtain a TMXMapInfo and hand it to buildWithMapInfo, which stores the map-level
 * data and then asks the subclass's parseLayer for each layer node. For TMXTiledMap that leads
 * through makeLayer to tilesetForLayer. The lookups read what this build stored.
 */
#include "2d/TMXTiledMap.h"

#include <algorithm>
#include <cstdio>

#include "2d/TMXLayer.h"

namespace gx {

// ---------------------------------------------------------------------------
// TMXTiledMapBase
// ---------------------------------------------------------------------------

bool TMXTiledMapBase::initWithTMXFile(const std::string& tmxFile) {
  // Building only ever grows the content size, so it has to start from zero.
  setContentSize(Size::ZERO);
  TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
  if (mapInfo == nullptr) return false;
  buildWithMapInfo(mapInfo);
  return true;
}

bool TMXTiledMapBase::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
  setContentSize(Size::ZERO);
  TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
  if (mapInfo == nullptr) return false;
  buildWithMapInfo(mapInfo);
  return true;
}

void TMXTiledMapBase::buildWithMapInfo(TMXMapInfo* mapInfo) {
  _mapSize = mapInfo->getMapSize();
  _tileSize = mapInfo->getTileSize();
  _mapOrientation = mapInfo->getOrientation();
  _objectGroups = mapInfo->getObjectGroups();
  _properties = mapInfo->getProperties();
  _tileProperties = mapInfo->getTileProperties();

  // Tags number the visible layers in file order, whether or not a layer could be made.
  int index = 0;
  for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
    if (!layerInfo->_visible) continue;
    if (Node* layer = parseLayer(layerInfo, mapInfo)) {
      // The index is also the z-order, so later layers in the file draw over earlier ones.
      addChild(layer, index, index);
      const Size& layerSize = layer->getContentSize();
      // Width and height grow separately: layers of 100x50 and 60x80 give a map of 100x80.
      setContentSize(Size(std::max(_contentSize.width, layerSize.width),
                          std::max(_contentSize.height, layerSize.height)));
    }
    ++index;
  }
}

TMXTilesetInfo* TMXTiledMapBase::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
  const size_t cells = tmxCellCount(layerInfo->_layerSize);
  if (layerInfo->_tiles == nullptr || cells == 0) return nullptr;
  // The largest tile number of the non-empty cells decides: the last tileset it reaches.
  bool anyTile = false;
  uint32_t largest = 0;
  for (size_t i = 0; i < cells; ++i) {
    if (layerInfo->_tiles[i] == 0) continue;
    anyTile = true;
    // The flip flags sit in the high bits; left in, one flipped tile would outrank every plain
    // number and select the last tileset.
    largest = std::max(largest, layerInfo->_tiles[i] & TMXFlipMask);
  }
  const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
  // Walking backwards relies on tilesets being in ascending first GID order. With first GIDs 1 and
  // 101, a largest tile of 150 picks the second and 100 picks the first. A layer with only empty
  // cells gets null.
  for (auto tileset = tilesets.rbegin(); anyTile && tileset != tilesets.rend(); ++tileset) {
    if (largest >= static_cast<uint32_t>((*tileset)->_firstGid)) return *tileset;
  }
  return nullptr;
}

TMXObjectGroup* TMXTiledMapBase::getObjectGroup(const std::string& groupName) const {
  for (TMXObjectGroup* group : _objectGroups) {
    if (group->getGroupName() == groupName) return group;
  }
  return nullptr;
}

Value TMXTiledMapBase::getProperty(const std::string& propertyName) const {
  auto found = _properties.find(propertyName);
  return found != _properties.end() ? found->second : Value();
}

// The key is matched as given, so flip flags must already be stripped from the GID.
Value TMXTiledMapBase::getPropertiesForGID(int GID) const {
  auto found = _tileProperties.find(GID);
  return found != _tileProperties.end() ? found->second : Value();
}

std::string TMXTiledMapBase::describe(const char* className) const {
  // snprintf cuts a longer text to 95 characters plus the terminator.
  char text[96];
  // No closing bracket: scripts and logs have always seen it so.
  std::snprintf(text, sizeof(text), "<%s | Tag = %d, Layers = %d", className, _tag,
                static_cast<int>(_children.size()));
  return text;
}

// ---------------------------------------------------------------------------
// TMXTiledMap
// ---------------------------------------------------------------------------

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
  return createWith<TMXTiledMap>([&](TMXTiledMap* map) { return map->initWithTMXFile(tmxFile); });
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
  return createWith<TMXTiledMap>([&](TMXTiledMap* map) { return map->initWithXML(tmxString, resourcePath); });
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
  // A layer hidden in the file got no node, so it cannot be found here.
  return findLayer<TMXLayer>(layerName);
}

std::string TMXTiledMap::getDescription() const {
  return describe("TMXTiledMap");
}

}  // namespace gx
