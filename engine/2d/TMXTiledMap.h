// The node that shows a TMX map: it has the map read (TMXMapInfo), keeps the map-level data
// (sizes, orientation, object groups, properties) and builds one layer child per visible
// layer. gx::TMXTiledMap draws its layers as sprite batches (TMXLayer); the fast renderer's
// map (gx::experimental::TMXTiledMap) shares everything here but the kind of layer.
#pragma once

#include <new>
#include <string>

#include "2d/Node.h"
#include "2d/TMXLayer.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXXMLParser.h"
#include "base/RefPtr.h"
#include "base/Value.h"
#include "base/Vector.h"

namespace gx {

// What both map nodes share: the map-level data and the building of the layers.
class TMXTiledMapBase : public Node {
 public:
  TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
  // A copy of the map property, or a null Value.
  Value getProperty(const std::string& propertyName) const;
  // A copy of the tile's properties (a Value holding a ValueMap), or a null Value.
  Value getPropertiesForGID(int GID) const;

  const Size& getMapSize() const { return _mapSize; }
  void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
  const Size& getTileSize() const { return _tileSize; }
  void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
  int getMapOrientation() const { return _mapOrientation; }
  void setMapOrientation(int orientation) { _mapOrientation = orientation; }
  const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
  Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
  void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
  const ValueMap& getProperties() const { return _properties; }
  void setProperties(const ValueMap& properties) { _properties = properties; }

 protected:
  TMXTiledMapBase() = default;

  bool initWithTMXFile(const std::string& tmxFile);
  bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
  void buildWithMapInfo(TMXMapInfo* mapInfo);
  // The layer node of one layer record, or null when it cannot be made (no tileset, no image).
  virtual Node* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) = 0;
  // The one tileset a layer draws from: the last whose first GID its tiles reach.
  static TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
  // The description's text: the class name then the tag and the layer count.
  std::string describe(const char* className) const;

  template <class Map, class Init>
  static Map* createWith(Init init) {
    return createFrom(new (std::nothrow) Map(), init);  // the constructor is ours to call
  }
  // Makes and sets up a layer of class Layer over the tileset its cells use.
  template <class Layer>
  static Node* makeLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    Layer* layer = Layer::create(tilesetForLayer(layerInfo, mapInfo), layerInfo, mapInfo);
    if (layer != nullptr) layer->setupTiles();
    return layer;
  }
  // The first child of class Layer whose layer name equals.
  template <class Layer>
  Layer* findLayer(const std::string& layerName) const {
    for (Node* child : _children) {
      auto* layer = dynamic_cast<Layer*>(child);
      if (layer != nullptr && layer->getLayerName() == layerName) return layer;
    }
    return nullptr;
  }

  Size _mapSize;   // cells
  Size _tileSize;  // pixels
  int _mapOrientation = TMXOrientationOrthogonal;
  Vector<TMXObjectGroup*> _objectGroups;
  ValueMap _properties;
  ValueMapIntKey _tileProperties;  // GID to a Value holding the tile's ValueMap
};

class TMXTiledMap : public TMXTiledMapBase {
 public:
  static TMXTiledMap* create(const std::string& tmxFile);
  // A map held in memory; relative paths in it are resolved against `resourcePath`.
  static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

  TMXLayer* getLayer(const std::string& layerName) const;
  std::string getDescription() const override;

 protected:
  friend class TMXTiledMapBase;  // createWith builds it
  TMXTiledMap() = default;
  Node* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override {
    return makeLayer<TMXLayer>(layerInfo, mapInfo);
  }
};

}  // namespace gx
