/*
 * Draws one tile map layer as a single sprite batch, with one quad for each cell that can be
 * shown. A layer is initialised first and then filled by setupTiles; later edits go through
 * setTileGID and removeTileAt. Two arrays tie it together: _tiles maps a cell to its GID and flip
 * bits, and _quadCells maps a quad's atlas index to its cell, in ascending order so that it can be
 * searched by halving. Most quads have no sprite of their own: one reused sprite writes them, and
 * getTileAt makes a real child on request. Quads, _quadCells and the children's atlas indexes must
 * change together.
 */
#include "2d/TMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "2d/Sprite.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace gx {

// ---------------------------------------------------------------------------
// Shared by both layer renderers
// ---------------------------------------------------------------------------

Texture2D* tmxLoadTilesetTexture(TMXTilesetInfo* tilesetInfo) {
  // No tileset gives null without a log line, while an image that fails to load is logged.
  // initWithTilesetInfo refuses the layer in both cases.
  if (tilesetInfo == nullptr) return nullptr;
  Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(tilesetInfo->_imageSource);
  if (texture == nullptr) log("TMX: cannot load tileset image \"%s\"", tilesetInfo->_imageSource.c_str());
  return texture;
}

void tmxUseAlphaTestProgram(Node* node, float alphaFunc) {
  GLProgramState* state =
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
  if (state == nullptr) return;
  node->setGLProgramState(state);
  GLProgram* program = state->getGLProgram();
  // A uniform is set on the program in use, so the program is made current before the threshold is
  // written. The value belongs to the shared program and not to this node alone.
  program->use();
  program->setUniformLocationWith1f(
      program->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), alphaFunc);
}

void tmxSetupTileSprite(Sprite* sprite, const Vec2& position, float depth, uint8_t opacity, uint32_t gid) {
  sprite->setPosition(position);
  sprite->setPositionZ(depth);
  sprite->setAnchorPoint(Vec2::ZERO);
  sprite->setOpacity(opacity);
  // Flips and rotation are reset first because the sprite may be the reused one, still carrying
  // the state of the tile before.
  sprite->setFlippedX(false);
  sprite->setFlippedY(false);
  sprite->setRotation(0.0f);
  // Without the diagonal bit, mirroring is enough and the sprite keeps its corner anchor.
  if ((gid & TMXFlipDiagonal) == 0) {
    if (gid & TMXFlipHorizontal) sprite->setFlippedX(true);
    if (gid & TMXFlipVertical) sprite->setFlippedY(true);
    return;
  }
  const Size& size = sprite->getContentSize();
  // A diagonal flip swaps the axes, which is built from a quarter turn about the centre. The
  // centre is therefore placed with width and height exchanged: a 32 x 48 tile at 100, 200 is
  // centred at 124, 216, and once turned it covers 48 x 32 from 100, 200 again.
  sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
  sprite->setPosition(position.x + size.height / 2, position.y + size.width / 2);
  // With the diagonal bit set, horizontal alone turns by 90 degrees and vertical alone by 270.
  // Both together turn by 90 and neither by 270, these two with an added X flip.
  const uint32_t flips = gid & (TMXFlipHorizontal | TMXFlipVertical);
  if (flips == TMXFlipHorizontal) {
    sprite->setRotation(90.0f);
  } else if (flips == TMXFlipVertical) {
    sprite->setRotation(270.0f);
  } else {
    sprite->setRotation(flips != 0 ? 90.0f : 270.0f);
    sprite->setFlippedX(true);
  }
}

// ---------------------------------------------------------------------------
// TMXLayerData
// ---------------------------------------------------------------------------

TMXLayerData::~TMXLayerData() {
  _tileSet.reset();
  // The layer owns this buffer, which is released with free, so it has to come from malloc or a
  // relative of it.
  std::free(_tiles);
}

