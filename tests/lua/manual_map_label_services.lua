-- The hand-written tile-map, label and service methods.
local t = require "gxtest"

-- All the results of a call, with their count, so "no values" differs from nil.
local function results(...) return {n = select("#", ...), ...} end

-- cc.TMXLayer:getTileGIDAt: the GID, and the flags when a second argument asks for them.
local map = cc.TMXTiledMap:create(t.data("tilemaps/ortho_xml.tmx"))
local detail = map:getLayer("detail")
local cells = {
  -- position, asks for flags, GID, flags (signed: a horizontal flip is negative)
  {{x = 2, y = 1}, false, 3, 0},
  {{x = 3, y = 1}, false, 4, 0},
  {{x = 3, y = 1}, true, 4, -2147483648},
  {{x = 4, y = 1}, true, 5, 1073741824},
  {{x = 5, y = 1}, true, 6, -1073741824},
  {{x = 0, y = 0}, true, 0, 0},
}
for _, cell in ipairs(cells) do
  local where = cell[1].x .. "," .. cell[1].y
  local gid, flags
  if cell[2] then gid, flags = detail:getTileGIDAt(cell[1], 12345) else gid, flags = detail:getTileGIDAt(cell[1]) end
  t.eq(gid, cell[3], "GID at " .. where)
  t.eq(flags, cell[4], "flags at " .. where)
end
for _, outside in ipairs({{x = 8, y = 0}, {x = 0, y = 6}, {x = -1, y = 0}}) do
  t.eq(results(detail:getTileGIDAt(outside, 0)).n, 0, "nothing for a cell outside the layer")
end
t.raises(function() detail:getTileGIDAt() end,
  "cc.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1 \n", "a position")

-- cc.TMXLayer:setTiles: exactly one number per cell, narrowed as unsigned 32-bit values.
local ground = map:getLayer("ground")
local tiles = {}
for i = 1, 48 do tiles[i] = 7 end
tiles[2], tiles[3], tiles[4] = -3, "x", 2147483648 + 7
t.eq(ground:setTiles(tiles), ground, "returns the layer")
t.eq(ground:getTileGIDAt({x = 0, y = 0}), 7, "a number")
t.eq(ground:getTileGIDAt({x = 1, y = 0}), 0, "a negative number reads as 0")
t.eq(ground:getTileGIDAt({x = 2, y = 0}), 0, "so does a value that is no number")
t.eq(select(2, ground:getTileGIDAt({x = 3, y = 0}, 0)), -2147483648, "the top bit is a flag")
t.raises(function() ground:setTiles({}) end, "Table's len equal 0", "an empty table")
t.raises(function() ground:setTiles({1, 2, 3}) end, "3 tiles for a layer of 48 cells", "too few tiles")
t.eq(ground:getTileGIDAt({x = 0, y = 0}), 7, "a refused table changes nothing")

-- cc.TMXTiledMap:getPropertiesForGID: a table, or nil for a tile without properties.
t.eq(map:getPropertiesForGID(3).kind, "water", "the tile's properties")
local none = results(map:getPropertiesForGID(1))
t.eq(none.n, 1, "one result for a tile without properties")
t.eq(none[1], nil, "which is nil")
t.raises(function() map:getPropertiesForGID() end,
  "cc.TMXTiledMap:getPropertiesForGID has wrong number of arguments: 0, was expecting 1 \n", "a GID")

-- cc.Label:createWithTTF: positional (left, top) or with a configuration (centred).
local sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local positional = cc.Label:createWithTTF("Hi", sans, 12)
t.eq(tolua.type(positional), "cc.Label", "a label")
t.eq(positional:getHorizontalAlignment(), 0, "positional labels align left")
local boxed = cc.Label:createWithTTF("Hi", sans, 12, {width = 100, height = 20}, 2, 1)
t.eq(boxed:getDimensions().width, 100, "dimensions")
t.eq(boxed:getHorizontalAlignment(), 2, "horizontal alignment")
t.eq(boxed:getVerticalAlignment(), 1, "vertical alignment")
local configured = cc.Label:createWithTTF({fontFilePath = sans, fontSize = 12}, "Hi")
t.eq(configured:getHorizontalAlignment(), 1, "configured labels are centred")
t.eq(configured:getTTFConfig().fontSize, 12, "with the configuration")
local limited = cc.Label:createWithTTF({fontFilePath = sans, fontSize = 12}, "Hi", 2, 50)
t.eq(limited:getHorizontalAlignment(), 2, "an alignment")
t.eq(limited:getMaxLineWidth(), 50, "a line width")
t.eq(cc.Label:createWithTTF("Hi", "no/such/font.ttf", 12), nil, "a font that cannot be opened gives nil")
t.eq(results(cc.Label:createWithTTF(5, "Hi")).n, 0, "a configuration that is no table gives nothing")
t.raises(function() cc.Label:createWithTTF({fontFilePath = sans}, "Hi", 1, 2, 3) end,
  "cc.Label:createWithTTF has wrong number of arguments: 5, was expecting 2\n ", "too many for either form")

-- cc.UserDefault:getInstance is the one object, as plain userdata.
local defaults = cc.UserDefault:getInstance()
t.eq(tolua.type(defaults), "cc.UserDefault", "the user-defaults class")
t.eq(cc.UserDefault:getInstance(), defaults, "the same userdata every time")
t.raises(function() cc.UserDefault:getInstance(1) end,
  "cc.UserDefault:getInstance has wrong number of arguments: 1, was expecting 0\n", "no arguments")

-- cc.FileUtils:getStringFromFile reads by the full path of the name.
local files = cc.FileUtils:getInstance()
local path = os.tmpname()
local file = io.open(path, "w")
file:write("first line\nsecond")
file:close()
t.eq(files:getStringFromFile(path), "first line\nsecond", "the whole text")
os.remove(path)
t.eq(files:getStringFromFile(path), "", "a missing file reads as empty")
t.raises(function() files:getStringFromFile({}) end,
  "cc.FileUtils:getStringFromFile has wrong number of arguments: 1, was expecting 1\n",
  "a name that is no text is a wrong count")
t.raises(function() files:getStringFromFile() end,
  "cc.FileUtils:getStringFromFile has wrong number of arguments: 0, was expecting 1\n", "one argument")

-- cc.Application:isIOS64bit asks nothing of its receiver (the harness runs no application).
t.eq(cc.Application:isIOS64bit(), false, "never a 64-bit iOS build")
t.raises(function() cc.Application:isIOS64bit(true) end,
  "cc.Application:isIOS64bit has wrong number of arguments: 1, was expecting 0 \n", "no arguments")
