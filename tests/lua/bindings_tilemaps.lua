-- Tile maps as scripts see them: the parallax node, the TMX parse records and their parse
-- result, the TMX layer and map, the TGA-driven tile map, and a map drawn headless.
local t = require "gxtest"
t.frames(1)

local errors = require "bindings_errors"
local errorOf, memberCount, staticCount, invalid = errors.of, errors.member, errors.static, errors.invalid

local probe = require "tilemap_support"
local readFile = probe.readFile
local folder = t.data("tilemaps/")
local orthoFile = folder .. "ortho_xml.tmx"

-- The constructors: one per record class, each counted as a member.
local constructed = {
  { "TMXObjectGroup", "cc.TMXObjectGroup:TMXObjectGroup" }, { "TMXLayerInfo", "cc.TMXLayerInfo:TMXLayerInfo" },
  { "TMXTilesetInfo", "cc.TMXTilesetInfo:TMXTilesetInfo" }, { "TMXMapInfo", "cc.TMXMapInfo:TMXMapInfo" },
  { "TMXLayer", "cc.TMXLayer:TMXLayer" }, { "TileMapAtlas", "cc.TileMapAtlas:TileMapAtlas" },
}
for _, case in ipairs(constructed) do
  local class, display = cc[case[1]], case[2]
  t.eq(tolua.type(class:new()), "cc." .. case[1], case[1] .. ":new")
  t.eq(errorOf(function() class:new(1) end), memberCount(display, 1, 0), case[1] .. ":new takes nothing")
end