bool TMXLayerData::initLayerData(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
  if (layerInfo == nullptr || mapInfo == nullptr || !tmxLayerSizeFits(layerInfo->_layerSize)) return false;
  uint32_t* tiles = nullptr;
  // The layer takes its own copy of the cells. It is made before any member changes, so a failure
  // here leaves the object as it was.
  if (!tmxCopyTiles(layerInfo, &tiles)) return false;
  setTiles(tiles);
  _layerName = layerInfo->_name;
  _layerSize = layerInfo->_layerSize;
  _properties = layerInfo->getProperties();
  setTileSet(tilesetInfo);
  _mapTileSize = mapInfo->getTileSize();
  _layerOrientation = mapInfo->getOrientation();
  return true;
}

void TMXLayerData::setTiles(uint32_t* tiles) {
  // Handing back the buffer already held must not free it. Any other pointer passes into the
  // layer's ownership and the old buffer is freed.
  if (tiles == _tiles) return;
  std::free(_tiles);
  _tiles = tiles;
}

void TMXLayerData::setLayerSize(const Size& size) {
  // Once cells exist, a new size must keep their number, or indexes computed from it would leave
  // the buffer. 10 x 6 may become 12 x 5, but not 12 x 6.
  if (_tiles != nullptr && (!tmxLayerSizeFits(size) || tmxCellCount(size) != tmxCellCount(_layerSize))) {
    log("TMX layer \"%s\": a size of %g x %g does not fit its %zu cells", _layerName.c_str(),
        static_cast<double>(size.width), static_cast<double>(size.height), tmxCellCount(_layerSize));
    return;
  }
  _layerSize = size;
}

void TMXLayerData::setTileSet(TMXTilesetInfo* info) {
  _tileSet = info;
}

ssize_t TMXLayerData::cellIndex(const Vec2& pos) const {
  if (_tiles == nullptr) return -1;
  // Written as a negated test so that a NaN coordinate, for which every comparison is false, is
  // refused too.
  if (!(pos.x >= 0 && pos.x < _layerSize.width && pos.y >= 0 && pos.y < _layerSize.height)) return -1;
  // Cells are numbered row by row, with fractions cut off: in a layer 10 wide, position 3, 2 is
  // cell 23, and so is 3.7, 2.
  return static_cast<ssize_t>(pos.x) + static_cast<ssize_t>(pos.y) * static_cast<ssize_t>(_layerSize.width);
}

Value TMXLayerData::getProperty(const std::string& propertyName) const {
  auto found = _properties.find(propertyName);
  // An unknown property gives a default Value, so callers get no separate sign that it was
  // missing.
  return found != _properties.end() ? found->second : Value();
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
  return createFrom(new (std::nothrow) TMXLayer(), [&](TMXLayer* layer) {
    return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo);
  });
}

TMXLayer::~TMXLayer() = default;

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo,
                                   TMXMapInfo* mapInfo) {
  // Repeats the test in initLayerData because the size is needed before that call, for the batch
  // capacity.
  if (layerInfo == nullptr || mapInfo == nullptr || !tmxLayerSizeFits(layerInfo->_layerSize)) return false;
  // A batch needs a texture: a layer without a tileset image is not made.
  Texture2D* texture = tmxLoadTilesetTexture(tilesetInfo);
  if (texture == nullptr) return false;

  // A third of the cells, as most layers are sparse; the atlas grows when it must.
  const float capacity = layerInfo->_layerSize.width * layerInfo->_layerSize.height * 0.35f + 1;
  // The first capacity is capped at what an atlas can hold. A 100 x 100 layer asks for 10000 *
  // 0.35 + 1 = 3501 quads, if the limit allows it.
  const float atlasLimit = static_cast<float>(TextureAtlas::MAX_CAPACITY);
  if (!SpriteBatchNode::initWithTexture(texture, static_cast<ssize_t>(std::min(capacity, atlasLimit)))) {
    return false;
  }
  if (!initLayerData(tilesetInfo, layerInfo, mapInfo)) return false;
  _tileOpacity = layerInfo->_opacity;
  _contentScale = _director->getContentScaleFactor();

  // Needs the tile size and orientation, so it has to follow initLayerData. The offset comes back
  // in pixels and is divided by the content scale here.
  const Vec2 offset = calculateLayerOffset(layerInfo->_offset);
  setPosition(offset.x / _contentScale, offset.y / _contentScale);
  _quadCells.reserve(
      std::min<size_t>(tmxCellCount(_layerSize), static_cast<size_t>(TextureAtlas::MAX_CAPACITY)));
  setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScale,
                      _layerSize.height * _mapTileSize.height / _contentScale));
  _automaticDepth = false;
  _fixedDepth = 0;
  return true;
}

