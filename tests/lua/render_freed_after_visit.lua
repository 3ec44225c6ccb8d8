-- A node that a script visits and then lets go of before the frame is drawn, inside a function
-- the scheduler calls (the render-texture idiom: rt:begin(); node:visit(); rt:endToLua(), then
-- the node leaves its parent with its last reference): the node lives to the end of the frame,
-- so the frame draws what the visit queued, whatever the node draws with (a sprite's quad, a
-- label's letters, a grid's group of children), and reads nothing freed (AddressSanitizer sees
-- any read); after the frame the node is gone.
local t = require "gxtest"

local scene = t.scene()
local font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

-- A white texture: a small render texture cleared to white, drawn once, kept hidden.
local canvas = cc.RenderTexture:create(8, 8)
canvas:setVisible(false)
scene:addChild(canvas)
canvas:clear(1, 1, 1, 1)
t.frames(1)
local white = canvas:getSprite():getTexture()

local function whiteSprite(x, y)
  local sprite = cc.Sprite:createWithTexture(white)
  sprite:setPosition(x, y)
  return sprite
end

-- Runs `work` inside a frame, then lets `more` frames (1 by default) draw.
local function insideAFrame(what, work, more)
  t.insideAFrame(what, work)
  t.frames(more or 1)
end

local makers = {
  { "a sprite", function() return whiteSprite(20, 20) end },
  { "a TrueType label", function() return cc.Label:createWithTTF("Hi", font, 12) end },
  { "a system-font label", function() return cc.Label:createWithSystemFont("Hi", "DejaVu Sans", 12) end },
  { "a bitmap-font label", function() return cc.Label:createWithBMFont(t.data("text/mono.fnt"), "Hi") end },
  { "a node grid", function()
      local grid = cc.NodeGrid:create()
      grid:addChild(whiteSprite(20, 20))
      return grid
    end },
  { "a node grid with a grid effect", function()
      local grid = cc.NodeGrid:create()
      grid:addChild(whiteSprite(20, 20))
      grid:runAction(cc.Waves3D:create(10, { width = 4, height = 4 }, 2, 5))
      return grid
    end },
}

local roads = {
  { "visited", function(node) node:visit() end },
  { "visited into a render texture", function(node)
      local rt = cc.RenderTexture:create(32, 32)
      rt:begin()
      node:visit()
      rt:endToLua()
    end },
}

for _, road in ipairs(roads) do
  for _, maker in ipairs(makers) do
    local what = maker[1] .. " " .. road[1] .. " then freed"
    local node = maker[2]()
    scene:addChild(node)
    t.frames(1)  -- the frame's pool lets go: the scene holds the last reference
    insideAFrame(what, function()
      road[2](node)
      node:removeFromParent()
    end)
    t.check(not pcall(function() return node:getTag() end), what .. ": gone after the frame")
  end
end

-- Two sprites of one texture visited one after the other are drawn as one run from the first
-- one's command; either is let go after the visit: the frame draws both, as every sprite of a
-- run is drawn the same.
do
  local holder = cc.Node:create()
  holder:retain()
  local first, second = whiteSprite(20, 20), whiteSprite(60, 20)
  holder:addChild(first)
  holder:addChild(second)
  t.frames(1)
  insideAFrame("the first of a run let go", function()
    holder:visit()
    first:removeFromParent()
  end, 0)
  t.eq(t.lit(58, 18, 61, 21), 16, "the second sprite is drawn")
  t.eq(t.lit(18, 18, 21, 21), 16, "and so is the one let go after the visit")
  insideAFrame("the second of a run let go", function()
    holder:visit()
    second:removeFromParent()
  end, 0)
  t.eq(t.lit(58, 18, 61, 21), 16, "the second sprite is drawn")
  t.frames(1)
  t.check(not pcall(function() return first:getTag() end), "the sprites let go are gone after the frame")
  t.check(not pcall(function() return second:getTag() end), "both")
  holder:release()
end

canvas:removeFromParent()
t.frames(1)