-- cc.TMXMapInfo: the parse result, a class without a parent.
local info = cc.TMXMapInfo:create(orthoFile)
t.eq(tolua.type(info), "cc.TMXMapInfo", "create parses a file")
t.eq(cc.TMXMapInfo.retain, nil, "no cc.Ref function through the class chain")
t.raises(function() info:retain() end, "retain", "so retain cannot be called on it")
t.eq(info:getMapSize().width, 8, "map width in cells")
t.eq(info:getTileSize().height, 16, "tile height")
t.eq(info:getOrientation(), 0, "orthogonal")
t.eq(info:getTMXFileName():sub(-#"ortho_xml.tmx"), "ortho_xml.tmx", "the file it came from")
local layerInfos = info:getLayers()
t.eq(#layerInfos, 3, "ground, detail and hidden")
t.eq(tolua.type(layerInfos[1]), "cc.TMXLayerInfo", "as layer records")
t.eq(#info:getTilesets(), 1, "one tileset")
t.eq(info:getObjectGroups()[1]:getGroupName(), "spawns", "the object group")
t.eq(info:getProperties().title, "ortho", "the map's properties")
t.eq(info:getTileProperties()["3"].kind, "water", "tile properties by GID, as text keys")
t.eq(cc.TMXMapInfo:create(folder .. "no-such.tmx"), nil, "a missing file gives nil")
t.eq(cc.TMXMapInfo:create(folder .. "cycle.tmx"), nil, "a map whose tilesets refer to each other gives nil")
local fromText = cc.TMXMapInfo:createWithXML(readFile(orthoFile), folder)
t.eq(#fromText:getLayers(), 3, "createWithXML reads the text against a folder")
t.eq(errorOf(function() cc.TMXMapInfo:createWithXML("<map/>") end),
  staticCount("cc.TMXMapInfo:createWithXML", 1, 2), "the folder is required")

local built = cc.TMXMapInfo:new()
t.eq(built:initWithXML(readFile(orthoFile), folder), true, "initWithXML on a new record")
t.eq(built:initWithTMXFile(folder .. "no-such.tmx"), false, "initWithTMXFile reports failure")
built:setLayers({ layerInfos[2], "not a layer", 5 })
t.eq(#built:getLayers(), 1, "setLayers replaces the list, skipping what is no layer record")
t.eq(built:getLayers()[1], layerInfos[2], "with the record given")
built:setTilesets({}):setObjectGroups({})
t.eq(#built:getTilesets() + #built:getObjectGroups(), 0, "emptied")
built:setTileProperties({ [5] = { a = 1 } })
t.eq(built:getTileProperties()["5"].a, 1, "integer keys")
built:setProperties({ mood = "calm" }):setMapSize({ width = 3, height = 2 }):setTileSize({ width = 8, height = 4 })
t.eq(built:getProperties().mood, "calm", "properties replaced")
t.eq(built:getMapSize().height, 2, "map size")
t.eq(built:getTileSize().width, 8, "tile size")
local parserState = {
  { "Orientation", 2 }, { "ParentElement", 3 }, { "ParentGID", 9 }, { "LayerAttribs", 4 },
  { "StoringCharacters", true, "is" }, { "CurrentString", "abc" }, { "TMXFileName", "x.tmx" },
}
for _, case in ipairs(parserState) do
  local name, value, getPrefix = case[1], case[2], case[3] or "get"
  t.eq(built["set" .. name](built, value), built, "set" .. name .. " returns its receiver")
  t.eq(built[getPrefix .. name](built), value, getPrefix .. name)
end
t.eq(built:parseXMLString("<map"), false, "truncated XML is refused")

-- cc.TMXObjectGroup, cc.TMXLayerInfo and cc.TMXTilesetInfo made by scripts.
local group = cc.TMXObjectGroup:new()
group:setGroupName("enemies"):setPositionOffset({ x = 3, y = 4 })
group:setProperties({ level = 2 }):setObjects({ { name = "bat", x = 16 }, { name = "rat", x = 32 } })
t.eq(group:getGroupName(), "enemies", "group name")
t.eq(group:getPositionOffset().y, 4, "offset")
t.eq(group:getProperty("level"), 2, "a property")
t.eq(group:getProperty("missing"), nil, "a missing property is nil")
t.eq(group:getObject("rat").x, 32, "an object by name")
t.eq(next(group:getObject("owl")), nil, "a missing object is an empty table")
t.eq(#group:getObjects(), 2, "the objects")
t.eq(group:getProperties().level, 2, "the properties")
t.eq(cc.TMXLayerInfo:new():setProperties({ a = "b" }):getProperties().a, "b", "a layer record's properties")
local noColumns = cc.TMXTilesetInfo:new():getRectForGID(1)
t.eq(noColumns.width + noColumns.height, 0, "a tileset without columns gives an empty rectangle")
local tileset = info:getTilesets()[1]

-- cc.TMXTiledMap
local map = cc.TMXTiledMap:create(orthoFile)
t.eq(tolua.type(map), "cc.TMXTiledMap", "a map from a file")
map:retain()
t.eq(map:getMapSize().width, 8, "its size")
t.eq(map:getTileSize().width, 16, "its tile size")
t.eq(map:getMapOrientation(), 0, "its orientation")
t.eq(map:getProperty("title"), "ortho", "a string property")
t.eq(map:getProperty("missing"), nil, "a missing property")
t.eq(map:getProperties().title, "ortho", "all properties")
t.eq(tolua.type(map:getObjectGroup("spawns")), "cc.TMXObjectGroup", "an object group by name")
t.eq(map:getObjectGroup("spawns"):getObject("start").type, "player", "its object")
t.eq(map:getObjectGroup("nobody"), nil, "a missing group")
t.eq(#map:getObjectGroups(), 1, "the object groups")
t.eq(map:getLayer("nothing"), nil, "a missing layer")
local iso = cc.TMXTiledMap:createWithXML(readFile(folder .. "iso.tmx"), folder)
t.eq(iso:getMapOrientation(), 2, "isometric, read from text")
t.eq(#iso:getObjectGroups(), 0, "no object groups: an empty table")
t.eq(cc.TMXTiledMap:create(folder .. "self.tmx"), nil, "a tileset that refers to itself: nil")
map:setMapOrientation(1):setTileSize({ width = 16, height = 16 }):setMapSize({ width = 8, height = 6 })
t.eq(map:getMapOrientation(), 1, "setMapOrientation")
map:setMapOrientation(0)
map:setObjectGroups({ group })
t.eq(map:getObjectGroups()[1], group, "setObjectGroups replaces the list")
t.eq(map:setProperties({ title = "renamed" }):getProperty("title"), "renamed", "setProperties")

-- cc.TMXLayer
local ground = map:getLayer("ground")
t.eq(tolua.type(ground), "cc.TMXLayer", "a layer by name")
t.eq(ground:getLayerName(), "ground", "its name")
t.eq(ground:getLayerSize().height, 6, "its size in cells")
t.eq(ground:getMapTileSize().width, 16, "the map's tile size")
t.eq(ground:getLayerOrientation(), 0, "its orientation")
local corner = ground:getPositionAt({ x = 0, y = 0 })
t.check(corner.x == 0 and corner.y == 80, "the top-left cell lies at the top")
t.eq(tolua.type(ground:getTileAt({ x = 0, y = 0 })), "cc.Sprite", "a cell's sprite")
t.eq(ground:getTileAt({ x = 8, y = 0 }), nil, "no tile outside the layer")
t.eq(map:getLayer("detail"):getTileAt({ x = 0, y = 0 }), nil, "nor in an empty cell")
local second = ground:getTileSet():getRectForGID(2)
t.check(second.x == 19 and second.y == 1 and second.width == 16, "its tileset: tile 2 past margin and spacing")
t.eq(ground:getProperty("none"), nil, "a missing layer property")
t.eq(ground:setProperties({ speed = 3 }):getProperty("speed"), 3, "layer properties")
t.eq(errorOf(function() ground:setTileGID(1, { x = 0, y = 0 }, 0, 0) end),
  memberCount("cc.TMXLayer:setTileGID", 4, 2), "four arguments")
t.eq(errorOf(function() ground:setTileGID(1, { x = 0, y = 0 }, "flipped") end),
  memberCount("cc.TMXLayer:setTileGID", 3, 2), "flags that are no number end in the count error")
t.eq(errorOf(function() ground:setTileSet(nil) end), invalid("lua_gx_TMXLayer_setTileSet"),
  "a layer keeps a tileset")

-- A size of another cell count would index past the layer's cells: it is refused.
t.clearLog()
ground:setLayerSize({ width = 100, height = 100 })
t.eq(ground:getLayerSize().width, 8, "the layer keeps its size")
t.check(#t.logged("does not fit") > 0, "and says why")
t.eq(ground:getTileAt({ x = 50, y = 50 }), nil, "cells past the old size stay outside")

-- A layer made empty, then from the records of a parse.
local layer = cc.TMXLayer:new()
t.eq(tolua.type(layer:getTexture()), "cc.Texture2D", "an empty layer draws from an empty texture")
t.eq(layer:setupTiles(), layer, "and has no tiles to set up")
t.eq(layer:getTileAt({ x = 0, y = 0 }), nil, "nor cells")
t.eq(layer:initWithTilesetInfo(nil, nil, nil), false, "an init without records fails")
t.eq(layer:initWithTilesetInfo(tileset, layerInfos[1], info), true, "an init from the parse records")
layer:setupTiles()
t.eq(tolua.type(layer:getTileAt({ x = 7, y = 5 })), "cc.Sprite", "its cells")
layer:setLayerSize({ width = 6, height = 8 })
t.eq(layer:getLayerSize().height, 8, "a size of the same cell count is taken")
t.eq(tolua.type(layer:getTileAt({ x = 5, y = 7 })), "cc.Sprite", "and its cells read through it")
t.eq(tolua.type(cc.TMXLayer:create(tileset, layerInfos[1], info)), "cc.TMXLayer", "create from the records")
t.eq(cc.TMXLayer:create(nil, layerInfos[1], info), nil, "without a tileset: nil")

-- cc.ParallaxNode
local parallax = cc.ParallaxNode:create()
local far = cc.Node:create()
parallax:addChild(far, 1, { x = 0.5, y = 0 }, { x = 10, y = 20 })
t.eq(far:getParent(), parallax, "a child with its ratio and offset")
t.eq(errorOf(function() parallax:addChild(cc.Node:create()) end), memberCount("cc.ParallaxNode:addChild", 1, 4),
  "the class's addChild takes four arguments")
parallax:addChild(nil, 1, { x = 0, y = 0 }, { x = 0, y = 0 })
t.eq(parallax:getChildrenCount(), 1, "nil passes the conversion and the engine refuses it")
t.scene():addChild(parallax)
parallax:setPosition(40, 0)
t.frames(1)
local seen = far:convertToWorldSpace({ x = 0, y = 0 })
t.eq(seen.x, 30, "the child follows half of the node's movement, from its offset")
t.eq(seen.y, 20, "and none of it vertically")
t.eq(parallax:removeAllChildrenWithCleanup(true):getChildrenCount(), 0, "removeAllChildrenWithCleanup")
parallax:removeFromParent()

-- cc.TileMapAtlas
local items = folder .. "atlas_items.png"
local atlas = cc.TileMapAtlas:create(items, folder .. "map.tga", 16, 16)
t.eq(tolua.type(atlas), "cc.TileMapAtlas", "a map from a TGA image")
atlas:retain()
local cell = atlas:getTileAt({ x = 0, y = 0 })
t.check(cell.r == 1 and cell.g == 10 and cell.b == 20, "a cell's colour")
t.eq(cc.TileMapAtlas:create(items, folder .. "map32.tga", 16, 16), nil, "a 32-bit map is refused")
t.eq(errorOf(function() cc.TileMapAtlas:create(items, folder .. "map.tga", 16) end),
  staticCount("cc.TileMapAtlas:create", 3, 4), "three arguments")
t.eq(errorOf(function() atlas:setTile(5, { x = 0, y = 0 }) end), invalid("lua_gx_TileMapAtlas_setTile"),
  "a colour that is no table")
local unready = cc.TileMapAtlas:new()
t.eq(unready:getTexture(), nil, "an empty map has no texture")
t.eq(unready:setTexture(nil), unready, "nor takes one before its init")
t.eq(unready:initWithTileFile(items, folder .. "map.tga", 100, 16), false, "items wider than the image")
unready:setTile({ r = 1, g = 0, b = 0 }, { x = 0, y = 0 })
t.eq(unready:getTileAt({ x = 0, y = 0 }).r, 1, "a failed init keeps its map; writing a cell draws nothing")
t.eq(unready:initWithTileFile(items, folder .. "map.tga", 16, 16), true, "a second init replaces the map")
t.eq(unready:releaseMap():getTileAt({ x = 0, y = 0 }).r, 0, "without its map no cell is read")

-- A map drawn, changed from the script, then the TGA map in its place.
local scene = t.scene()
scene:addChild(map)
t.frames(1)
local near, cellNear = probe.near, probe.cell
local RED, GREEN, BLUE, BLACK, WHITE = probe.RED, probe.GREEN, probe.BLUE, probe.BLACK, probe.WHITE
cellNear(0, 0, RED, "cell (0, 0) holds tile 1")
cellNear(1, 0, GREEN, "cell (1, 0) tile 2")
cellNear(0, 5, { 160, 60, 160 }, "cell (0, 5) tile 6")
ground:setTileGID(3, { x = 0, y = 0 })
ground:removeTileAt({ x = 1, y = 0 })
ground:setTileGID(1, { x = 2, y = 0 }, -2147483648)  -- flipped horizontally
t.frames(1)
cellNear(0, 0, BLUE, "setTileGID changes the cell")
cellNear(1, 0, BLACK, "removeTileAt empties it")
near(34, 94, WHITE, "the flipped tile's white bar is on its left")
near(45, 93, BLACK, "and its black mark on the right")
map:removeFromParent()

atlas:setTile({ r = 2, g = 0, b = 0 }, { x = 1, y = 1 })
scene:addChild(atlas)
t.frames(1)
near(8, 8, { 220, 40, 40 }, "the TGA map's cell (0, 0): item 1")
near(24, 24, { 40, 200, 40 }, "cell (1, 1) set to item 2 from the script")
near(24, 8, BLACK, "an empty cell")
atlas:removeFromParent()
atlas:release()
map:release()
