-- Event listeners made and fed from scripts: touch claims, swallowing, handler replacement,
-- clones that outlive their source, keyboard, mouse, custom and acceleration listeners, and
-- the functions they hold released with them.
local t = require "gxtest"

local scene = t.scene()
local dispatcher = cc.Director:getInstance():getEventDispatcher()
local functions = t.registryCount("toluafix_refid_function_mapping")
local BEGAN, MOVED, ENDED, CANCELLED = 40, 41, 42, 43

-- A one-by-one listener whose began answers `claim`, logging each phase it receives.
local function touchListener(log, claim, tag)
  local listener = cc.EventListenerTouchOneByOne:create()
  listener:registerScriptHandler(function(touch, event)
    t.eq(tolua.type(touch), "cc.Touch", "began gets the touch")
    t.eq(tolua.type(event), "cc.EventTouch", "and the event")
    log[#log + 1] = tag .. "began"
    return claim
  end, BEGAN)
  listener:registerScriptHandler(function() log[#log + 1] = tag .. "moved" end, MOVED)
  listener:registerScriptHandler(function() log[#log + 1] = tag .. "ended" end, ENDED)
  return listener
end

local function stroke()
  t.touch("began", 1, 10, 10)
  t.touch("moved", 1, 12, 12)
  t.touch("ended", 1, 12, 12)
end

-- The began function's first result claims the touch: true or a non-zero number do.
for _, case in ipairs({
  {claim = true, expected = "began,moved,ended"},
  {claim = 2, expected = "began,moved,ended"},
  {claim = nil, expected = "began"},
  {claim = false, expected = "began"},
  {claim = 0, expected = "began"},
}) do
  local node = t.newNode()
  t.addChild(scene, node)
  local log = {}
  dispatcher:addEventListenerWithSceneGraphPriority(touchListener(log, case.claim, ""), node)
  stroke()
  t.eq(table.concat(log, ","), case.expected, "began answering " .. tostring(case.claim))
  t.removeFromParent(node)
end

-- Swallowing: a claiming listener in front hides the touch from the one behind only when it
-- swallows.
for _, swallows in ipairs({true, false}) do
  local log = {}
  local front = touchListener(log, true, "front ")
  front:setSwallowTouches(swallows)
  local back = touchListener(log, true, "back ")
  dispatcher:addEventListenerWithFixedPriority(front, 1)
  dispatcher:addEventListenerWithFixedPriority(back, 2)
  t.touch("began", 1, 10, 10)
  t.touch("ended", 1, 10, 10)
  local expected = swallows and "front began,front ended" or "front began,back began,front ended,back ended"
  t.eq(table.concat(log, ","), expected, "swallowing " .. tostring(swallows))
  dispatcher:removeEventListener(front)
  dispatcher:removeEventListener(back)
end

-- A type registered again replaces the function; only the second hears the move.
do
  local log = {}
  local listener = touchListener(log, true, "")
  listener:registerScriptHandler(function() log[#log + 1] = "second moved" end, MOVED)
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  stroke()
  t.eq(table.concat(log, ","), "began,second moved,ended", "the replaced moved function is not called")
  dispatcher:removeEventListener(listener)
end

-- A listener without a began function is refused by the dispatcher; with one added first it
-- receives touches.
do
  local log = {}
  local listener = cc.EventListenerTouchOneByOne:create()
  listener:registerScriptHandler(function() log[#log + 1] = "moved" end, MOVED)
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  stroke()
  t.eq(#log, 0, "a listener without began hears nothing")
  dispatcher:removeEventListener(listener)
  listener:registerScriptHandler(function() log[#log + 1] = "began"; return true end, BEGAN)
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  stroke()
  t.eq(table.concat(log, ","), "began,moved", "with began it does")
  dispatcher:removeEventListener(listener)
end

-- A clone carries the script handlers and the swallow flag and keeps working after its
-- source is gone; empty slots stay empty.
do
  local log = {}
  local source = cc.EventListenerTouchOneByOne:create()
  source:registerScriptHandler(function() log[#log + 1] = "began"; return true end, BEGAN)
  source:registerScriptHandler(function() log[#log + 1] = "ended" end, ENDED)
  source:setSwallowTouches(true)
  local copy = source:clone()
  t.eq(tolua.type(copy), "cc.EventListenerTouchOneByOne", "the copy's class")
  t.eq(copy:isSwallowTouches(), true, "swallowing travels")
  copy:retain()
  source = nil
  t.collect()  -- the source was never added: it dies with the pool
  dispatcher:addEventListenerWithFixedPriority(copy, 1)
  stroke()
  t.eq(table.concat(log, ","), "began,ended", "the copy calls the source's functions, moved stays empty")
  dispatcher:removeEventListener(copy)
  copy:release()
end

-- All at once: the touches arrive as one array.
do
  local seen = {}
  local listener = cc.EventListenerTouchAllAtOnce:create()
  listener:registerScriptHandler(function(touches, event)
    seen[#seen + 1] = #touches
    t.eq(tolua.type(touches[1]), "cc.Touch", "touches are cc.Touch")
  end, 44)
  local copy = listener:clone()
  dispatcher:addEventListenerWithFixedPriority(copy, 1)
  t.touch("began", 1, 10, 10, 2, 30, 30)
  t.eq(table.concat(seen, ","), "2", "both touches in one call, through the clone")
  dispatcher:removeEventListener(copy)
end

-- Keyboard: key code and event, pressed and released apart.
do
  local keys = {}
  local listener = cc.EventListenerKeyboard:create()
  listener:registerScriptHandler(function(code, event) keys[#keys + 1] = "down " .. code end, 38)
  listener:registerScriptHandler(function(code, event)
    t.eq(tolua.type(event), "cc.EventKeyboard", "the keyboard event")
    keys[#keys + 1] = "up " .. code
  end, 39)
  local copy = listener:clone()
  dispatcher:addEventListenerWithFixedPriority(copy, 1)
  t.key(7, true)
  t.key(7, false)
  t.eq(table.concat(keys, ","), "down 7,up 7", "pressed then released, through the clone")
  dispatcher:removeEventListener(copy)
end

-- Types outside the kind's range register nothing and keep no function.
do
  local mouse = cc.EventListenerMouse:create()
  local before = t.registryCount("toluafix_refid_function_mapping")
  for _, type in ipairs({52, 40, 0, "x"}) do
    t.eq(select("#", mouse:registerScriptHandler(function() end, type)), 0, "no results for type " .. type)
  end
  t.eq(t.registryCount("toluafix_refid_function_mapping"), before, "no function kept")
end

-- Custom listeners: the name is read as a string, a number as its text, anything else as "".
do
  local heard = {}
  local function listen(name)
    local listener = cc.EventListenerCustom:create(name, function(event)
      heard[#heard + 1] = event:getEventName()
    end)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
    return listener
  end
  local numbered, unnamed = listen(5), listen({})
  dispatcher:dispatchEvent(cc.EventCustom:new("5"))
  dispatcher:dispatchEvent(cc.EventCustom:new(""))
  t.eq(table.concat(heard, ","), "5,", "a number listens to its text, a table to the empty name")
  dispatcher:removeEventListener(numbered)
  dispatcher:removeEventListener(unnamed)
end

-- Acceleration: event, x, y, z, timestamp.
do
  local readings = {}
  local listener = cc.EventListenerAcceleration:create(function(event, x, y, z, timestamp)
    readings[#readings + 1] = {x, y, z, timestamp}
  end)
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  cc.Device:setAccelerometerEnabled(true)
  t.accelerate(0.5, -0.25, 1, 3)
  t.eq(#readings, 1, "one reading")
  t.eq(table.concat(readings[1], ","), "0.5,-0.25,1,3", "the reading")
  dispatcher:removeEventListener(listener)
  cc.Device:setAccelerometerEnabled(false)
end

-- Wrong counts name the method, the count given and the count expected.
for _, case in ipairs({
  {function() cc.EventListenerTouchAllAtOnce:create(1) end,
   "cc.EventListenerTouchAllAtOnce:create has wrong number of arguments: 1, was expecting 0"},
  {function() cc.EventListenerCustom:create("name") end,
   "cc.EventListenerCustom:create has wrong number of arguments: 1, was expecting 2"},
  {function() cc.EventListenerAcceleration:create() end,
   "cc.EventListenerAcceleration:create has wrong number of arguments: 0, was expecting 1"},
  {function() cc.EventListenerMouse:create():registerScriptHandler(function() end) end,
   "cc.EventListenerMouse:registerScriptHandler has wrong number of arguments: 1, was expecting 2"},
  {function() cc.EventListenerKeyboard:create():clone(1) end,
   "cc.EventListenerKeyboard:clone has wrong number of arguments: 1, was expecting 0"},
}) do
  t.raises(case[1], case[2])
end

-- Every listener is gone: so is every function they held.
t.collect()
t.frames(1)
t.collect()
t.eq(t.registryCount("toluafix_refid_function_mapping"), functions, "every listener function released")
