/*
 * Turns a decoded map image into the quads of a texture atlas. Initialising runs in a fixed order:
 * the map is loaded, its non-empty cells are counted, that count sizes the atlas, and then the
 * quads are written. The cells stay in memory after that, and _positionToQuad remembers which quad
 * each one got, so setTile can change a cell and rewrite just that quad. Single cells are reached
 * by position through cellAt, which answers null outside the map or once the map is released.
 */
#include "2d/TileMapAtlas.h"

#include <new>
#include <sstream>

#include "base/Console.h"
#include "base/Data.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/VertexTypes.h"

namespace gx {

namespace {

constexpr int kBytesPerCell = 3;

std::string cellKey(int x, int y) {
  std::ostringstream key;
  key << x << "," << y;
  return key.str();
}

}  // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth,
                                   int tileHeight) {
  return createFrom(new (std::nothrow) TileMapAtlas(), [&](TileMapAtlas* atlas) {
    return atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight);
  });
}

TileMapAtlas::~TileMapAtlas() {
  releaseMap();
}

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                    int tileHeight) {
  if (!loadTGAfile(mapFile)) return false;
  calculateItemsToRender();
  if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, _itemsToRender)) return false;
  // Every cell's item is its red modulo the items in a row: there must be at least one.
  if (_itemsPerRow < 1) {
    log("TileMapAtlas: tile image \"%s\" is narrower than one %d-pixel item", tile.c_str(), tileWidth);
    return false;
  }
  updateAtlasValues();
  setContentSize(Size(static_cast<float>(mapWidth()) * static_cast<float>(_itemWidth),
                      static_cast<float>(mapHeight()) * static_cast<float>(_itemHeight)));
  return true;
}

bool TileMapAtlas::loadTGAfile(const std::string& file) {
  releaseMap();  // a second init replaces the map
  const Data data =
      FileUtils::getInstance()->getDataFromFile(FileUtils::getInstance()->fullPathForFilename(file));
  _TGAInfo = readMap(data.getBytes(), data.getSize(), file);
  return _TGAInfo != nullptr;
}

sImageTGA* TileMapAtlas::readMap(const unsigned char* bytes, ssize_t size, const std::string& name) {
  // Null or empty data skips the decoder and is reported like a failed decode. On success the
  // record passes to the caller, who must free it.
  sImageTGA* info = bytes != nullptr && size > 0 ? tgaLoadBuffer(bytes, size) : nullptr;
  if (info == nullptr || info->status != TGA_OK) {
    log("TileMapAtlas: cannot read map \"%s\"", name.c_str());
    tgaDestroy(info);
    return nullptr;
  }
  // Cells are read three bytes apiece: any other depth would be read past its pixels.
  if (info->pixelDepth != 24) {
    log("TileMapAtlas: map \"%s\" has %d bits a pixel; only 24-bit maps are read", name.c_str(),
        static_cast<int>(info->pixelDepth));
    tgaDestroy(info);
    return nullptr;
  }
  return info;
}

int TileMapAtlas::countItems(const sImageTGA* map) {
  // The sizes are widened through uint16_t, so a stored -25536 counts as 40000, and multiplied as
  // size_t, since 65535 * 65535 does not fit in a 32-bit int.
  const size_t cells = static_cast<size_t>(static_cast<uint16_t>(map->width)) *
                       static_cast<size_t>(static_cast<uint16_t>(map->height));
  int items = 0;
  for (size_t cell = 0; cell < cells; ++cell) {
    if (map->imageData[cell * kBytesPerCell] != 0) ++items;
  }
  return items;
}

void TileMapAtlas::releaseMap() {
  tgaDestroy(_TGAInfo);
  // Cleared so that the destructor does not free the record again and mapWidth and mapHeight
  // report 0.
  _TGAInfo = nullptr;
}

// TGA sizes are unsigned 16-bit fields, held in signed ones by the reader.
int TileMapAtlas::mapWidth() const {
  return _TGAInfo != nullptr ? static_cast<uint16_t>(_TGAInfo->width) : 0;
}

int TileMapAtlas::mapHeight() const {
  return _TGAInfo != nullptr ? static_cast<uint16_t>(_TGAInfo->height) : 0;
}

