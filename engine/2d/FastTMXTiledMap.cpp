/*
 * Supplies the GPU-buffered tile map's two factories, from a file or from XML in memory, and its
 * layer lookup, by passing concrete types to shared templates.
 */
#include "2d/FastTMXTiledMap.h"

#include "2d/FastTMXLayer.h"

namespace gx {
namespace experimental {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
  return createWith<TMXTiledMap>([&](TMXTiledMap* map) { return map->initWithTMXFile(tmxFile); });
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
  return createWith<TMXTiledMap>([&](TMXTiledMap* map) { return map->initWithXML(tmxString, resourcePath); });
}

// TMXLayer here means experimental::TMXLayer, the type this class's parseLayer makes.
TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
  return findLayer<TMXLayer>(layerName);
}

std::string TMXTiledMap::getDescription() const {
  return describe("FastTMXTiledMap");
}

}  // namespace experimental
}  // namespace gx
