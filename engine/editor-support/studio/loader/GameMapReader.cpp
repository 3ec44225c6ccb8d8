/*
 * Turns a tile-map element into a GameMapOptions table, and such a table back into a TMXTiledMap.
 * The common properties go through NodeReader in both directions, so only the map file is handled
 * here. On load the path is checked first, then the layers, and only then is the map built; a
 * failed check yields an error node instead.
 */
#include "editor-support/studio/loader/GameMapReader.h"

#include "CSParseBinary_generated.h"
#include "2d/TMXTiledMap.h"
#include "2d/TMXXMLParser.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "platform/FileUtils.h"

namespace studio {

GX_DEFINE_READER_SINGLETON(GameMapReader)

flatbuffers::Offset<flatbuffers::Table> GameMapReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
  auto file = NodeReader::createFileResource(objectData, *builder);
  // Both parts are finished before this call, since FlatBuffers cannot start a table or string
  // while another table is open.
  auto options = csb::CreateGameMapOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o), file);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void GameMapReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* gameMapOptions) {
  if (gameMapOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::GameMapOptions*>(gameMapOptions);
  NodeReader::getInstance()->setPropsWithFlatBuffers(
      node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

namespace {

// Whether some tile the layer holds has a number (flip bits cleared) of `firstGid` or above.
// Only the cells the layer really holds are scanned: a layer whose data never came has none.
bool layerUsesTileset(const gx::TMXLayerInfo& layer, int firstGid) {
  const size_t cells = layer._tiles != nullptr ? gx::tmxCellCount(layer._layerSize) : 0;
  for (size_t i = 0; i < cells; ++i) {
    const uint32_t gid = layer._tiles[i];
    // Number 0 is an empty cell in TMX. The 64-bit cast keeps the comparison signed; uint32_t
    // against int would turn a negative firstGid into a huge number.
    if (gid != 0 && static_cast<int64_t>(gid & gx::TMXFlipMask) >= firstGid) return true;
  }
  return false;
}

// A hidden layer passes unscanned. Otherwise one match is enough: with tilesets starting at 1 and
// 101, a layer holding only tile 5 fails against 101, then passes against 1. With no tilesets, a
// visible layer fails.
bool layerIsValid(const gx::TMXLayerInfo& layer, const gx::Vector<gx::TMXTilesetInfo*>& tilesets) {
  if (!layer._visible) return true;
  for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
    if (*it != nullptr && layerUsesTileset(layer, (*it)->_firstGid)) return true;
  }
  return false;
}

}  // namespace

bool GameMapReader::checkGids(const gx::TMXMapInfo& mapInfo, std::string& layerName) {
  layerName.clear();
  const auto& layers = mapInfo.getLayers();
  // A map without layers fails with an empty name, so the label shows empty quotes.
  if (layers.empty()) return false;
  for (const gx::TMXLayerInfo* layer : layers) {
    if (layer == nullptr) continue;
    if (!layerIsValid(*layer, mapInfo.getTilesets())) {
      layerName = layer->_name;
      return false;
    }
  }
  return true;
}

gx::Node* GameMapReader::createNodeWithFlatBuffers(const flatbuffers::Table* gameMapOptions) {
  const auto* options = reinterpret_cast<const csb::GameMapOptions*>(gameMapOptions);
  const auto* nodeOptions =
      reinterpret_cast<const flatbuffers::Table*>(options != nullptr ? options->nodeOptions() : nullptr);
  const csb::ResourceData* file = options != nullptr ? options->fileNameData() : nullptr;
  const std::string path = resourcePath(file);
  if (resourceType(file) != 0) return NodeReader::createErrorNode(nodeOptions, " missed");
  if (!gx::FileUtils::getInstance()->isFileExist(path)) return NodeReader::createErrorNode(nodeOptions, path + " missed");

  gx::TMXMapInfo* mapInfo = gx::TMXMapInfo::create(path);
  if (mapInfo == nullptr) return nullptr;
  std::string layerName;
  if (!checkGids(*mapInfo, layerName)) {
    gx::Node* node = NodeReader::createErrorNode(nodeOptions, "Some error of gid are in TMX Layer '" + layerName + "'");
    // The error node took its scale from the options; resetting it shows the label unscaled,
    // unlike the missing-file nodes above.
    node->setScale(1.0f);
    return node;
  }
  gx::TMXTiledMap* map = gx::TMXTiledMap::create(path);
  if (map == nullptr) return nullptr;
  setPropsWithFlatBuffers(map, gameMapOptions);
  return map;
}

bool GameMapReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                 const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::GameMapOptions>(verifier, options);
}

}  // namespace studio
