-- A game script in the older style runs beside module "cc": global CC classes and point
-- constructors, CCArray bookkeeping, casts by bare class names, the old TrueType label, action
-- and menu creators from tables and argument lists, and tile queries on a map, all in one
-- scene that is played for a few frames.
local t = require "gxtest"

local layer = cc.Layer:create()
t.scene():addChild(layer)

-- The title, an old TrueType label placed with an old point.
local title = cc.LabelTTF:create("Legacy", "DejaVu Sans", 16)
title:setPosition(CCPoint(80, 100))
layer:addChild(title)

-- The hero, found again by tag and cast back from the node the lookup declares.
local hero = cc.Sprite:create()
hero:setTextureRect(CCRect(0, 0, 10, 10))
hero:setPosition(CCPoint(10, 10))
layer:addChild(hero, 1, 7)
local found = tolua.cast(layer:getChildByTag(7), "Sprite")
t.eq(found, hero, "the cast finds the hero")
t.eq(tolua.type(found), "cc.Sprite", "as a sprite")
t.eq(tolua.type(tolua.cast(layer:getChildren()[1], "LabelTTF")), "cc.LabelTTF", "the title as its label class")

-- Enemies carry tag 20; a CCArray gathers them when needed. The array is autoreleased and
-- cannot be retained from scripts (CCArray has no cc.Ref methods), so it lives one frame.
local kEnemy = 20
for i = 1, 3 do
  local enemy = cc.Sprite:create()
  enemy:setTextureRect(CCRect(0, 0, 4, 4))
  enemy:setPosition(CCPoint(40 * i, 60))
  layer:addChild(enemy, 0, kEnemy)
end
local function gatherEnemies()
  local enemies = CCArray:createWithCapacity(4)
  for _, child in ipairs(layer:getChildren()) do
    if child:getTag() == kEnemy then enemies:addObject(child) end
  end
  return enemies
end
t.eq(gatherEnemies():count(), 3, "three enemies")

-- The hero walks right, then the first enemy is defeated.
local arrived = false
hero:runAction(cc.Sequence:create{
  cc.MoveTo:create(0.1, CCPoint(50, 10)),
  cc.CallFunc:create(function()
    arrived = true
    local defeated = tolua.cast(gatherEnemies():objectAtIndex(0), "Sprite")
    defeated:removeFromParent()
  end),
})

-- A menu of two items made from an argument list; tapping "Quit" is remembered.
local tapped
local start = cc.MenuItemFont:create("Start")
local quit = cc.MenuItemFont:create("Quit")
quit:registerScriptTapHandler(function(tag) tapped = "quit" end)
local menu = cc.Menu:create(start, quit)
menu:alignItemsVertically()
layer:addChild(menu)
t.check(start:getPositionY() > quit:getPositionY(), "the menu's items are stacked")

-- The level: a tile map under everything, asked what lies where.
local map = cc.TMXTiledMap:create(t.data("tilemaps/ortho_xml.tmx"))
layer:addChild(map, -1)
local ground = map:getLayer("ground")
local gid = ground:getTileGIDAt(CCPoint(2, 0))
t.eq(gid, 3, "the tile under a cell")
t.eq(map:getPropertiesForGID(gid).kind, "water", "and what kind it is")
local _, flags = map:getLayer("detail"):getTileGIDAt(CCPoint(3, 1), 0)
t.check(flags < 0, "a mirrored detail tile")

for _ = 1, 30 do
  if arrived then break end
  t.frames(1)
end
t.check(arrived, "the sequence reached its call")
t.eq(hero:getPositionX(), 50, "the hero stands where it walked")
local enemies = gatherEnemies()
t.eq(enemies:count(), 2, "one enemy fewer")
t.eq(tolua.cast(enemies:objectAtIndex(0), "Sprite"):getPositionX(), 80, "the second enemy is now first")

quit:activate()
t.eq(tapped, "quit", "the menu item's handler ran")
title:setString("Done")
t.eq(title:getString(), "Done", "the title changes")
t.frames(1)
