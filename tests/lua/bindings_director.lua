-- What a script cannot do to the frame from inside it: draw a nested frame, or purge the
-- director under the frame; and a design size that is no size.
local t = require "gxtest"
t.frames(1)

local director = cc.Director:getInstance()
local view = director:getOpenGLView()

-- A design size that is not positive is ignored, with a log.
local design = view:getDesignResolutionSize()
local policy = view:getResolutionPolicy()
local sizes = { { 0, 120 }, { 160, 0 }, { -160, 120 }, { 160, -1 }, { 0 / 0, 120 } }
for _, size in ipairs(sizes) do
  t.clearLog()
  view:setDesignResolutionSize(size[1], size[2], policy)
  local kept = view:getDesignResolutionSize()
  t.eq(kept.width .. "x" .. kept.height, design.width .. "x" .. design.height, size[1] .. " x " .. size[2] .. " is ignored")
  t.eq(#t.logged("is ignored"), 1, size[1] .. " x " .. size[2] .. " is logged")
end
view:setDesignResolutionSize(80, 60, policy)
t.eq(view:getDesignResolutionSize().width, 80, "a real size is taken")
view:setDesignResolutionSize(design.width, design.height, policy)

-- A scheduled function that asks for more frames from inside one gets none: one frame a frame.
local scheduler = director:getScheduler()
local calls = { "mainLoop", "drawScene" }
for _, call in ipairs(calls) do
  local made, during = 0, nil
  local entry = scheduler:scheduleScriptFunc(function()
    made = made + 1
    during = director:getTotalFrames()
    director[call](director)
  end, 0, false)
  local before = director:getTotalFrames()
  t.clearLog()
  t.frames(3)
  scheduler:unscheduleScriptEntry(entry)
  t.eq(director:getTotalFrames() - before, 3, call .. " from a frame draws no frame of its own")
  t.check(made >= 1, call .. " was called from a frame")
  t.eq(during, before + 2, call .. " ran inside the last frame")
  t.eq(#t.logged("called from inside a frame"), made, call .. " is refused with a log each time")
end

-- End from inside a frame lets the frame finish: its scene is still drawn.
local layer = cc.LayerColor:create({ r = 255, g = 255, b = 255, a = 255 })
t.scene():addChild(layer)
local entry
entry = scheduler:scheduleScriptFunc(function()
  scheduler:unscheduleScriptEntry(entry)
  director:endToLua()
  director:mainLoop()  -- would purge the director under the frame
end, 0, false)
t.frames(1)
t.eq(t.pixel(80, 60), 255, "the frame that asked for the end is drawn")
