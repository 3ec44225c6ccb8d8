/*
 * Draws a tile map layer from one vertex buffer with a quad for each cell that can be shown, and
 * an index buffer that names just the quads in view. A changed cell marks both stale; the next
 * draw rebuilds the quads, sorts them into buckets by depth and index chunk, picks the visible
 * cells, uploads their indices and adds one command per bucket with something to show. These steps
 * must run in that order, as each reads the tables of the one before. A cell asked for as a sprite
 * leaves the quads, and its number moves from _tiles to _tileSprites.
 */
#include "2d/FastTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "2d/Sprite.h"
#include "2d/TMXLayer.h"
#include "base/Configuration.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

namespace gx {
namespace experimental {

namespace {

constexpr int kVerticesPerQuad = 4;
constexpr int kIndicesPerQuad = 6;
// Quads a 16-bit index reaches: 65,536 vertices.
constexpr int kShortIndexQuads = 65536 / kVerticesPerQuad;

// Tile sizes and tileset rectangles are in pixels here; dividing by this factor gives the points
// that nodes use.
float tmxLayerScaleFactor() {
  return Director::getInstance()->getContentScaleFactor();
}

// A cell bound from the visible area: NaN (a node scaled to nothing) gives 0.
int clampedCell(double value, int limit) {
  if (!(value > 0)) return 0;
  // Compared as a double first, since casting a value beyond the int range is undefined. The
  // result can equal `limit`, which suits an exclusive loop end.
  return value >= limit ? limit : static_cast<int>(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
  return createFrom(new (std::nothrow) TMXLayer(), [&](TMXLayer* layer) {
    return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo);
  });
}

TMXLayer::~TMXLayer() {
  GX_SAFE_RELEASE(_texture);
  releaseGLObjects();
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo,
                                   TMXMapInfo* mapInfo) {
  if (layerInfo == nullptr || mapInfo == nullptr || !tmxLayerSizeFits(layerInfo->_layerSize)) return false;
  // Drawing needs the tileset's image: a layer without one is not made.
  _texture = tmxLoadTilesetTexture(tilesetInfo);
  if (_texture == nullptr) return false;
  // Taken before initLayerData, so the release in the destructor is matched even if that step
  // fails.
  _texture->retain();
  if (!initLayerData(tilesetInfo, layerInfo, mapInfo)) return false;
  _quadsStale = true;
  setOpacity(layerInfo->_opacity);

  const float scale = tmxLayerScaleFactor();
  const float tw = _mapTileSize.width;
  const float th = _mapTileSize.height;
  const Vec2& offset = layerInfo->_offset;
  // The offset counts cells, with y growing downward, while node y grows upward. An orthogonal
  // offset of (2, 3) with 32-pixel tiles gives (64, -96) pixels, or (32, -48) points at a scale
  // factor of 2.
  Vec2 position;
  if (_layerOrientation == TMXOrientationOrthogonal) {
    position = Vec2(offset.x * tw, -offset.y * th);
  } else if (_layerOrientation == TMXOrientationIsometric) {
    position = Vec2(tw / 2 * (offset.x - offset.y), th / 2 * (-offset.x - offset.y));
  }
  setPosition(position.x / scale, position.y / scale);
  setContentSize(Size(_layerSize.width * tw / scale, _layerSize.height * th / scale));
  // The matrix is worked out from the tile size, layer size and orientation of this moment. If one
  // of them changes later, this has to be called again and the quads marked stale.
  tileToNodeTransform();
  setGLProgramState(
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
  _automaticDepth = false;
  _fixedDepth = 0;
  return true;
}

void TMXLayer::setupTiles() {
  // An empty layer has nothing to set up yet.
  if (_tileSet == nullptr || _texture == nullptr) return;
  // writeQuad divides the tiles' pixel rectangles by this size to get texture coordinates, so it
  // must be the image's size in pixels, not points.
  _tileSet->_imageSize = _texture->getContentSizeInPixels();
  // Neighbouring tiles bleed into each other under linear filtering.
  _texture->setAliasTexParameters();
  const TMXDepthSettings depth = tmxReadDepthSettings(_properties);
  _automaticDepth = depth.automatic;
  _fixedDepth = depth.fixedDepth;
  if (depth.automatic) tmxUseAlphaTestProgram(this, depth.alphaFunc);
}

bool TMXLayer::supports32BitIndices() const {
  return Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint");
}

// Builds the matrix that takes a cell (column, row) to the lower-left corner of its tile in
// points. getPositionAt and writeQuad use it directly and updateTiles uses its inverse, so
// sprites, quads and the visible area agree.
void TMXLayer::tileToNodeTransform() {
  const float scale = tmxLayerScaleFactor();
  const float w = _mapTileSize.width / scale;
  const float h = _mapTileSize.height / scale;
  const float width = _layerSize.width;
  const float height = _layerSize.height;
  _cellToNode = Mat4::IDENTITY;
  float* m = _cellToNode.m;  // column-major: m[0], m[1] the x column, m[4], m[5] the y column
  switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
      m[0] = w;
      m[5] = -h;
      // Row 0 is the top row: with 10 rows of 32 points it starts at y = 288, and row 9 at y = 0.
      m[13] = h * (height - 1);
      break;
    case TMXOrientationIsometric:
      m[0] = w / 2;
      m[1] = -h / 2;
      m[4] = -w / 2;
      m[5] = -h / 2;
      // Shifts the diamond to positive x. In a 4 by 4 map of 64 by 32 tiles, cell (0, 0) lands at
      // (96, 96) and cell (3, 3) at (96, 0).
      m[12] = w / 2 * (width - 1);
      m[13] = h / 2 * (2 * height - 2);
      break;
    case TMXOrientationHexagonal:
      m[0] = h * 0.8660254f;
      m[1] = -h / 2;
      m[5] = -h;
      m[13] = h * (height - 1);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------

void TMXLayer::setCell(ssize_t index, uint32_t gid) {
  // An unchanged number returns early because marking the quads stale costs a rebuild of the whole
  // layer. The index is not checked here; callers pass one that cellIndex accepted.
  if (_tiles[index] == gid) return;
  _tiles[index] = gid;
  _quadsStale = true;
  _indicesStale = true;
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) const {
  Vec3 point(pos.x, pos.y, 0);
  _cellToNode.transformPoint(&point);
  return Vec2(point.x, point.y);
}

// With automatic depth, cells further down the map get a greater value: in an orthogonal map of 10
// rows, row 0 gives -10 and row 9 gives -1. The value is also part of the bucket key, so it must
// not change between updateTotalQuads and updateTiles.
int TMXLayer::getVertexZForPos(const Vec2& pos) const {
  if (!_automaticDepth) return _fixedDepth;
  switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
      return static_cast<int>(-(_layerSize.height - pos.y));
    case TMXOrientationIsometric:
      return static_cast<int>(-(static_cast<int>(_layerSize.width + _layerSize.height) - (pos.x + pos.y)));
    default:
      return 0;
  }
}

// Turns the cell into a child sprite on first request and returns the same sprite afterwards. Null
// means a cell outside the layer or an empty one.
Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate) {
  const ssize_t z = cellIndex(tileCoordinate);
  if (z < 0) return nullptr;
  const int index = static_cast<int>(z);
  auto existing = _tileSprites.find(index);
  if (existing != _tileSprites.end()) return existing->second.first;
  const uint32_t gid = _tiles[z] & TMXFlipMask;
  if (gid == 0) return nullptr;

  const float scale = tmxLayerScaleFactor();
  const Rect rect = _tileSet->getRectForGID(gid);
  Sprite* sprite = Sprite::createWithTexture(
      _texture,
      Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale));
  if (sprite == nullptr) return nullptr;
  sprite->setAnchorPoint(Vec2::ZERO);
  sprite->setPosition(getPositionAt(tileCoordinate));
  sprite->setPositionZ(static_cast<float>(getVertexZForPos(tileCoordinate)));
  sprite->setOpacity(getOpacity());
  // The cell index serves as both local order and tag; removeChild finds the map entry through the
  // tag, so the tag must not be changed.
  addChild(sprite, index, index);
  _tileSprites[index] = std::make_pair(sprite, gid);
  // Emptied so that the quad is not drawn along with the sprite. From here on getTileGIDAt finds
  // the number in _tileSprites.
  setCell(z, 0);
  return sprite;
}

int TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags) const {
  const ssize_t z = cellIndex(tileCoordinate);
  uint32_t tile = z >= 0 ? _tiles[z] : 0;
  // A cell with a sprite holds 0 in _tiles, so 0 means empty only if there is no sprite either.
  // Outside the layer both the number and the flags come out as 0.
  if (tile == 0 && z >= 0) {
    auto sprite = _tileSprites.find(static_cast<int>(z));
    if (sprite != _tileSprites.end()) tile = sprite->second.second;
  }
  if (flags != nullptr) *flags = static_cast<TMXTileFlags>(tile & TMXFlipAll);
  return static_cast<int>(tile & TMXFlipMask);
}

void TMXLayer::setTileGID(int gid, const Vec2& tileCoordinate) {
  setTileGID(gid, tileCoordinate, static_cast<TMXTileFlags>(0));
}

void TMXLayer::setTileGID(int gid, const Vec2& tileCoordinate, TMXTileFlags flags) {
  const ssize_t z = cellIndex(tileCoordinate);
  if (z < 0) return;
  TMXTileFlags currentFlags;
  const int currentGID = getTileGIDAt(tileCoordinate, &currentFlags);
  if (currentGID == gid && currentFlags == flags) return;
  const uint32_t gidAndFlags = static_cast<uint32_t>(gid) | flags;
  if (gid == 0) {
    removeTileAt(tileCoordinate);
    return;
  }
  auto sprite = _tileSprites.find(static_cast<int>(z));
  // A cell without a sprite is drawn as a quad, so storing the number is enough; the next draw
  // rebuilds the quads.
  if (currentGID == 0 || sprite == _tileSprites.end()) {
    setCell(z, gidAndFlags);
    return;
  }
  const float scale = tmxLayerScaleFactor();
  const Rect rect = _tileSet->getRectForGID(static_cast<uint32_t>(gid));
  const Rect points(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale,
                    rect.size.height / scale);
  Sprite* tile = sprite->second.first;
  // The existing sprite is kept and only shows another part of the texture, so pointers that
  // callers got from getTileAt stay usable.
  tile->setTextureRect(points, false, points.size);
  reorderChild(tile, static_cast<int>(z));
  if (flags != 0) setupTileSprite(tile, tileCoordinate, gidAndFlags);
  sprite->second.second = gidAndFlags;
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate) {
  const ssize_t z = cellIndex(tileCoordinate);
  if (z < 0 || getTileGIDAt(tileCoordinate) == 0) return;
  // Does nothing for a cell that became a sprite, as that one is already 0; the sprite is then
  // removed below.
  setCell(z, 0);
  auto sprite = _tileSprites.find(static_cast<int>(z));
  if (sprite != _tileSprites.end()) removeChild(sprite->second.first, true);
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
  if (child == nullptr) return;
  // Another child may carry a tag equal to some cell index, so the pointer is compared too. The
  // entry goes first, because the removal may destroy the child and the map would keep a dangling
  // pointer.
  auto sprite = _tileSprites.find(child->getTag());
  if (sprite != _tileSprites.end() && sprite->second.first == child) _tileSprites.erase(sprite);
  Node::removeChild(child, cleanup);
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) {
  tmxSetupTileSprite(sprite, getPositionAt(pos), static_cast<float>(getVertexZForPos(pos)), getOpacity(),
                     gid);
}

std::string TMXLayer::getDescription() const {
  char text[96];
  std::snprintf(text, sizeof(text), "<FastTMXLayer | tag = %d, size = %d,%d>", _tag,
                static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
  return text;
}

// ---------------------------------------------------------------------------
// Quads
// ---------------------------------------------------------------------------

int TMXLayer::quadsPerChunk() const {
  // With 32-bit indices the quotient quad / quadsPerChunk() is always 0, so everything falls into
  // one chunk.
  return _use32BitIndices ? std::numeric_limits<int>::max() : kShortIndexQuads;
}

void TMXLayer::updateTotalQuads() {
  // Decided only while there is no buffer: an existing index buffer keeps its index type, and the
  // chunk size has to match it.
  if (_vertexBuffer == nullptr) _use32BitIndices = supports32BitIndices();
  const size_t cells = tmxCellCount(_layerSize);
  const int width = static_cast<int>(_layerSize.width);
  // -1 marks a cell without a quad; updateTiles skips it.
  _cellQuad.assign(cells, -1);
  _quads.clear();
  _depthOffsets.clear();

  for (size_t index = 0; _tiles != nullptr && index < cells; ++index) {
    const uint32_t gid = _tiles[index];
    // Cells the tileset cannot show (below its first GID, or no whole column) get no quad.
    if (gid == 0 || static_cast<int>(gid & TMXFlipMask) < _tileSet->_firstGid) continue;
    const Rect rect = _tileSet->getRectForGID(gid);
    if (!(rect.size.width > 0 && rect.size.height > 0)) continue;
    const int x = static_cast<int>(index % static_cast<size_t>(width));
    const int y = static_cast<int>(index / static_cast<size_t>(width));
    const int quad = static_cast<int>(_quads.size());
    _cellQuad[index] = quad;
    _quads.emplace_back();
    writeQuad(&_quads.back(), x, y, gid, rect);
    // For now this counts the quads of each bucket. A bucket holds one depth and one chunk,
    // because a draw call can use only one view of the vertex buffer.
    ++_depthOffsets[bucketKey(getVertexZForPos(Vec2(float(x), float(y))), quad / quadsPerChunk())];
  }
  // Counts become starts: each bucket follows all smaller ones in _quadIndices.
  int start = 0;
  // std::exchange stores the running start and returns the old count, which then moves the start
  // on: counts of 3, 2 and 4 become starts 0, 3 and 5.
  for (auto& bucket : _depthOffsets) start += std::exchange(bucket.second, start);
  // Room for every quad, so each bucket has enough slots even when the whole layer is in view.
  _quadIndices.assign(_quads.size() * kIndicesPerQuad, 0);

  // If the buffers could not be made, the quads stay stale and the next draw tries again.
  if (updateVertexBuffer()) _quadsStale = false;
  _indicesStale = true;
}

void TMXLayer::writeQuad(V3F_C4B_T2F_Quad* quad, int x, int y, uint32_t gid, const Rect& textureRect) {
  const float scale = tmxLayerScaleFactor();
  const Size tileSize(_tileSet->_tileSize.width / scale, _tileSet->_tileSize.height / scale);
  const Size& textureSize = _tileSet->_imageSize;
  Vec3 corner(float(x), float(y), 0);
  _cellToNode.transformPoint(&corner);
  // All four corners share the depth of the cell.
  const float z = static_cast<float>(getVertexZForPos(Vec2(float(x), float(y))));

  // A diagonal flip swaps the tile's axes; the others mirror the result.
  const bool diagonal = (gid & TMXFlipDiagonal) != 0;
  const float extentX = diagonal ? tileSize.height : tileSize.width;
  const float extentY = diagonal ? tileSize.width : tileSize.height;
  float xa = corner.x, xb = corner.x + extentX;
  // Without flips ya is the tile's upper edge, so the corners named bl and br lie at the top and
  // take the smaller v below.
  float ya = corner.y + extentY, yb = corner.y;
  if (gid & TMXFlipVertical) std::swap(ya, yb);
  if (gid & TMXFlipHorizontal) std::swap(xa, xb);
  if (!diagonal) {
    quad->bl.vertices = Vec3(xa, ya, z);
    quad->br.vertices = Vec3(xb, ya, z);
    quad->tl.vertices = Vec3(xa, yb, z);
    quad->tr.vertices = Vec3(xb, yb, z);
  } else {
    // Here br and tl trade places compared with the plain case, so the image's horizontal axis
    // runs vertically on the tile.
    quad->bl.vertices = Vec3(xa, ya, z);
    quad->br.vertices = Vec3(xa, yb, z);
    quad->tl.vertices = Vec3(xb, ya, z);
    quad->tr.vertices = Vec3(xb, yb, z);
  }

  // Image rows count downward: the upper edge of the rectangle is its smaller v.
  const float left = textureRect.origin.x / textureSize.width;
  const float right = left + textureRect.size.width / textureSize.width;
  const float upper = textureRect.origin.y / textureSize.height;
  const float lower = upper + textureRect.size.height / textureSize.height;
  quad->bl.texCoords = Tex2F{left, upper};
  quad->br.texCoords = Tex2F{right, upper};
  quad->tl.texCoords = Tex2F{left, lower};
  quad->tr.texCoords = Tex2F{right, lower};
  quad->bl.colors = quad->br.colors = quad->tl.colors = quad->tr.colors = Color4B::WHITE;
}

bool TMXLayer::updateVertexBuffer() {
  GL::bindVAO(0);
  const int quadCount = static_cast<int>(_quads.size());
  if (quadCount == 0) return true;
  // Buffers are made for the quads there are, and made anew when cells were added beyond them.
  if (_vertexBuffer == nullptr || _vertexBuffer->getVertexNumber() < quadCount * kVerticesPerQuad) {
    releaseGLObjects();
    // A quarter more than needed, so a few added cells do not force new buffers: 100 quads get
    // room for 125.
    const int capacity = quadCount + quadCount / 4;
    _vertexBuffer = VertexBuffer::create(sizeof(V3F_C4B_T2F), capacity * kVerticesPerQuad, GL_STATIC_DRAW);
    _indexBuffer = IndexBuffer::create(_use32BitIndices ? IndexBuffer::IndexType::INDEX_TYPE_UINT_32
                                                        : IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                       capacity * kIndicesPerQuad, GL_STATIC_DRAW);
    if (_vertexBuffer == nullptr || _indexBuffer == nullptr) {
      log("FastTMXLayer \"%s\": cannot make buffers for %d tiles", _layerName.c_str(), quadCount);
      releaseGLObjects();
      return false;
    }
    _vertexBuffer->retain();
    _indexBuffer->retain();
  }
  _vertexBuffer->updateVertices(_quads.data(), quadCount * kVerticesPerQuad, 0);

  // One view of the vertex buffer per chunk: a chunk's indices count from its first vertex.
  const int chunks = (quadCount - 1) / quadsPerChunk() + 1;
  // Views made earlier stay valid as long as the buffer does, so only the missing ones are added.
  // With 16-bit indices, 16,384 quads need one chunk and 16,385 need two.
  for (int chunk = static_cast<int>(_chunkVertexData.size()); chunk < chunks; ++chunk) {
    VertexData* data = VertexData::create();
    // Byte offset of the chunk's first vertex. Chunk 1 starts 65,536 vertices into the buffer, so
    // its indices can begin at 0 again.
    const int base = chunk * kShortIndexQuads * kVerticesPerQuad * static_cast<int>(sizeof(V3F_C4B_T2F));
    struct Stream {
      int semantic, size, offset;
      GLenum type;
      bool normalize;
    };
    // The offsets must match V3F_C4B_T2F: 12 bytes of position, 4 of colour, then the texture
    // coordinates.
    static const Stream kStreams[] = {
        {GLProgram::VERTEX_ATTRIB_POSITION, 3, 0, GL_FLOAT, false},
        {GLProgram::VERTEX_ATTRIB_COLOR, 4, 12, GL_UNSIGNED_BYTE, true},
        {GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, 16, GL_FLOAT, false},
    };
    for (const Stream& stream : kStreams) {
      VertexStreamAttribute attribute;
      attribute.semantic = stream.semantic;
      attribute.size = stream.size;
      attribute.offset = base + stream.offset;
      attribute.type = stream.type;
      attribute.normalize = stream.normalize;
      data->setStream(_vertexBuffer, attribute);
    }
    data->retain();
    _chunkVertexData.push_back(data);
  }
  return true;
}

// Primitives and chunk views were made for the current buffers, so they go together with them;
// updateVertexBuffer and updatePrimitives make new ones. Safe to call when nothing has been made
// yet.
void TMXLayer::releaseGLObjects() {
  for (auto& primitive : _depthPrimitives) primitive.second->release();
  _depthPrimitives.clear();
  for (VertexData* data : _chunkVertexData) data->release();
  _chunkVertexData.clear();
  GX_SAFE_RELEASE_NULL(_vertexBuffer);
  GX_SAFE_RELEASE_NULL(_indexBuffer);
}

// ---------------------------------------------------------------------------
// Visible cells
// ---------------------------------------------------------------------------

void TMXLayer::updateTiles(const Rect& visibleArea) {
  // Goes from node points back to cells, so the visible rectangle can be read as ranges of columns
  // and rows.
  const Mat4 nodeToCell = _cellToNode.getInversed();
  Rect area = RectApplyTransform(visibleArea, nodeToCell);
  // The transform names a cell's lower-left corner, whose row lies one above in cell space.
  area.origin.y += 1;
  // The start is rounded down and the end up, so partly visible cells count: rows from 2.5 to 4.5
  // give a start of 2 and a height of 3, that is rows 2, 3 and 4.
  const double areaX = std::floor(area.origin.x);
  const double areaY = std::floor(area.origin.y);
  const double areaWidth = std::ceil(double(area.origin.x) + area.size.width) - areaX;
  const double areaHeight = std::ceil(double(area.origin.y) + area.size.height) - areaY;

  // Tiles larger than the map's cells reach into the area from cells outside it.
  const float scale = tmxLayerScaleFactor();
  const float largest = std::max({_tileSet->_tileSize.width / scale, _tileSet->_tileSize.height / scale,
                                  _mapTileSize.width / scale, _mapTileSize.height / scale});
  int overX = 0, overY = 0;
  if (_layerOrientation == TMXOrientationOrthogonal) {
    // Counts the extra cells a tile can cover: a tile of 64 on cells of 32 gives 1, and a tile no
    // larger than its cell gives 0.
    overX = std::max(0, saturatingCast<int>(std::ceil(largest / (_mapTileSize.width / scale)) - 1));
    overY = std::max(0, saturatingCast<int>(std::ceil(largest / (_mapTileSize.height / scale)) - 1));
  } else if (_layerOrientation == TMXOrientationIsometric) {
    // The columns and rows run diagonally here, so the overhang is taken as a rectangle in points,
    // mapped to cells, and its span used on both axes.
    const Rect reach = RectApplyTransform(Rect(0, 0, std::max(0.0f, largest - _mapTileSize.width / scale),
                                               std::max(0.0f, largest - _mapTileSize.height / scale)),
                                          nodeToCell);
    overX =
        saturatingCast<int>(std::ceil(double(reach.origin.x) + reach.size.width) - std::floor(reach.origin.x));
    overY =
        saturatingCast<int>(std::ceil(double(reach.origin.y) + reach.size.height) - std::floor(reach.origin.y));
  }

  const int width = static_cast<int>(_layerSize.width);
  const int height = static_cast<int>(_layerSize.height);
  // Clamping keeps every index into _cellQuad within the layer. An area wholly outside gives equal
  // bounds, and the loops do not run.
  const int rowBegin = clampedCell(areaY - overY, height);
  const int rowEnd = clampedCell(areaY + areaHeight + overY, height);
  const int columnBegin = clampedCell(areaX - overX, width);
  const int columnEnd = clampedCell(areaX + areaWidth + overX, width);

  _visibleCounts.clear();
  // Starts out as each bucket's first slot and serves as its write position in the loops below.
  for (const auto& bucket : _depthOffsets) _visibleCounts[bucket.first] = bucket.second;
  const int chunkQuads = quadsPerChunk();
  for (int y = rowBegin; y < rowEnd; ++y) {
    for (int x = columnBegin; x < columnEnd; ++x) {
      const int quad =
          _cellQuad[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width)];
      if (quad < 0) continue;
      // The key has to be formed just as in updateTotalQuads, or the slot would belong to another
      // bucket.
      const int64_t bucket = bucketKey(getVertexZForPos(Vec2(float(x), float(y))), quad / chunkQuads);
      const int slot = _visibleCounts[bucket]++;
      // Counted from the start of the chunk: with 16-bit indices quad 16,385 is the second of
      // chunk 1, so its first vertex is 4.
      const uint32_t first = static_cast<uint32_t>(quad % chunkQuads) * kVerticesPerQuad;
      uint32_t* indices = &_quadIndices[static_cast<size_t>(slot) * kIndicesPerQuad];
      // Two triangles that share the edge between the quad's second and third vertices.
      indices[0] = first;
      indices[1] = first + 1;
      indices[2] = first + 2;
      indices[3] = first + 3;
      indices[4] = first + 2;
      indices[5] = first + 1;
    }
  }
  // Turns the write positions into counts: a bucket that starts at 3 and was filled up to 5 has 2
  // visible quads. Empty buckets are dropped, so the steps that follow see only what is in view.
  for (const auto& bucket : _depthOffsets) {
    auto visible = _visibleCounts.find(bucket.first);
    visible->second -= bucket.second;
    if (visible->second == 0) _visibleCounts.erase(visible);
  }
}

void TMXLayer::updateIndexBuffer() {
  _indicesUploaded = 0;
  if (_indexBuffer == nullptr) return;
  // Only the visible part of each bucket changed: that is all that goes to the GL.
  for (const auto& visible : _visibleCounts) {
    const int first = _depthOffsets[visible.first] * kIndicesPerQuad;
    const int count = visible.second * kIndicesPerQuad;
    const uint32_t* indices = &_quadIndices[static_cast<size_t>(first)];
    if (_use32BitIndices) {
      _indexBuffer->updateIndices(indices, count, first);
    } else {
      // The narrowing loses nothing: the largest index in a chunk is 16,383 * 4 + 3 = 65,535.
      _shortIndices.assign(indices, indices + count);
      _indexBuffer->updateIndices(_shortIndices.data(), count, first);
    }
    _indicesUploaded += count;
  }
}

// Primitives are kept from frame to frame, one per bucket, and only their index range is set anew.
// Start and count are in indices, six per quad, and match the range that updateIndexBuffer has
// just written.
void TMXLayer::updatePrimitives() {
  if (_indexBuffer == nullptr) return;
  for (const auto& visible : _visibleCounts) {
    const int start = _depthOffsets[visible.first] * kIndicesPerQuad;
    const int count = visible.second * kIndicesPerQuad;
    auto found = _depthPrimitives.find(visible.first);
    Primitive* primitive = found != _depthPrimitives.end() ? found->second : nullptr;
    if (primitive == nullptr) {
      VertexData* data = _chunkVertexData[static_cast<size_t>(bucketChunk(visible.first))];
      primitive = Primitive::create(data, _indexBuffer, GL_TRIANGLES);
      // This bucket is left out for now; with no entry stored, the next update tries again.
      if (primitive == nullptr) continue;
      primitive->retain();
      _depthPrimitives[visible.first] = primitive;
    }
    primitive->setStart(start);
    primitive->setCount(count);
  }
  // Buckets out of view draw nothing this frame.
  for (auto& primitive : _depthPrimitives) {
    if (_visibleCounts.find(primitive.first) == _visibleCounts.end()) primitive.second->setCount(0);
  }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // A layer a script made with "new" and never initialised has no tile set: nothing to draw.
  if (_tileSet == nullptr) return;
  if (_quadsStale) updateTotalQuads();
  // If neither the flags nor a cell reported a change, the indices and primitives of the last
  // update are drawn again.
  if (flags != 0 || _indicesStale) {
    const Size& window = _director->getWinSize();
    const Rect visibleArea =
        RectApplyTransform(Rect(0, 0, window.width, window.height), transform.getInversed());
    updateTiles(visibleArea);
    updateIndexBuffer();
    updatePrimitives();
    _indicesStale = false;
  }
  // Resized before the loop because the renderer is given the addresses of the commands, which
  // growing the container later could move.
  if (_drawCommands.size() < _depthPrimitives.size()) _drawCommands.resize(_depthPrimitives.size());
  size_t next = 0;
  for (const auto& entry : _depthPrimitives) {
    // `next` moves on only for buckets that draw, so the commands in use are always the first
    // ones.
    if (entry.second->getCount() < 1) continue;
    PrimitiveCommand& command = _drawCommands[next++];
    command.init(static_cast<float>(bucketDepth(entry.first)), _texture->getName(), getGLProgramState(),
                 BlendFunc::ALPHA_NON_PREMULTIPLIED, entry.second, transform, flags);
    renderer->addCommand(&command);
  }
}

}  // namespace experimental
}  // namespace gx
