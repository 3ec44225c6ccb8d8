-- Layer input switched from scripts: touch modes, claims, priority and swallowing, the
-- getters before and after any setting, unregistering without switching off, keypad and
-- accelerometer; a layer that dies takes its fixed-priority listener along.
local t = require "gxtest"

local scene = t.scene()
local dispatcher = cc.Director:getInstance():getEventDispatcher()
local functions = t.registryCount("toluafix_refid_function_mapping")

local function layerIn(parent)
  local layer = t.newLayer()
  t.addChild(parent or scene, layer)
  return layer
end

local function clear(list)
  for i = #list, 1, -1 do list[i] = nil end
end

-- A one-by-one listener behind everything else, claiming what reaches it.
local function behind(log)
  local listener = cc.EventListenerTouchOneByOne:create()
  listener:registerScriptHandler(function() log[#log + 1] = "behind"; return true end, 40)
  dispatcher:addEventListenerWithFixedPriority(listener, 100)
  return listener
end

-- Getters answer nothing before any setting; a setting makes the state, with defaults.
do
  local layer = layerIn()
  for _, getter in ipairs({"isTouchEnabled", "getTouchMode", "isSwallowsTouches", "isKeyboardEnabled",
                           "isAccelerometerEnabled"}) do
    t.eq(select("#", layer[getter](layer)), 0, getter .. " on a fresh layer")
  end
  layer:setSwallowsTouches(false)
  t.eq(layer:isTouchEnabled(), false, "state made, touch off")
  t.eq(layer:getTouchMode(), 0, "default mode")
  t.eq(layer:isSwallowsTouches(), false, "not swallowing")
  t.removeFromParent(layer)
end

-- Enabling on a fresh layer: all at once, in scene-graph order; x, y, id triples.
do
  local layer = layerIn()
  local calls = {}
  layer:registerScriptTouchHandler(function(phase, touches)
    calls[#calls + 1] = {phase, touches}
  end, true)
  t.eq(layer:getTouchMode(), 0, "all at once")
  layer:setTouchEnabled(true)
  t.touch("began", 1, 10, 20, 2, 30, 40)
  t.eq(#calls, 1, "one call for both touches")
  t.eq(calls[1][1], "began", "phase")
  t.eq(#calls[1][2], 6, "two triples")
  t.near(calls[1][2][4], 30, 1e-3, "second x")
  t.touch("ended", 1, 10, 20, 2, 30, 40)
  t.removeFromParent(layer)
end

-- Default registration: one by one, swallowing; "began" answering true claims the touch and
-- hides it from listeners behind; answering nothing leaves it to them.
for _, case in ipairs({
  {claim = true, expected = "began 10 110,moved,ended"},
  {claim = nil, expected = "began 10 110,behind"},
}) do
  local layer = layerIn()
  local log = {}
  layer:registerScriptTouchHandler(function(phase, x, y)
    log[#log + 1] = phase == "began" and string.format("began %.0f %.0f", x, y) or phase
    return case.claim
  end)
  t.eq(layer:getTouchMode(), 1, "one by one")
  t.eq(layer:isSwallowsTouches(), true, "swallowing")
  layer:setTouchEnabled(true)
  local back = behind(log)
  t.touch("began", 1, 10, 10)
  t.touch("moved", 1, 11, 11)
  t.touch("ended", 1, 11, 11)
  t.eq(table.concat(log, ","), case.expected, "claim by " .. tostring(case.claim))
  dispatcher:removeEventListener(back)
  t.removeFromParent(layer)
end

-- Changing priority and swallowing while touch input is on rebuilds the listener: a fixed
-- priority ahead of the scene graph, claims that no longer hide the touch.
do
  local layer = layerIn()
  local log = {}
  layer:setTouchEnabled(true)
  layer:registerScriptTouchHandler(function(phase)
    log[#log + 1] = phase
    return true
  end, false, -10, false)
  local back = behind(log)
  t.touch("began", 1, 5, 5)
  t.touch("ended", 1, 5, 5)
  t.eq(table.concat(log, ","), "began,behind,ended", "claimed without swallowing")

  -- Unregistering stops the events but leaves touch input on.
  clear(log)
  layer:unregisterScriptTouchHandler()
  t.eq(layer:isTouchEnabled(), true, "still on")
  t.touch("began", 1, 5, 5)
  t.touch("ended", 1, 5, 5)
  t.eq(table.concat(log, ","), "behind", "no touch reaches the layer")

  -- A setting changed afterwards registers a listener again, since touch input is on.
  layer:registerScriptTouchHandler(function(phase) log[#log + 1] = "again " .. phase end)
  clear(log)
  t.touch("began", 1, 5, 5)
  t.touch("ended", 1, 5, 5)
  t.eq(log[1], "again began", "the layer hears touches again")
  dispatcher:removeEventListener(back)

  -- The layer dies with its fixed-priority listener registered: the listener goes with it.
  local parent = t.newNode()
  t.addChild(scene, parent)
  local doomed = layerIn(parent)
  local heard = 0
  doomed:registerScriptTouchHandler(function() heard = heard + 1; return true end, false, -5)
  doomed:setTouchEnabled(true)
  t.removeFromParent(parent)
  doomed, parent = nil, nil
  t.collect()
  t.frames(1)
  t.collect()
  t.touch("began", 2, 5, 5)
  t.touch("ended", 2, 5, 5)
  t.eq(heard, 0, "a dead layer hears nothing")
  t.removeFromParent(layer)
end

-- Setting the mode while touch input is off stores it for the next enabling.
do
  local layer = layerIn()
  local phases = {}
  layer:setTouchMode(1)
  layer:registerScriptTouchHandler(function(phase, x) phases[#phases + 1] = type(x) end, false)
  layer:setTouchEnabled(true)
  t.touch("began", 1, 5, 5)
  t.touch("ended", 1, 5, 5)
  t.eq(phases[1], "number", "one by one: x and y, not a table")
  layer:setTouchEnabled(false)
  t.eq(layer:isTouchEnabled(), false, "off")
  t.touch("began", 1, 5, 5)
  t.eq(#phases, 1, "nothing while off")
  t.touch("ended", 1, 5, 5)
  t.removeFromParent(layer)
end

-- Keypad: releases only, by name.
do
  local layer = layerIn()
  local keys = {}
  layer:registerScriptKeypadHandler(function(name) keys[#keys + 1] = name end)
  layer:setKeyboardEnabled(true)
  t.eq(layer:isKeyboardEnabled(), true, "keypad on")
  t.key(7, true)
  t.eq(#keys, 0, "a press calls nothing")
  t.key(7, false)
  t.key(18, false)
  t.eq(table.concat(keys, ","), "backClicked,menuClicked", "releases by name")
  layer:unregisterScriptKeypadHandler()
  t.key(7, false)
  t.eq(#keys, 2, "unregistered")
  t.eq(layer:isKeyboardEnabled(), true, "the switch stays")
  t.removeFromParent(layer)
end

-- Accelerometer: x, y, z, timestamp; switching it off on one layer stops every listener.
do
  local layer = layerIn()
  local readings = {}
  layer:registerScriptAccelerateHandler(function(x, y, z, timestamp)
    readings[#readings + 1] = table.concat({x, y, z, timestamp}, " ")
  end)
  layer:setAccelerometerEnabled(true)
  layer:setAccelerometerInterval(0.5)
  local other = {}
  local listener = cc.EventListenerAcceleration:create(function() other[#other + 1] = true end)
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  t.accelerate(0.5, 0.25, -1, 2)
  t.eq(table.concat(readings, ","), "0.5 0.25 -1 2", "the reading")
  t.eq(#other, 1, "the other listener too")
  layerIn():setAccelerometerEnabled(false)
  t.accelerate(1, 1, 1, 3)
  t.eq(#readings, 1, "the layer hears no more")
  t.eq(#other, 1, "nor does any other listener")
  dispatcher:removeEventListener(listener)
  t.removeFromParent(layer)
end

-- Wrong counts.
do
  local layer = layerIn()
  for _, case in ipairs({
    {function() layer:registerScriptTouchHandler() end,
     "cc.Layer:registerScriptTouchHandler has wrong number of arguments: 0, was expecting 1"},
    {function() layer:registerScriptTouchHandler(print, false, 0, true, 5) end,
     "cc.Layer:registerScriptTouchHandler has wrong number of arguments: 5, was expecting 1"},
    {function() layer:setTouchEnabled() end, "cc.Layer:setTouchEnabled has wrong number of arguments: 0, was expecting 1"},
    {function() layer:isTouchEnabled(1) end, "cc.Layer:isTouchEnabled has wrong number of arguments: 1, was expecting 0"},
  }) do
    t.raises(case[1], case[2])
  end
  t.removeFromParent(layer)
end

t.collect()
t.frames(1)
t.collect()
t.eq(t.registryCount("toluafix_refid_function_mapping"), functions, "every layer handler released")