void TMXLayer::releaseMap() {
  std::free(_tiles);
  _tiles = nullptr;
  // Swapping with an empty vector gives the memory back, which clear would not do. With _tiles
  // null, cellIndex answers -1, so later reads give GID 0 and edits by coordinate do nothing.
  std::vector<int>().swap(_quadCells);
}

Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const {
  const float tw = _mapTileSize.width;
  const float th = _mapTileSize.height;
  switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
      // Map rows count downwards while node positions count upwards, hence the negated y.
      return Vec2(offset.x * tw, -offset.y * th);
    case TMXOrientationIsometric:
      // One column moves the layer half a tile right and half a tile down; one row moves it half a
      // tile left and half a tile down.
      return Vec2(tw / 2 * (offset.x - offset.y), th / 2 * (-offset.x - offset.y));
    case TMXOrientationStaggered: {
      // Odd rows of a staggered map sit half a tile to the right.
      const float shift = saturatingCast<int>(std::fabs(offset.y)) % 2 == 1 ? tw / 2 : 0;
      // Staggered rows overlap by half, so each one adds only half a tile height.
      return Vec2(offset.x * tw + shift, -offset.y * th / 2);
    }
    default:
      return Vec2::ZERO;
  }
}

// ---------------------------------------------------------------------------
// Building the quads
// ---------------------------------------------------------------------------

void TMXLayer::setupTiles() {
  // A layer that was never initialised (made empty by a script) has no tiles to set up.
  if (_textureAtlas == nullptr || _tileSet == nullptr) return;
  Texture2D* texture = _textureAtlas->getTexture();
  // The size is taken from the texture really loaded, before the loop below asks the tileset for
  // tile rectangles.
  _tileSet->_imageSize = texture->getContentSizeInPixels();
  // Neighbouring tiles bleed into each other under linear filtering.
  texture->setAliasTexParameters();
  // Reads the depth settings before any tile is placed, since each tile takes its depth from them.
  parseInternalProperties();
  if (_tiles == nullptr) return;

  const int width = static_cast<int>(_layerSize.width);
  const int height = static_cast<int>(_layerSize.height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Row by row matches the numbering of cellIndex, so appended quads leave _quadCells in
      // ascending order without sorting.
      const uint32_t gid = _tiles[x + static_cast<size_t>(y) * static_cast<size_t>(width)];
      if (gid != 0) appendTileForGID(gid, Vec2(static_cast<float>(x), static_cast<float>(y)));
    }
  }
}

void TMXLayer::parseInternalProperties() {
  const TMXDepthSettings depth = tmxReadDepthSettings(_properties);
  _automaticDepth = depth.automatic;
  _fixedDepth = depth.fixedDepth;
  if (depth.automatic) tmxUseAlphaTestProgram(this, depth.alphaFunc);
}

Rect TMXLayer::tileRectForGID(uint32_t gid) const {
  // The tileset answers in pixels and sprites use points: at a content scale of 2, a 32 pixel tile
  // becomes 16 wide.
  Rect rect = _tileSet->getRectForGID(gid);
  return Rect(rect.origin.x / _contentScale, rect.origin.y / _contentScale, rect.size.width / _contentScale,
              rect.size.height / _contentScale);
}

bool TMXLayer::canDrawGID(uint32_t gid) {
  // The flip bits are masked off before the comparison. With a first GID of 65, GID 64 gives -1
  // and is refused, as it belongs to an earlier tileset.
  if (gid == 0 || static_cast<int>(gid & TMXFlipMask) - _tileSet->_firstGid < 0) return false;
  const Rect rect = _tileSet->getRectForGID(gid);
  if (!(rect.size.width > 0 && rect.size.height > 0)) return false;
  // Below the limit the answer depends on whether room for one more quad can be reserved, so a
  // true result also means that the caller may insert.
  if (_textureAtlas->getTotalQuads() < TextureAtlas::MAX_CAPACITY) return reserveQuads(1);
  // Reported once per layer, or a large map would log a line for each tile left over.
  if (!_reportedFullAtlas) {
    log("TMXLayer \"%s\": only %zd tiles fit in one batch; the rest are not drawn", _layerName.c_str(),
        TextureAtlas::MAX_CAPACITY);
    _reportedFullAtlas = true;
  }
  return false;
}

