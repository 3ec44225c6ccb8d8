-- The creators that take a CCArray: each keeps the elements of its own kind and skips the
-- rest, and a call in another form reaches the creator it replaced.
local t = require "gxtest"

local function arrayOf(...)
  local array = CCArray:create()
  for _, object in ipairs({...}) do array:addObject(object) end
  return array
end

local stray = cc.Node:create()  -- of no kind any creator keeps

-- Animations: one loop, delay 0 unless given.
local texture = cc.Texture2D:new()
local frame = cc.SpriteFrame:createWithTexture(texture, {x = 0, y = 0, width = 4, height = 4})
local animation = cc.Animation:createWithSpriteFrames(arrayOf(frame, stray, frame))
t.eq(#animation:getFrames(), 2, "the frames, the node skipped")
t.eq(animation:getDelayPerUnit(), 0, "no delay")
t.eq(animation:getLoops(), 1, "one loop")
t.eq(cc.Animation:createWithSpriteFrames(arrayOf(frame), 0.5):getDelayPerUnit(), 0.5, "a delay")
t.eq(#cc.Animation:createWithSpriteFrames({frame, frame}, 0.25):getFrames(), 2,
  "a table of frames reaches the generated creator")

-- Sequences: an array of actions, two actions, and the list and table forms kept.
local function delay(seconds) return cc.DelayTime:create(seconds) end
t.eq(cc.Sequence:create(arrayOf(delay(1), stray, delay(2))):getDuration(), 3, "an array of actions")
t.eq(cc.Sequence:createWithTwoActions(delay(1), delay(0.5)):getDuration(), 1.5, "two actions")
t.eq(cc.Sequence:create({delay(1), delay(1)}):getDuration(), 2, "a table still")
t.eq(cc.Sequence:create(delay(1), delay(4)):getDuration(), 5, "a list still")
t.raises(function() cc.Sequence:createWithTwoActions(delay(1), stray) end,
  "error in function 'createWithTwoActions'", "two actions, not a node")

-- Menus: items from an array, aligned by counts given as boxed texts.
local function item()
  local face = cc.Sprite:create()
  face:setTextureRect({x = 0, y = 0, width = 10, height = 10})
  return cc.MenuItemSprite:create(face, face)
end
local first, second, third = item(), item(), item()
local menu = cc.Menu:createWithArray(arrayOf(first, stray, second, third))
t.eq(menu:getChildrenCount(), 3, "the items, the node skipped")
menu:alignItemsInColumnsWithArray(arrayOf(CCString:create("2"), CCString:create("1")))
t.eq(first:getPositionY(), second:getPositionY(), "two items in the first row")
t.check(third:getPositionY() < first:getPositionY(), "one in the second")
menu:alignItemsInRowsWithArray(arrayOf(CCString:create("1"), CCString:create("2")))
t.check(first:getPositionX() < second:getPositionX(), "one item in the first column")
t.eq(second:getPositionX(), third:getPositionX(), "two in the second")
t.raises(function() cc.Menu.alignItemsInRowsWithArray(nil, arrayOf()) end,
  "invalid 'self' in function 'alignItemsInRowsWithArray'", "a nil menu")
t.raises(function() cc.Menu:createWithArray({first}) end, "error in function 'createWithArray'",
  "a table is no CCArray")

-- Multiplex layers: the first layer shows.
local front, back = cc.Layer:create(), cc.Layer:create()
local multiplex = cc.LayerMultiplex:createWithArray(arrayOf(front, stray, back))
t.eq(tolua.type(multiplex), "cc.LayerMultiplex", "a multiplex layer")
t.eq(front:getParent(), multiplex, "shows its first layer")
multiplex:switchTo(1)
t.eq(back:getParent(), multiplex, "and holds the second, the node skipped")
