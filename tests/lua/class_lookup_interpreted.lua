-- With the compiler off, objects reach the same members and fields as compiled: the class lookup
-- scripts run again interpreted (first the one that stores no field on any object, so every
-- class it meets still reads as a plain table), then the switches between the two modes.
local t = require "gxtest"
local here = debug.getinfo(1, "S").source:match("^@(.*[/\\])") or ""

jit.off()
dofile(here .. "class_lookup_changes.lua")
cc.Sprite.getPositionX = nil  -- the changes script's replacement goes: the next one calls the engine's
dofile(here .. "class_lookup.lua")

-- Classes no object with a field has met yet, through jit.on() and jit.off(): additions and
-- replacements are seen in either mode, also the one a metatable takes without any event.
local layers = { cc.LayerColor:create(), cc.Layer:create() }
local function probeAll()
  local last = {}
  for _ = 1, 300 do
    for i, layer in ipairs(layers) do last[i] = layer:modeProbe() end
  end
  return table.concat(last, ", ")
end
cc.Layer.modeProbe = function() return "layer" end
t.eq(probeAll(), "layer, layer", "interpreted")
jit.on()
t.eq(probeAll(), "layer, layer", "compiled")
cc.LayerColor.modeProbe = function() return "colour" end
t.eq(probeAll(), "colour, layer", "compiled, a subclass's own")
jit.off()
getmetatable(layers[2]).modeProbe = function() return "replaced" end
t.eq(probeAll(), "colour, replaced", "interpreted, replaced in the base's metatable")
t.eq(layers[1].noSuchMember, nil, "a name no level holds")
t.eq(layers[1].setPosition, cc.Node.setPosition, "an inherited engine member")
t.eq(cc.LayerColor.modeProbe, layers[1].modeProbe, "the class table reads what its objects read")

-- A field stored on an object of such a class, then read by its class's other objects.
layers[2].vx = 3
t.eq(layers[2].vx, 3, "the field of the object that has it")
t.eq(layers[1].vx, nil, "not one of a subclass's objects")
t.eq(cc.Layer:create().vx, nil, "nor another object's")
t.eq(probeAll(), "colour, replaced", "members behind the field")

-- jit.off(true) and jit.on(true) set the calling function's mode, not the engine's.
jit.on()
local started = {}
jit.attach(function(what, _, func) if what == "start" then started[func] = true end end, "trace")
local function hot()
  jit.off(true)
  local sum = 0
  for i = 1, 1000 do sum = sum + i end
  return sum
end
local function warm()
  local sum = 0
  for i = 1, 1000 do sum = sum + i end
  return sum
end
for _ = 1, 3 do hot() warm() end
jit.attach(function() end)
t.check(not started[hot], "no trace in the function that turned itself off")
t.check(started[warm], "traces elsewhere")
t.check(jit.status(), "the compiler stays on")