Sprite* TMXLayer::appendTileForGID(uint32_t gid, const Vec2& pos) {
  if (!canDrawGID(gid)) return nullptr;
  Sprite* tile = reusedTileWithRect(tileRectForGID(gid));
  setupTileSprite(tile, pos, gid);
  // The quad goes to the end, at the index that _quadCells is about to fill. This is right only
  // while cells arrive in ascending order; insertTileForGID handles any other order.
  insertQuadFromSprite(tile, static_cast<ssize_t>(_quadCells.size()));
  _quadCells.push_back(static_cast<int>(cellIndex(pos)));
  return tile;
}

Sprite* TMXLayer::insertTileForGID(uint32_t gid, const Vec2& pos) {
  if (!canDrawGID(gid)) return nullptr;
  const int z = static_cast<int>(cellIndex(pos));
  Sprite* tile = reusedTileWithRect(tileRectForGID(gid));
  setupTileSprite(tile, pos, gid);
  // Suppose the quads belong to cells 2, 5 and 9. A tile for cell 7 gets index 2, the list becomes
  // 2, 5, 7, 9, and a child sprite that had index 2 moves to 3.
  const ssize_t indexForZ = atlasIndexForNewZ(z);
  insertQuadFromSprite(tile, indexForZ);
  _quadCells.insert(_quadCells.begin() + indexForZ, z);
  shiftSpriteIndexes(indexForZ, +1);
  _tiles[z] = gid;
  return tile;
}

Sprite* TMXLayer::updateTileForGID(uint32_t gid, const Vec2& pos) {
  const int z = static_cast<int>(cellIndex(pos));
  // The caller must have made sure that the cell has a quad, since -1 is not handled here.
  const ssize_t atlasIndex = atlasIndexForExistantZ(z);
  Sprite* tile = reusedTileWithRect(tileRectForGID(gid));
  setupTileSprite(tile, pos, gid);
  // Pointing the reused sprite at the existing quad and marking it dirty makes updateTransform
  // overwrite that quad in place. No index moves, so _quadCells stays as it is.
  tile->setAtlasIndex(atlasIndex);
  tile->setDirty(true);
  tile->updateTransform();
  _tiles[z] = gid;
  return tile;
}

