// The TMX map node of the fast renderer: the same map-level data and layer building as
// gx::TMXTiledMap, with layers that keep their quads on the GPU and draw only the cells
// in view (experimental::TMXLayer), for maps too large for sprite batches.
#pragma once

#include <string>

#include "2d/FastTMXLayer.h"
#include "2d/TMXTiledMap.h"

namespace gx {
namespace experimental {

class TMXTiledMap : public TMXTiledMapBase {
 public:
  static TMXTiledMap* create(const std::string& tmxFile);
  // A map held in memory; relative paths in it are resolved against `resourcePath`.
  static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

  TMXLayer* getLayer(const std::string& layerName) const;
  std::string getDescription() const override;

 protected:
  friend class gx::TMXTiledMapBase;  // createWith builds it
  TMXTiledMap() = default;
  Node* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override {
    return makeLayer<TMXLayer>(layerInfo, mapInfo);
  }
};

}  // namespace experimental
}  // namespace gx
