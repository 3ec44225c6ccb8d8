-- Tile-map layers are bounded by the data their file holds, not by a fixed cell count: a
-- 2049 x 2048 layer loads; cells the reader would make up from less data (inflated, or the
-- empty rest after data that ends early) stop at the expansion limit, and compressed data
-- must inflate to exactly the layer's cells.
local t = require "gxtest"
t.frames(1)

local path = t.data("tilemaps/large_zlib.tmx")
for _, class in ipairs({ cc.TMXTiledMap, ccexp.TMXTiledMap }) do
  local map = class:create(path)
  t.check(map ~= nil, "the 2049 x 2048 map loads")
  local layer = map:getLayer("large")
  local size = layer:getLayerSize()
  t.check(size.width == 2049 and size.height == 2048, "its layer keeps its size")
  t.eq(layer:getTileGIDAt({ x = 0, y = 0 }), 1, "the top-left cell")
  t.eq(layer:getTileGIDAt({ x = 2048, y = 2047 }), 2, "the bottom-right cell, past 4,194,304 cells")
  t.eq(layer:getTileGIDAt({ x = 1000, y = 1000 }), 0, "an empty cell")
end

local folder = t.data("tilemaps/")
local function map(width, height, data)
  return string.format('<map orientation="orthogonal" width="%d" height="%d" tilewidth="1" tileheight="1">'
    .. '<layer name="l" width="%d" height="%d">%s</layer></map>', width, height, width, height, data)
end
local cases = {
  -- what, the map text, whether it loads
  { "a 9000 x 9000 layer inflated from four bytes", map(9000, 9000,
    '<data encoding="base64" compression="zlib">eJxjZGBgAAAACAAC</data>'), false },
  { "a 9000 x 9000 layer of two tile elements", map(9000, 9000,
    '<data><tile gid="1"/><tile gid="2"/></data>'), false },
  { "a 9000 x 9000 layer of one base64 cell", map(9000, 9000, '<data encoding="base64">AQAAAA==</data>'), false },
  { "compressed data of exactly the cells", map(3, 2,
    '<data encoding="base64" compression="zlib">eJxjYMAOAAAYAAE=</data>'), true },
  { "compressed data one cell short", map(3, 2,
    '<data encoding="base64" compression="zlib">eJxjYMAEAAAUAAE=</data>'), false },
  { "a layer of 2^32 cells", map(65536, 65536, "<data/>"), false },
  { "a small layer with its last cells missing", map(3, 2, '<data><tile gid="1"/></data>'), true },
}
for _, case in ipairs(cases) do
  local info = cc.TMXMapInfo:createWithXML(case[2], folder)
  t.eq(info ~= nil, case[3], case[1])
end