Sprite* TMXLayer::reusedTileWithRect(const Rect& rect) {
  if (_reusedTile == nullptr) {
    _reusedTile = Sprite::createWithTexture(_textureAtlas->getTexture(), rect);
    _reusedTile->setBatchNode(this);
    return _reusedTile;
  }
  // A sprite's quad is reset when it leaves its batch, so the rectangle changes while detached.
  _reusedTile->setBatchNode(nullptr);
  _reusedTile->setTextureRect(rect, false, rect.size);
  _reusedTile->setBatchNode(this);
  return _reusedTile;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) {
  tmxSetupTileSprite(sprite, getPositionAt(pos), static_cast<float>(getVertexZForPos(pos)), _tileOpacity,
                     gid);
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------

ssize_t TMXLayer::atlasIndexForExistantZ(int z) const {
  // Binary search, valid because _quadCells is ascending. It gives -1 for a cell that holds a GID
  // but has no quad, for example when the atlas was full.
  auto found = std::lower_bound(_quadCells.begin(), _quadCells.end(), z);
  return found != _quadCells.end() && *found == z ? found - _quadCells.begin() : -1;
}

ssize_t TMXLayer::atlasIndexForNewZ(int z) const {
  return std::upper_bound(_quadCells.begin(), _quadCells.end(), z) - _quadCells.begin();
}

void TMXLayer::shiftSpriteIndexes(ssize_t index, int delta) {
  for (Node* child : _children) {
    auto* sprite = static_cast<Sprite*>(child);
    // Only children carry an index that needs correcting; quads without a sprite are found through
    // _quadCells.
    if (sprite->getAtlasIndex() >= index) sprite->setAtlasIndex(sprite->getAtlasIndex() + delta);
  }
}

Sprite* TMXLayer::tileSpriteAt(int z) const {
  // getTileAt tags each child with its cell number, which makes the tag the key from cell to
  // sprite.
  return static_cast<Sprite*>(getChildByTag(z));
}

Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate) {
  const ssize_t z = cellIndex(tileCoordinate);
  if (z < 0) return nullptr;
  const uint32_t gid = _tiles[z] & TMXFlipMask;
  if (gid == 0) return nullptr;
  // Repeated calls for one cell return the same sprite for as long as it remains a child.
  if (Sprite* existing = tileSpriteAt(static_cast<int>(z))) return existing;
  // A cell without a quad has nothing to hand over.
  const ssize_t atlasIndex = atlasIndexForExistantZ(static_cast<int>(z));
  if (atlasIndex < 0) return nullptr;

  Sprite* tile = Sprite::createWithTexture(_textureAtlas->getTexture(), tileRectForGID(gid));
  if (tile == nullptr) return nullptr;
  tile->setBatchNode(this);
  tile->setPosition(getPositionAt(tileCoordinate));
  tile->setPositionZ(static_cast<float>(getVertexZForPos(tileCoordinate)));
  tile->setAnchorPoint(Vec2::ZERO);
  tile->setOpacity(_tileOpacity);
  // The cell already has a quad, so the sprite is attached to that index and no second quad is
  // added.
  addSpriteWithoutQuad(tile, static_cast<int>(atlasIndex), static_cast<int>(z));
  return tile;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags) const {
  const ssize_t z = cellIndex(tileCoordinate);
  // Outside the layer, or after releaseMap, the GID is 0 and the flags are written as none.
  const uint32_t tile = z >= 0 ? _tiles[z] : 0;
  if (flags != nullptr) *flags = static_cast<TMXTileFlags>(tile & TMXFlipAll);
  return tile & TMXFlipMask;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate) {
  setTileGID(gid, tileCoordinate, static_cast<TMXTileFlags>(0));
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags) {
  const ssize_t z = cellIndex(tileCoordinate);
  if (z < 0) return;
  TMXTileFlags currentFlags;
  const uint32_t currentGID = getTileGIDAt(tileCoordinate, &currentFlags);
  // An unchanged cell costs no atlas work.
  if (currentGID == gid && currentFlags == flags) return;

  const uint32_t gidAndFlags = gid | flags;
  if (gid == 0) {
    removeTileAt(tileCoordinate);
    return;
  }
  // An empty cell, or one whose tile could not be drawn so far, gets a new quad.
  if (currentGID == 0 || atlasIndexForExistantZ(static_cast<int>(z)) < 0) {
    insertTileForGID(gidAndFlags, tileCoordinate);
    return;
  }
  if (Sprite* sprite = tileSpriteAt(static_cast<int>(z))) {
    const Rect rect = tileRectForGID(gid);
    sprite->setTextureRect(rect, false, rect.size);
    if (flags != 0) setupTileSprite(sprite, tileCoordinate, gidAndFlags);
    _tiles[z] = gidAndFlags;
    return;
  }
  // A tile the tileset cannot show leaves the cell without a quad, its GID kept.
  if (!canDrawGID(gidAndFlags)) {
    removeTileAt(tileCoordinate);
    // removeTileAt has just set the cell to 0, so the GID has to be stored after it.
    _tiles[z] = gidAndFlags;
    return;
  }
  updateTileForGID(gidAndFlags, tileCoordinate);
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate) {
  const ssize_t z = cellIndex(tileCoordinate);
  if (z < 0 || getTileGIDAt(tileCoordinate) == 0) return;
  const ssize_t atlasIndex = atlasIndexForExistantZ(static_cast<int>(z));
  _tiles[z] = 0;
  // A cell without a quad is done once its GID is cleared; there is nothing in the atlas to take
  // out.
  if (atlasIndex < 0) return;
  _quadCells.erase(_quadCells.begin() + atlasIndex);
  if (Sprite* sprite = tileSpriteAt(static_cast<int>(z))) {
    // The base method is called directly because the entry in _quadCells is already gone. This
    // class's removeChild would look the index up again and wipe the cell that moved into its
    // place.
    SpriteBatchNode::removeChild(sprite, true);
    return;
  }
  _textureAtlas->removeQuadAtIndex(atlasIndex);
  // The quads after the gap have moved down by one. After removing index 1, a child at index 2
  // must point at 1.
  shiftSpriteIndexes(atlasIndex, -1);
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
  if (child == nullptr || !_children.contains(child)) return;
  // Read before the base class detaches the sprite. The index leads through _quadCells to the
  // cell, which is emptied so that the map data agrees with what is drawn.
  const ssize_t atlasIndex = static_cast<Sprite*>(child)->getAtlasIndex();
  if (_tiles != nullptr && atlasIndex >= 0 && atlasIndex < static_cast<ssize_t>(_quadCells.size())) {
    _tiles[_quadCells[static_cast<size_t>(atlasIndex)]] = 0;
    _quadCells.erase(_quadCells.begin() + atlasIndex);
  }
  SpriteBatchNode::removeChild(child, cleanup);
}

