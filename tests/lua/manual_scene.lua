-- A small scene driven only by script handlers under injected input: a touch listener, a
-- layer's touch, keypad and accelerometer handlers, a node life-cycle handler, a scheduler
-- function and call-function actions with an extra table. The call log must come out in
-- order; a node removed inside its own handler and actions stopped from inside a
-- call-function action are survived; the load and capture callbacks arrive on later frames;
-- and destroying the scene releases every function it registered.
local t = require "gxtest"

local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scheduler = director:getScheduler()
local functions = t.registryCount("toluafix_refid_function_mapping")
local log = {}
local function note(text) log[#log + 1] = text end
local function takeLog()
  local text = table.concat(log, ",")
  log = {}
  return text
end

-- The scene: a root node whose life cycle is scripted; leaving the stage stops its timer.
local root = t.newNode()
local entry
root:registerScriptHandler(function(event)
  note("root " .. event)
  if event == "exit" then scheduler:unscheduleScriptEntry(entry) end
end)
t.addChild(t.scene(), root)
t.eq(takeLog(), "root enter,root enterTransitionFinish", "entering calls the life-cycle handler")

-- A scheduler function on every frame.
local ticks = 0
entry = scheduler:scheduleScriptFunc(function(dt)
  t.check(dt > 0, "the time since the last tick")
  ticks = ticks + 1
end, 0, false)
t.frames(3)
t.check(ticks >= 2, "the timer ticks with the frames")

-- A touch listener in front that claims only touches right of x = 30.
local function where(touch) return string.format("%.0f", touch:getLocation().x) end
local listener = cc.EventListenerTouchOneByOne:create()
listener:registerScriptHandler(function(touch)
  note("listener began " .. where(touch))
  if touch:getLocation().x > 30 then return true end
end, 40)
listener:registerScriptHandler(function(touch) note("listener ended " .. where(touch)) end, 42)
listener:setSwallowTouches(true)
dispatcher:addEventListenerWithFixedPriority(listener, -1)

-- A layer with its touch, keypad and accelerometer handlers; it removes itself when its
-- touch ends.
local layer = t.newLayer()
root:addChild(layer)
layer:registerScriptTouchHandler(function(phase, x, y)
  note("layer " .. phase)
  if phase == "ended" then layer:removeFromParent() end
  return true
end)
layer:setTouchEnabled(true)
layer:registerScriptKeypadHandler(function(name) note("layer " .. name) end)
layer:setKeyboardEnabled(true)
layer:registerScriptAccelerateHandler(function(x) note("layer acceleration " .. x) end)
layer:setAccelerometerEnabled(true)

t.key(7, false)
t.accelerate(0.5, 0, 0, 1)
t.touch("began", 1, 10, 10)   -- the listener passes on finger 1: the layer claims it
t.touch("began", 2, 50, 50)   -- the listener claims and swallows finger 2
t.touch("ended", 2, 50, 50)
t.touch("ended", 1, 10, 10)   -- the layer removes itself inside its own handler
t.eq(takeLog(), table.concat({
  "layer backClicked", "layer acceleration 0.5", "listener began 10", "layer began", "listener began 50",
  "listener ended 50", "layer ended",
}, ","), "the input call log")
t.eq(layer:getParent(), nil, "the layer left")
layer:setAccelerometerEnabled(false)
layer = nil

-- Call-function actions: the extra table comes with the first execution only; a clone calls
-- the same function under its own id; the last one stops every action of its node.
local extra = {name = "extra"}
local callFunc = cc.CallFunc:create(function(node, value)
  note(string.format("call %s %s", tolua.type(node), value and value.name or "-"))
end, extra)
local copy = callFunc:clone()
local stopper = cc.CallFunc:create(function(node)
  note("stop")
  node:stopAllActions()
end)
local curve = {{x = 0, y = 0}, {x = 1, y = 1}, {x = 2, y = 2}}
root:runAction(cc.Sequence:create(callFunc, callFunc, copy, stopper))
root:runAction(cc.Sequence:create(cc.BezierBy:create(10, curve), cc.CallFunc:create(function() note("never") end)))
t.eq(root:getNumberOfRunningActions(), 2, "two actions running")
for _ = 1, 10 do
  if log[#log] == "stop" then break end
  t.frames(1)
end
t.eq(takeLog(), "call cc.Node extra,call cc.Node -,call cc.Node -,stop", "the call-function log")
t.eq(root:getNumberOfRunningActions(), 0, "every action of the node stopped")
t.frames(1)

-- A clone outlives its source: the source's sequence has died, the copy still calls.
local survivor = cc.CallFunc:create(function(node) note("survivor " .. tolua.type(node)) end):clone()
survivor:retain()
t.collect()
t.frames(1)
root:runAction(survivor)
survivor:release()
t.frames(1)
t.eq(takeLog(), "survivor cc.Node", "a clone whose source is gone")

-- The background load and the capture answer on later frames.
local dataDir = debug.getinfo(1, "S").source:match("^@(.*)/") .. "/../data"
local loaded
director:getTextureCache():addImageAsync(dataDir .. "/text/mono.png", function(texture)
  loaded = tolua.type(texture)
end)
local captured
local scratch = os.tmpname()
cc.utils:captureScreen(function(saved, path) captured = {saved, path} end, scratch .. "-capture.png")
t.eq(loaded, nil, "no texture before a frame")
t.eq(captured, nil, "no capture before a frame")
-- The loader thread may be slow on a busy machine: wait on the clock, not a count of frames.
local deadline = os.time() + 30
while not (loaded and captured) and os.time() < deadline do
  t.frames(1)
end
t.eq(loaded, "cc.Texture2D", "the texture arrived")
t.eq(captured and captured[1], true, "the capture was saved")
t.eq(captured[2], scratch .. "-capture.png", "under the name asked for")
os.remove(captured[2])
os.remove(scratch)

-- Destroying the scene: exit and cleanup reach the root, its timer stops, and every
-- function the scene registered is released.
t.removeFromParent(root)
t.eq(takeLog(), "root exitTransitionStart,root exit,root cleanup", "leaving the stage")
root = nil
dispatcher:removeEventListener(listener)
listener = nil
ticks = 0
t.frames(2)
t.eq(ticks, 0, "the timer stopped")
t.collect()
t.frames(1)
t.collect()
t.eq(t.registryCount("toluafix_refid_function_mapping"), functions, "every function id released")
