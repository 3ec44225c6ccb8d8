// A TMX layer drawn for large maps. All quads of the layer's non-empty cells live in one
// vertex buffer, rebuilt only when cells change; each frame in which the view moved, only
// the indices of the cells inside the visible area are written (grouped by depth) and
// uploaded, and one draw command per depth is submitted. A cell turned into a sprite by
// getTileAt leaves the buffer and draws as a child instead.
//
// Quads are numbered in cell order. With 32-bit indices (where the GL has them) one
// vertex range serves the whole layer; otherwise quads are split into chunks of 16,384
// (the reach of a 16-bit index), each drawn through its own view of the vertex buffer, so
// layers of any size draw correctly.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "2d/Node.h"
#include "2d/TMXLayer.h"
#include "2d/TMXXMLParser.h"
#include "base/Value.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/VertexTypes.h"

namespace gx {

class IndexBuffer;
class Primitive;
class Sprite;
class Texture2D;
class VertexBuffer;
class VertexData;

namespace experimental {

class TMXLayer : public Node, public TMXLayerData {
 public:
  // An empty layer, without cells or tileset until an init gives them (scripts make one so).
  TMXLayer() = default;
  static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
  bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

  // Image size, filtering and depth properties; the quads are made at the first draw.
  void setupTiles();

  // Turns a cell into a sprite child (its quad disappears at the next draw); null for an
  // empty cell or one outside the layer.
  Sprite* getTileAt(const Vec2& tileCoordinate);
  // The cell's GID without flags, also for a cell turned into a sprite; flags through `flags`.
  int getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr) const;
  void setTileGID(int gid, const Vec2& tileCoordinate);
  void setTileGID(int gid, const Vec2& tileCoordinate, TMXTileFlags flags);
  void removeTileAt(const Vec2& tileCoordinate);
  // Where the cell's lower-left corner lies in the layer, in points.
  Vec2 getPositionAt(const Vec2& tileCoordinate) const;
  // Places a tile sprite on its cell and applies the GID's flip flags to it.
  void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);

  // Indices written to the GL at the last visible-area update: what a scrolling frame costs.
  int getIndicesUploaded() const { return _indicesUploaded; }

  // --- node overrides -------------------------------------------------------------------
  std::string getDescription() const override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  // A tile sprite's removal forgets its cell's sprite.
  void removeChild(Node* child, bool cleanup) override;

 protected:
  ~TMXLayer() override;

  // Whether the GL takes 32-bit indices; without them quads are drawn in 16-bit chunks.
  virtual bool supports32BitIndices() const;

  void tileToNodeTransform();
  int getVertexZForPos(const Vec2& pos) const;
  // Stores a cell's GID; a change makes the next draw rebuild quads and indices.
  void setCell(ssize_t index, uint32_t gid);

  // --- drawing --------------------------------------------------------------------------
  // A depth bucket of quads within one chunk, ordered by depth then chunk.
  static int64_t bucketKey(int depth, int chunk) {
    return int64_t(depth) * (int64_t(1) << 32) + uint32_t(chunk);
  }
  static int bucketDepth(int64_t key) { return static_cast<int>(key >> 32); }
  static int bucketChunk(int64_t key) { return static_cast<int>(key & 0xFFFFFFFF); }
  int quadsPerChunk() const;
  void updateTotalQuads();
  void writeQuad(V3F_C4B_T2F_Quad* quad, int x, int y, uint32_t gid, const Rect& textureRect);
  // Makes the GL buffers (anew when the layer outgrew them) and uploads the quads.
  bool updateVertexBuffer();
  void updateTiles(const Rect& visibleArea);
  void updateIndexBuffer();
  void updatePrimitives();
  void releaseGLObjects();

  Texture2D* _texture = nullptr;  // retained: the tileset image
  // Cells turned into sprites: cell index to the sprite (a child) and its GID, since the
  // cell's entry in the GID array is 0 while the sprite stands in for it.
  std::map<int, std::pair<Sprite*, uint32_t>> _tileSprites;
  int _fixedDepth = 0;
  bool _automaticDepth = false;
  Mat4 _cellToNode;  // cell (x, y, 0) to its lower-left corner in node space, points

  bool _quadsStale = true;                          // the quads must be rebuilt before the next draw
  std::vector<int> _cellQuad;                       // per cell: its quad number, or -1
  std::vector<V3F_C4B_T2F_Quad> _quads;             // one per drawn cell, in cell order
  std::vector<uint32_t> _quadIndices;               // 6 per quad, laid out by bucket
  std::vector<uint16_t> _shortIndices;              // staging for 16-bit uploads
  std::map<int64_t, int> _depthOffsets;             // bucket to its first quad within _quadIndices
  std::unordered_map<int64_t, int> _visibleCounts;  // bucket to its visible quads
  // One per bucket drawn; a deque, so a second visit in one frame that needs more never moves
  // the commands the first one queued.
  std::deque<PrimitiveCommand> _drawCommands;
  bool _indicesStale = true;  // the visible area must be recomputed at the next draw
  int _indicesUploaded = 0;
  bool _use32BitIndices = false;                   // decided when the buffers are first made
  VertexBuffer* _vertexBuffer = nullptr;           // retained
  std::vector<VertexData*> _chunkVertexData;       // retained; one view of the buffer per chunk
  IndexBuffer* _indexBuffer = nullptr;             // retained
  std::map<int64_t, Primitive*> _depthPrimitives;  // retained; bucket to what draws it
};

}  // namespace experimental
}  // namespace gx
