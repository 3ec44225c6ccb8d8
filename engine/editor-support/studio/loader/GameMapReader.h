// The reader of tile-map nodes of a .csb tree (class "GameMap"): a tile map from a TMX file,
// carrying the node's common properties, once its layers are seen to use tile numbers that
// its tilesets hold. A missing file shows as a plain node with a "<path> missed" label, a map
// with a layer of no usable tile as one whose label names that layer; a file that exists but
// does not load leaves the node out.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"

namespace gx {
class TMXMapInfo;
}

namespace studio {

class GameMapReader : public gx::Ref, public NodeReaderProtocol {
  GX_READER_SINGLETON(GameMapReader)

  // setPropsWithFlatBuffers applies the common properties only.
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // Whether every visible layer of the map uses, on some tile, a tile number that one of its
  // tilesets starts at or below; when not, `layerName` is the first layer that fails (empty
  // when the map has no layers at all).
  static bool checkGids(const gx::TMXMapInfo& mapInfo, std::string& layerName);
};

}  // namespace studio
