-- A node that a script visits and then lets go of before the frame is drawn, inside a function
-- the scheduler calls (the render-texture idiom: rt:begin(); node:visit(); rt:endToLua(), then
-- the node leaves its parent with its last reference): the node lives to the end of the frame,
-- so the frame draws what the visit queued, whatever the node draws with (a sprite's quad, a
-- label's letters, a grid's group of children), and reads nothing freed (AddressSanitizer sees
-- any read); after the frame the node is gone.
-- What a queued draw reads lives until the render that draws it, later too:
-- - A node visited after the frame's render (in a "director_after_draw" listener) is drawn
--   over that frame, after the listeners, as the visit placed it; the node is let go in the
--   listener (taken out of its parent, or released by the script that retained it) and lives
--   until that draw is done.
-- - A node visited and then changed in the same frame so that its quads move (a character-map
--   label given a longer string, a particle system given more particles) is drawn as the visit
--   queued it, not as it is afterwards.
local t = require "gxtest"

local scene = t.scene()
local dispatcher = cc.Director:getInstance():getEventDispatcher()
local font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local digitsPng = t.data("text/maps/digits.png")  -- '@' is a solid 16 x 24 cell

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

-- A render texture as large as the view, over all of it: what is drawn into it at (x, y)
-- shows at (x, y).
local target = cc.RenderTexture:create(t.width, t.height)
target:setPosition(t.width / 2, t.height / 2)
scene:addChild(target)

-- Runs `work` once, in the next frame's "director_after_draw" event, and draws that frame.
local function afterTheDraw(what, work)
  local ran = false
  local listener
  listener = cc.EventListenerCustom:create("director_after_draw", function()
    dispatcher:removeEventListener(listener)
    ran = true
    work()
  end)
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  t.frames(1)
  t.check(ran, what .. ": the listener ran")
end

local function gone(node)
  return not pcall(function() return node:getTag() end)
end

-- Each node shows white pixels in the square (14, 14)-(25, 25).
local placedMakers = {
  makers[1],  -- the sprite
  { "a TrueType label", function()
      local label = cc.Label:createWithTTF("\226\150\136", font, 12)  -- a block that fills its box
      label:setPosition(20, 20)
      return label
    end },
  makers[5],  -- the node grid
  { "a draw node", function()
      local node = cc.DrawNode:create()
      node:drawSolidRect({ x = 16, y = 16 }, { x = 24, y = 24 }, { r = 1, g = 1, b = 1, a = 1 })
      return node
    end },
}

-- How a node is let go after its visit: the node comes from `make` and is set up in a frame
-- before; `visit` draws it; `letGo` drops the last reference the script's side had.
local holds = {
  { "taken out of its parent",
    function(node) scene:addChild(node) end,
    function(node) node:removeFromParent() end },
  { "released by the script that retained it",
    function(node) node:retain() end,
    function(node) node:release() end },
}
local function visitIntoTarget(node)
  target:begin()
  node:visit()
  target:endToLua()
end
local visits = {
  { "visited", false, function(node) node:visit() end },
  { "visited into a render texture", true, visitIntoTarget },
}

for _, hold in ipairs(holds) do
  for _, visit in ipairs(visits) do
    for _, maker in ipairs(placedMakers) do
      local what = maker[1] .. " " .. visit[1] .. " after the draw and " .. hold[1]
      target:clear(0, 0, 0, 0)
      local node = maker[2]()
      hold[2](node)
      t.frames(1)
      afterTheDraw(what, function()
        visit[3](node)
        hold[3](node)
      end)
      t.check(gone(node), what .. ": gone after the frame that drew it")
      if visit[2] then
        -- Drawn into the render texture after the frame showed it: the next frame shows it.
        t.frames(1)
        t.check(t.lit(14, 14, 25, 25) > 0, what .. ": drawn into the render texture")
      else
        t.check(t.lit(14, 14, 25, 25) > 0, what .. ": drawn over the frame whose listener visited it")
        t.frames(1)
        t.eq(t.lit(14, 14, 25, 25), 0, what .. ": and not drawn again")
      end
    end
  end
end

-- Lengthened after a visit: the draw queued by the visit shows the quads as they were, not
-- those the longer string or the larger pool moved them to. Visited by a function of the
-- scheduler, or into a render texture there; the subject stays out of the scene, so only that
-- draw shows it.
local subjects = {
  { "a character-map label given a longer string",
    function()
      local label = cc.LabelAtlas:_create("@", digitsPng, 16, 24, 48)
      label:setPosition(0, 40)
      return label
    end,
    function(label) label:setString("0000000000") end,
    -- The solid cell queued is drawn, not the outline of the first new digit; the nine cells the
    -- longer string adds are not drawn.
    function(what)
      t.eq(t.lit(2, 42, 13, 61), 12 * 20, what .. ": the cell queued is drawn")
      t.eq(t.lit(18, 40, 159, 63), 0, what .. ": the cells added after the visit are not")
    end },
  { "a particle system given more particles",
    function()
      local system = cc.ParticleSystemQuad:createWithTotalParticles(8)
      system:setTexture(white)
      system:setDuration(-1)
      system:setPositionType(2)  -- grouped: the particles move with the emitter
      system:setEmissionRate(1000)
      system:setLife(100)
      system:setLifeVar(0)
      system:setStartSize(6)
      system:setStartSizeVar(0)
      system:setEndSize(6)
      system:setSpeed(0)
      system:setSpeedVar(0)
      system:setPosVar({ x = 0, y = 0 })
      system:setStartColor({ r = 1, g = 1, b = 1, a = 1 })
      system:setEndColor({ r = 1, g = 1, b = 1, a = 1 })
      system:setStartColorVar({ r = 0, g = 0, b = 0, a = 0 })
      system:setEndColorVar({ r = 0, g = 0, b = 0, a = 0 })
      system:setPosition(80, 60)
      -- Emits its eight particles in the scene, then leaves it (retained) with them.
      scene:addChild(system)
      t.frames(3)
      system:retain()
      system:removeFromParent()
      t.frames(1)
      return system
    end,
    function(system) system:setTotalParticles(4096) end,
    -- The new pool starts empty: only the particles the visit queued can show.
    function(what) t.check(t.lit(74, 54, 85, 65) > 0, what .. ": the particles queued are drawn") end },
}
local lengthenings = {
  { "visited by a function of the scheduler", function(node) node:visit() end },
  { "visited into a render texture by a function of the scheduler", visitIntoTarget },
}
for _, road in ipairs(lengthenings) do
  for _, subject in ipairs(subjects) do
    local what = subject[1] .. " " .. road[1]
    target:clear(0, 0, 0, 0)
    local node = subject[2]()
    if not subject[1]:find("particle", 1, true) then node:retain() end
    t.frames(1)
    t.eq(t.lit(0, 0, t.width - 1, t.height - 1), 0, what .. ": nothing shows before the visit")
    t.insideAFrame(what, function()
      road[2](node)
      subject[3](node)
    end)
    subject[4](what)
    node:release()
    t.frames(1)
  end
end

target:removeFromParent()
canvas:removeFromParent()
t.frames(1)
