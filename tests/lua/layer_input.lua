-- Layer input for scripts, driven through the real view, dispatcher and motion source:
-- touches one by one and all at once, keys, the accelerometer.
local t = require "gxtest"

local manager = ScriptHandlerMgr:getInstance()
local LAYER_TOUCHES, LAYER_KEYPAD, LAYER_ACCELERATION = 4, 5, 6
local scene = t.scene()
local functions = t.registryCount("toluafix_refid_function_mapping")

-- One touch at a time: (phase, x, y) in the scene's coordinates; a claimed touch goes on.
local layer = t.newLayer()
local calls = {}
manager:registerScriptHandler(layer, function(...)
  calls[#calls + 1] = {n = select("#", ...), ...}
  return true
end, LAYER_TOUCHES)
t.enableTouch(layer, false)
t.addChild(scene, layer)
t.touch("began", 1, 10, 20)
t.touch("moved", 1, 15, 30)
t.touch("ended", 1, 15, 30)
t.eq(#calls, 3, "began, moved and ended")
t.eq(calls[1].n, 3, "three arguments")
t.eq(calls[1][1], "began", "phase")
t.near(calls[1][2], 10, 1e-3, "x")
t.near(calls[1][3], t.height - 20, 1e-3, "y counts from the bottom")
t.eq(calls[2][1], "moved", "moved")
t.eq(calls[3][1], "ended", "ended")
t.near(calls[3][3], t.height - 30, 1e-3, "ended where it moved")
t.removeFromParent(layer)

-- All at once: (phase, {x1, y1, id1, x2, y2, id2, ...}).
local multi = t.newLayer()
calls = {}
manager:registerScriptHandler(multi, function(...)
  calls[#calls + 1] = {n = select("#", ...), ...}
end, LAYER_TOUCHES)
t.enableTouch(multi, true)
t.addChild(scene, multi)
t.touch("began", 1, 10, 20, 2, 50, 60)
t.touch("cancelled", 1, 10, 20, 2, 50, 60)
t.eq(#calls, 2, "began and cancelled")
t.eq(calls[1].n, 2, "phase and table")
t.eq(calls[1][1], "began", "phase")
local touches = calls[1][2]
t.eq(#touches, 6, "three numbers per touch")
t.near(touches[1], 10, 1e-3, "first x")
t.near(touches[2], t.height - 20, 1e-3, "first y")
t.near(touches[4], 50, 1e-3, "second x")
t.near(touches[5], t.height - 60, 1e-3, "second y")
t.check(type(touches[3]) == "number" and touches[3] ~= touches[6], "distinct touch ids")
t.eq(calls[2][1], "cancelled", "cancelled")

-- Keys: releases of the back and menu keys have names; other keys call nothing.
local keys = {}
manager:registerScriptHandler(multi, function(...)
  keys[#keys + 1] = {n = select("#", ...), ...}
end, LAYER_KEYPAD)
t.enableKeyboard(multi)
local KEY_BACK, KEY_MENU, KEY_DPAD_LEFT = 7, 18, 159
t.key(KEY_BACK, true)
t.key(KEY_BACK, false)
t.key(KEY_MENU, false)
t.key(KEY_DPAD_LEFT, false)
t.eq(#keys, 2, "two named releases")
t.eq(keys[1].n, 1, "one argument")
t.eq(keys[1][1], "backClicked", "back")
t.eq(keys[2][1], "menuClicked", "menu")

-- The accelerometer: (x, y, z, timestamp), unrounded.
local readings = {}
manager:registerScriptHandler(multi, function(...)
  readings[#readings + 1] = {n = select("#", ...), ...}
end, LAYER_ACCELERATION)
t.enableAccelerometer(multi)
t.accelerate(0.1, -0.2, 1 / 3, 12.5)
t.eq(#readings, 1, "one reading")
t.eq(readings[1].n, 4, "four arguments")
t.eq(readings[1][1], 0.1, "x")
t.eq(readings[1][2], -0.2, "y")
t.eq(readings[1][3], 1 / 3, "z")
t.eq(readings[1][4], 12.5, "timestamp")

-- Every function the layers registered goes with them.
t.removeFromParent(multi)
t.collect()
t.eq(t.registryCount("toluafix_refid_function_mapping"), functions, "every handler of both layers released")
