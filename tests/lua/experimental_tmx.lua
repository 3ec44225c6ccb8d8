-- The fast tile map as scripts see it ("ccexp"): a map from a file and from XML text with its
-- properties, object groups and layers; cells changed with and without flip flags; the GID
-- and flags of a cell; and a changed cell drawn headless.
local t = require "gxtest"
t.frames(1)

local errors = require "bindings_errors"

local probe = require "tilemap_support"
local readFile = probe.readFile
local folder = t.data("tilemaps/")
local orthoFile = folder .. "ortho_xml.tmx"

-- A map from a file: its map-level data.
local map = ccexp.TMXTiledMap:create(orthoFile)
t.eq(tolua.type(map), "ccexp.TMXTiledMap", "create reads a map file")
map:retain()
t.eq(map:getMapSize().width, 8, "map width in cells")
t.eq(map:getTileSize().height, 16, "tile height")
t.eq(map:getMapOrientation(), 0, "orthogonal")
t.eq(map:getProperty("title"), "ortho", "a map property")
t.eq(map:getProperties().title, "ortho", "the properties")
t.eq(map:getPropertiesForGID(3).kind, "water", "a tile's properties by GID")
t.eq(map:getObjectGroup("spawns"):getGroupName(), "spawns", "an object group by name")
t.eq(#map:getObjectGroups(), 1, "the object groups")
t.eq(tolua.type(map:getObjectGroups()[1]), "cc.TMXObjectGroup", "as core records")
local ground = map:getLayer("ground")
t.eq(tolua.type(ground), "ccexp.TMXLayer", "a layer of the fast renderer")
t.eq(map:getLayer("none"), nil, "a missing layer is nil")
t.eq(ground:getLayerName(), "ground", "its name")
t.eq(ground:getLayerSize().height, 6, "its size")
t.eq(ground:getMapTileSize().width, 16, "the map's tile size")
t.eq(tolua.type(ground:getTileSet()), "cc.TMXTilesetInfo", "its tileset")
t.eq(map:setMapOrientation(0):setProperties({ title = "changed" }):getProperty("title"), "changed",
  "setters chain")
t.eq(ccexp.TMXTiledMap:create(folder .. "no-such.tmx"), nil, "a missing file gives nil")

-- A map from XML text, relative paths read against a folder.
local fromText = ccexp.TMXTiledMap:createWithXML(readFile(orthoFile), folder)
t.eq(tolua.type(fromText), "ccexp.TMXTiledMap", "createWithXML")
t.eq(fromText:getProperty("title"), "ortho", "with its properties")
t.eq(fromText:getObjectGroup("spawns"):getGroupName(), "spawns", "its object groups")
t.eq(tolua.type(fromText:getLayer("detail")), "ccexp.TMXLayer", "and its layers")
t.eq(errors.of(function() ccexp.TMXTiledMap:createWithXML("<map/>") end),
  errors.static("ccexp.TMXTiledMap:createWithXML", 1, 2), "the folder is required")

-- The GID and flags of a cell: the detail layer's cell (3, 1) holds tile 4 flipped
-- horizontally (the highest flag bit).
local detail = map:getLayer("detail")
local function values(...) return select("#", ...), ... end
local cases = {
  { "one argument: the GID and 0", { { x = 3, y = 1 } }, 2, 4, 0 },
  { "two: the GID and negative flags", { { x = 3, y = 1 }, 0 }, 2, 4, -2147483648 },
  { "an unflipped cell", { { x = 7, y = 5 }, 0 }, 2, 8, 0 },
  { "outside the layer: no tile", { { x = 99, y = 0 }, 0 }, 2, 0, 0 },
  { "a string coordinate: nothing", { "3,1" }, 0 },
  { "a second argument that is no number: nothing", { { x = 3, y = 1 }, {} }, 0 },
}
for _, case in ipairs(cases) do
  local count, gid, flags = values(detail:getTileGIDAt(unpack(case[2])))
  t.eq(count, case[3], case[1] .. " (count)")
  if case[3] == 2 then
    t.eq(gid, case[4], case[1] .. " (GID)")
    t.eq(flags, case[5], case[1] .. " (flags)")
  end
end
errors.expect({
  { function() detail:getTileGIDAt() end, errors.member("ccexp.TMXLayer:getTileGIDAt", 0, 1) },
  { function() detail:getTileGIDAt({ x = 0, y = 0 }, 0, 0) end, errors.member("ccexp.TMXLayer:getTileGIDAt", 3, 1) },
  { function() ground:setTileGID(1, { x = 0, y = 0 }, 0, 0) end, errors.member("ccexp.TMXLayer:setTileGID", 4, 2) },
  { function() ground:setTileGID(1) end, errors.member("ccexp.TMXLayer:setTileGID", 1, 2) },
  { function() ground:setupTileSprite(nil, { x = 0, y = 0 }, 1) end,
    errors.invalid("lua_gx_experimental_TMXLayer_setupTileSprite") },
}, "refused")

-- An empty layer, then one from the records of a parse.
local empty = ccexp.TMXLayer:new()
t.eq(tolua.type(empty), "ccexp.TMXLayer", "new makes an empty layer")
t.eq(empty:setupTiles(), empty, "with nothing to set up")
t.eq(empty:getTileAt({ x = 0, y = 0 }), nil, "nor cells")
t.eq(select(1, empty:getTileGIDAt({ x = 0, y = 0 })), 0, "whose GIDs read 0")
t.eq(errors.of(function() ccexp.TMXLayer:new(1) end), errors.member("ccexp.TMXLayer:TMXLayer", 1, 0), "new takes nothing")
local info = cc.TMXMapInfo:create(orthoFile)
t.eq(tolua.type(ccexp.TMXLayer:create(info:getTilesets()[1], info:getLayers()[1], info)), "ccexp.TMXLayer",
  "create from the parse records")
t.eq(ccexp.TMXLayer:create(nil, nil, nil), nil, "without records: nil")

-- A sprite set up for a cell takes the cell's place and the GID's flips.
local sprite = cc.Sprite:create()
ground:setupTileSprite(sprite, { x = 1, y = 2 }, -2147483644)  -- tile 4, flipped horizontally
local at = ground:getPositionAt({ x = 1, y = 2 })
t.eq(at.x, 16, "a cell's position: its column")
t.eq(at.y, 48, "and its row, counted from the top")
t.check(sprite:isFlippedX() and not sprite:isFlippedY(), "the sprite is flipped as the GID says")

-- Cells changed with and without flags, drawn.
local scene = t.scene()
scene:addChild(map)
t.frames(1)
local near, cellNear = probe.near, probe.cell
local RED, BLUE, BLACK, WHITE = probe.RED, probe.BLUE, probe.BLACK, probe.WHITE
cellNear(0, 0, RED, "cell (0, 0) holds tile 1")
t.eq(ground:setTileGID(3, { x = 0, y = 0 }), ground, "setTileGID without flags")
t.eq(ground:setTileGID(1, { x = 2, y = 0 }, -2147483648), ground, "and with the horizontal flip")
ground:removeTileAt({ x = 1, y = 0 })
local gid, flags = ground:getTileGIDAt({ x = 2, y = 0 }, 0)
t.check(gid == 1 and flags == -2147483648, "the flags were stored")
t.eq(select(2, ground:getTileGIDAt({ x = 0, y = 0 }, 0)), 0, "and none without them")
t.frames(1)
cellNear(0, 0, BLUE, "the changed cell draws its new tile")
cellNear(1, 0, BLACK, "a removed cell draws nothing")
near(34, 94, WHITE, "the flipped tile's white bar is on its left")
near(45, 93, BLACK, "and its black mark on the right")
map:removeFromParent()
map:release()