void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
  log("TMXLayer: children come only from getTileAt");
}

void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {
  log("TMXLayer: children come only from getTileAt");
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

Vec2 TMXLayer::getPositionAt(const Vec2& pos) const {
  const float width = _layerSize.width;
  const float height = _layerSize.height;
  const float tw = _mapTileSize.width;
  const float th = _mapTileSize.height;
  Vec2 position;
  switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
      // Row 0 is the top of the map: with 10 rows of 32 pixels it is placed at (10 - 0 - 1) * 32 =
      // 288, and row 9 at 0.
      position = Vec2(pos.x * tw, (height - pos.y - 1) * th);
      break;
    case TMXOrientationIsometric:
      // In a 10 x 10 map with 64 x 32 tiles, cell 0, 0 lands at 32 * 9 = 288 and 16 * 18 = 288,
      // the top corner of the diamond.
      position = Vec2(tw / 2 * (width + pos.x - pos.y - 1), th / 2 * (height * 2 - pos.x - pos.y - 2));
      break;
    case TMXOrientationHexagonal: {
      // Odd columns sit half a tile lower.
      const float shift = saturatingCast<int>(pos.x) % 2 == 1 ? -th / 2 : 0;
      // Neighbouring columns interlock, so each one advances by three quarters of a tile: 48
      // pixels for a width of 64.
      position = Vec2(pos.x * tw * 3 / 4, (height - pos.y - 1) * th + shift);
      break;
    }
    case TMXOrientationStaggered: {
      const float shift = saturatingCast<int>(pos.y) % 2 == 1 ? tw / 2 : 0;
      position = Vec2(pos.x * tw + shift, (height - pos.y - 1) * th / 2);
      break;
    }
    default:
      break;
  }
  return Vec2(position.x / _contentScale, position.y / _contentScale);
}

int TMXLayer::getVertexZForPos(const Vec2& pos) const {
  if (!_automaticDepth) return _fixedDepth;
  switch (_layerOrientation) {
    case TMXOrientationOrthogonal:
    case TMXOrientationStaggered:
      // Lower rows come nearer to the viewer: with 10 rows, row 0 gets -10 and row 9 gets -1.
      return static_cast<int>(-(_layerSize.height - pos.y));
    case TMXOrientationIsometric:
      // Depth follows the diagonal: in a 10 x 10 map, cell 0, 0 gets -20 and cell 9, 9 gets -2.
      return static_cast<int>(-(static_cast<int>(_layerSize.width + _layerSize.height) - (pos.x + pos.y)));
    default:
      return 0;
  }
}

std::string TMXLayer::getDescription() const {
  char text[96];
  // snprintf cuts the text to the buffer. The size printed is that of a tile, not of the layer.
  std::snprintf(text, sizeof(text), "<TMXLayer | tag = %d, size = %d,%d>", _tag,
                static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
  return text;
}

}  // namespace gx