unsigned char* TileMapAtlas::cellAt(const Vec2& position) const {
  // Written as a negated range test so that a NaN coordinate is refused too. With no map both
  // sizes are 0, so the test fails before _TGAInfo is used.
  if (!(position.x >= 0 && position.x < mapWidth() && position.y >= 0 && position.y < mapHeight()))
    return nullptr;
  const size_t x = static_cast<size_t>(position.x);
  const size_t y = static_cast<size_t>(position.y);
  // In a map 10 cells wide, position (2.7, 3) is cut to x 2, y 3 and gives byte offset (2 + 3 *
  // 10) * 3 = 96.
  return _TGAInfo->imageData + (x + y * static_cast<size_t>(mapWidth())) * kBytesPerCell;
}

void TileMapAtlas::calculateItemsToRender() {
  _itemsToRender = countItems(_TGAInfo);
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const {
  const unsigned char* cell = cellAt(position);
  return cell != nullptr ? Color3B(cell[0], cell[1], cell[2]) : Color3B(0, 0, 0);
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position) {
  unsigned char* cell = cellAt(position);
  if (cell == nullptr || cell[0] == 0) return;
  cell[0] = tile.r;
  cell[1] = tile.g;
  cell[2] = tile.b;
  // Cut to whole numbers as in cellAt, so the key matches the one updateAtlasValues stored for
  // this cell.
  const int x = static_cast<int>(position.x);
  const int y = static_cast<int>(position.y);
  // A key never written reads as quad 0, as it always has.
  const int quad = _positionToQuad[cellKey(x, y)].asInt();
  updateAtlasValueAt(Vec2(float(x), float(y)), tile, quad);
}

void TileMapAtlas::updateAtlasValues() {
  int quad = 0;
  const int width = mapWidth();
  const int height = mapHeight();
  // Quad numbers run up each column in turn: with all four cells of a 2 by 2 map filled, (0,0),
  // (0,1), (1,0) and (1,1) get quads 0 to 3. The limit on quad keeps the numbering within the
  // count the atlas was made for.
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height && quad < _itemsToRender; ++y) {
      const Vec2 position(static_cast<float>(x), static_cast<float>(y));
      const Color3B value = getTileAt(position);
      if (value.r == 0) continue;
      updateAtlasValueAt(position, value, quad);
      _positionToQuad[cellKey(x, y)] = Value(quad);
      ++quad;
    }
  }
}

void TileMapAtlas::updateAtlasValueAt(const Vec2& pos, const Color3B& value, int index) {
  // An init that read the map but failed on the tile image leaves no atlas, or no item.
  if (_textureAtlas == nullptr || _itemsPerRow < 1 || index < 0 || index >= _textureAtlas->getCapacity())
    return;
  // Red 10 with 8 items in a row gives column 2, row 1.
  const int column = value.r % _itemsPerRow;
  const int row = value.r / _itemsPerRow;

  const Texture2D* texture = _textureAtlas->getTexture();
  const float textureWide = static_cast<float>(texture->getPixelsWide());
  const float textureHigh = static_cast<float>(texture->getPixelsHigh());
  // Item sizes are in points and the texture is measured in pixels, so they are scaled first. At
  // scale 1, column 2 of 32-point items in a 256-pixel texture runs from 0.25 to 0.375.
  const float scale = _director->getContentScaleFactor();
  const float itemWidthInPixels = static_cast<float>(_itemWidth) * scale;
  const float itemHeightInPixels = static_cast<float>(_itemHeight) * scale;
  const float left = column * itemWidthInPixels / textureWide;
  const float right = left + itemWidthInPixels / textureWide;
  const float top = row * itemHeightInPixels / textureHigh;
  const float bottom = top + itemHeightInPixels / textureHigh;

  const float x = static_cast<float>(static_cast<int>(pos.x) * _itemWidth);
  const float y = static_cast<float>(static_cast<int>(pos.y) * _itemHeight);
  const float width = static_cast<float>(_itemWidth);
  const float height = static_cast<float>(_itemHeight);

  V3F_C4B_T2F_Quad quad;
  quad.tl.texCoords = Tex2F{left, top};
  quad.tr.texCoords = Tex2F{right, top};
  quad.bl.texCoords = Tex2F{left, bottom};
  quad.br.texCoords = Tex2F{right, bottom};
  // Texture rows grow downwards and vertices upwards, so the top edge pairs the smaller texture
  // value with y + height.
  quad.bl.vertices = Vec3(x, y, 0);
  quad.br.vertices = Vec3(x + width, y, 0);
  quad.tl.vertices = Vec3(x, y + height, 0);
  quad.tr.vertices = Vec3(x + width, y + height, 0);
  // The node's displayed colour and opacity are copied into the quad, which keeps them until it is
  // written again.
  const Color4B colour(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
  quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = colour;
  _textureAtlas->updateQuad(&quad, index);
  _textureAtlas->setDirty(true);
}

}  // namespace gx
