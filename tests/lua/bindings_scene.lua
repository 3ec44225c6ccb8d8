-- A scene built by a script alone, rendered: a sprite moved by an eased action, a clipping
-- node, a render texture, a progress timer and a menu, each checked on pixels placed from
-- its geometry; then a thousand sprites of one texture, drawn in one call.
local t = require "gxtest"
t.frames(1)

local scene = t.scene()
local black = { 0, 0, 0 }

-- A textureless sprite draws the engine's white stand-in, tinted.
local function block(width, height, color)
  local sprite = cc.Sprite:create()
  sprite:setTextureRect({ x = 0, y = 0, width = width, height = height })
  sprite:setColor(color)
  return sprite
end

-- A 20-point red square at (20, 20), eased 40 points to the right: half way through, an ease
-- in of rate 2 has covered a quarter of the way.
local mover = block(20, 20, { r = 255, g = 0, b = 0 })
mover:setPosition(20, 20)
scene:addChild(mover)
local eased = cc.EaseIn:create(cc.MoveBy:create(1, { x = 40, y = 0 }), 2)
mover:runAction(eased)
mover:pause()
eased:update(0.5)

-- A full-window green layer, clipped to the square a draw node stencils at (70..90, 50..70).
local stencil = cc.DrawNode:create()
stencil:drawSolidRect({ x = 70, y = 50 }, { x = 90, y = 70 }, { r = 1, g = 1, b = 1, a = 1 })
local clipper = cc.ClippingNode:create(stencil)
clipper:addChild(cc.LayerColor:create({ r = 0, g = 255, b = 0, a = 255 }))
scene:addChild(clipper)

-- A 20-point render texture cleared to blue, centred on (130, 30).
local canvas = cc.RenderTexture:create(20, 20)
canvas:beginWithClear(0, 0, 1, 1)
canvas:endToLua()
canvas:setPosition(130, 30)
scene:addChild(canvas)

-- A yellow 20-point bar, filled from the left to half, centred on (130, 90).
local bar = cc.ProgressTimer:create(block(20, 20, { r = 255, g = 255, b = 0 }))
bar:setType(1)
bar:setMidpoint({ x = 0, y = 0 })
bar:setBarChangeRate({ x = 1, y = 0 })
bar:setPercentage(50)
bar:setPosition(130, 90)
scene:addChild(bar)

-- A menu of one magenta 20 x 10 item, centred on (40, 90).
local item = cc.MenuItemSprite:create(block(20, 10, { r = 255, g = 0, b = 255 }), block(20, 10, { r = 0, g = 0, b = 255 }))
local menu = cc.Menu:create(item)
menu:setPosition(40, 90)
scene:addChild(menu)

t.frames(1)
local probes = {
  { 30, 20, { 255, 0, 0 }, "the eased sprite, a quarter of the way on" },
  { 18, 20, black, "left behind by the sprite" },
  { 42, 20, black, "not yet reached by the sprite" },
  { 80, 60, { 0, 255, 0 }, "the layer inside the stencil" },
  { 65, 60, black, "clipped left of the stencil" },
  { 80, 75, black, "clipped above the stencil" },
  { 130, 30, { 0, 0, 255 }, "the render texture's picture" },
  { 143, 30, black, "beside the render texture" },
  { 124, 90, { 255, 255, 0 }, "the filled half of the bar" },
  { 136, 90, black, "its empty half" },
  { 40, 90, { 255, 0, 255 }, "the menu item" },
  { 40, 98, black, "above the menu item" },
}
local function checkProbes(list)
  for _, probe in ipairs(list) do
    local r, g, b = t.pixel(probe[1], probe[2])
    t.eq(r .. "," .. g .. "," .. b, table.concat(probe[3], ","), probe[4] .. " at " .. probe[1] .. "," .. probe[2])
  end
end
checkProbes(probes)

-- The eased move runs on to its end with the frames; the bar fills.
mover:resume()
bar:runAction(cc.EaseSineOut:create(cc.ProgressTo:create(0.5, 100)))
t.frames(70)
checkProbes({
  { 60, 20, { 255, 0, 0 }, "the sprite at the end of its move" },
  { 45, 20, black, "no longer on its way" },
  { 136, 90, { 255, 255, 0 }, "the bar full" },
})

-- A touch on the menu item activates it.
local taps = 0
item:registerScriptTapHandler(function() taps = taps + 1 end)
t.touch("began", 1, 40, t.height - 90)
t.touch("ended", 1, 40, t.height - 90)
t.frames(1)
t.eq(taps, 1, "the item is tapped")
t.touch("began", 1, 80, t.height - 90)
t.touch("ended", 1, 80, t.height - 90)
t.frames(1)
t.eq(taps, 1, "a touch beside it is not")

for _, node in ipairs({ mover, clipper, canvas, bar, menu }) do node:removeFromParent() end

-- A thousand sprites of one texture, made by the script, are one draw call.
local texture = cc.Director:getInstance():getTextureCache():addImage(t.data("sprite/sheet.png"))
local crowd = cc.Node:create()
for i = 0, 999 do
  local sprite = cc.Sprite:createWithTexture(texture)
  sprite:setPosition(i % 40 * 4, math.floor(i / 40) * 4)
  crowd:addChild(sprite)
end
scene:addChild(crowd)
t.frames(1)
t.eq(t.drawCalls(), 1, "a thousand sprites, one draw call")
crowd:removeFromParent()
