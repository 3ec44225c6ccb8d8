-- The conventions every generated binding follows, checked on the test module "conv" (tables
-- in tests/lua/tables, classes in tests/lua/runner/ConventionsModule.h): counting, the three
-- wrong-count texts, defaults, overload order, conversions, results and their Lua classes,
-- collected records, parameters without conversion or of unregistered classes, and plain
-- userdata whose object is gone.
local t = require "gxtest"
local errors = require "bindings_errors"

local probe = conv.Probe:new()
local held = conv.ProbeHeld:open()
local function fails(text) return { error = text } end
local function point(p) return string.format("%g,%g", p.x, p.y) end
local function list(values) return table.concat(values, ",") end

-- { what, call, its result or fails(the error text it raises) }
local cases = {
  -- The wrong-count texts, ending exactly as their kind's.
  { "member count text", function() return probe:setName() end, fails("conv.Probe:setName has wrong number of arguments: 0, was expecting 1 \n") },
  { "constructor count text", function() return conv.Probe:new(1) end, fails("conv.Probe:Probe has wrong number of arguments: 1, was expecting 0 \n") },
  { "single static count text", function() return conv.Probe:make(1) end, fails("conv.Probe:make has wrong number of arguments: 1, was expecting 0\n ") },
  { "overloaded static count text", function() return conv.Probe:choose(1, 2, 3) end, fails("conv.Probe:choose has wrong number of arguments: 3, was expecting 2") },
  { "a static called with a point counts -1", function() return conv.Probe.make() end, fails(errors.static("conv.Probe:make", -1, 0)) },
  { "a static with a point loses its first argument", function() return conv.Probe.sum(5) end, fails(errors.static("conv.Probe:sum", 0, 1)) },
  { "a static with a colon", function() return tolua.type(conv.Probe:make()) end, "conv.Probe" },
  -- Defaults: each count from the required ones up, the count error naming the required.
  { "static, default used", function() return conv.Probe:sum(5) end, 15 },
  { "static, default given", function() return conv.Probe:sum(5, 1) end, 6 },
  { "static, too few", function() return conv.Probe:sum() end, fails(errors.static("conv.Probe:sum", 0, 1)) },
  { "static, too many", function() return conv.Probe:sum(1, 2, 3) end, fails(errors.static("conv.Probe:sum", 3, 1)) },
  { "member, both defaults", function() return probe:configure(1) end, "1,2,x" },
  { "member, one default", function() return probe:configure(1, 3) end, "1,3,x" },
  { "member, no default", function() return probe:configure(1, 3, "y") end, "1,3,y" },
  { "member, too few", function() return probe:configure() end, fails(errors.member("conv.Probe:configure", 0, 1)) },
  { "member, too many", function() return probe:configure(1, 2, "z", 4) end, fails(errors.member("conv.Probe:configure", 4, 1)) },
  { "every argument converted, then the invalid-arguments error", function() return probe:configure(1, "a") end, fails(errors.invalid("lua_gx_conventions_Probe_configure")) },
  -- Overloads: equal counts in table order, different counts by the count.
  { "overload: a number takes the first form", function() return probe:pick(5) end, "int 5" },
  { "overload: a numeric string converts to the first form too", function() return probe:pick("5") end, "int 5" },
  { "overload: the second form of the count", function() return probe:pick("abc") end, "string abc" },
  { "overload: no arguments", function() return probe:pick() end, "none" },
  { "overload: two arguments", function() return probe:pick(1, 2) end, "two 3" },
  { "overload: all forms of the count fail: the count error", function() return probe:pick({}) end, fails(errors.member("conv.Probe:pick", 1, 1)) },
  { "overload: no form of the count", function() return probe:pick(1, 2, 3) end, fails(errors.member("conv.Probe:pick", 3, 1)) },
  { "static overload: the first form", function() return conv.Probe:choose(4) end, "int 4" },
  { "static overload: the second form", function() return conv.Probe:choose("x") end, "string x" },
  { "static overload: another count", function() return conv.Probe:choose(2, 3) end, "two 6" },
  { "static overload: all fail", function() return conv.Probe:choose({}) end, fails(errors.overloadedStatic("conv.Probe:choose", 1, 2)) },
  -- Conversions.
  { "a number for a string is its text", function() return probe:setName(12):getName() end, "12" },
  { "nil for a string is empty", function() return probe:setName(nil):getName() end, "" },
  { "nil for characters: empty, never null", function() return probe:setLabel(nil):getLabel() end, "" },
  { "a table for a string does not convert", function() return probe:setName({}) end, fails(errors.invalid("lua_gx_conventions_Probe_setName")) },
  { "nil for a boolean is false", function() return probe:setFlag(true):setFlag(nil):getFlag() end, false },
  { "a Vec2 table with only x", function() return point(probe:setPoint({ x = 4 }):getPoint()) end, "4,0" },
  { "a number for a Vec2 does not convert", function() return probe:setPoint(4) end, fails(errors.invalid("lua_gx_conventions_Probe_setPoint")) },
  -- Void members return their receiver, so calls chain.
  { "chaining through void members", function() return probe:setName("a"):setFlag(true):setPoint({ x = 1, y = 2 }):getName() end, "a" },
  -- Results and their Lua classes.
  { "a plain result typed by its dynamic class", function() return tolua.type(probe:getShape()) end, "conv.ProbeCircle" },
  { "and usable as that class", function() return probe:getShape():getRadius() end, 3 },
  { "a plain result of the declared class", function() return probe:getPlainShape():kind() end, "shape" },
  { "a result of an unregistered class: its declared class", function() return tolua.type(probe:getHidden()) end, "conv.Probe" },
  { "an array of numbers", function() return list(probe:getNumbers()) end, "1.5,2.5,3.5" },
  { "an array of strings", function() return list(probe:getWords()) end, "a,b" },
  { "an array of objects", function() return probe:getProbes()[1] == probe end, true },
  -- A parameter with no conversion: one signature fails its conversion, an overload is skipped.
  { "no conversion, one signature", function() return probe:useTrack(1) end, fails(errors.invalid("lua_gx_conventions_Probe_useTrack")) },
  { "no conversion, one signature, nil too", function() return probe:useTrack(nil) end, fails(errors.invalid("lua_gx_conventions_Probe_useTrack")) },
  { "no conversion, one signature, the count first", function() return probe:useTrack() end, fails(errors.member("conv.Probe:useTrack", 0, 1)) },
  { "no conversion among overloads: skipped", function() return probe:play(7) end, "frame 7" },
  { "no conversion among overloads: the count error when nothing else fits", function() return probe:play("x") end, fails(errors.member("conv.Probe:play", 1, 1)) },
  -- A parameter of a class no module registers takes nil alone, which reaches the engine as null.
  { "an unregistered class takes nil", function() return probe:setSequence(nil):getSequenceWasNull() end, true },
  { "and nothing else", function() return probe:setSequence(probe) end, fails(errors.invalid("lua_gx_conventions_Probe_setSequence")) },
  { "which never reached the engine", function() return probe:getSequenceCalls() end, 1 },
  -- The receiver is checked before any argument.
  { "nil as receiver", function() return conv.Probe.getName(nil) end, fails(errors.receiver("lua_gx_conventions_Probe_getName")) },
  { "another class's object as receiver", function() return conv.Probe.getName(held) end, fails(errors.receiver("lua_gx_conventions_Probe_getName")) },
  -- A plain userdata answers while its object lives; once the engine deletes the object the
  -- userdata is emptied and a call raises the error naming the binding.
  { "a live plain userdata", function() return held:getValue() end, 42 },
  { "the same after its object died", function() conv.ProbeHeld:close() return held:getValue() end, fails(errors.receiver("lua_gx_conventions_ProbeHeld_getValue")) },
  { "a new object gets a working userdata", function() return conv.ProbeHeld:open():getValue() end, 42 },
}

-- A case: its name, the call, and what it answers ({ error = text } for an error it raises).
local function check(what, call, expected)
  if type(expected) == "table" then
    t.eq(errors.of(call), expected.error, what)
  else
    t.eq(call(), expected, what)
  end
end

for _, case in ipairs(cases) do
  check(case[1], case[2], case[3])
end

-- Entries deduced from the engine methods' own types: the same answers and error texts as the
-- spelled entries of the same methods, under their own class's names.
local function sameForBoth(name)
  local class = conv[name]
  local object = class:new()
  local display, wrapper = "conv." .. name .. ":", "lua_gx_conventions_" .. name .. "_"
  return {
    { "count text", function() return object:setName() end, fails(errors.member(display .. "setName", 0, 1)) },
    { "too many for a getter", function() return object:getName(1) end, fails(errors.member(display .. "getName", 1, 0)) },
    { "static count text", function() return class:make(1) end, fails(errors.static(display .. "make", 1, 0)) },
    { "a static called with a point", function() return class.make() end, fails(errors.static(display .. "make", -1, 0)) },
    { "a static's object as its own class", function() return tolua.type(class:make()) end, "conv.Probe" },
    { "a number for a string", function() return object:setName(12):getName() end, "12" },
    { "nil for a string", function() return object:setName(nil):getName() end, "" },
    { "a table for a string", function() return object:setName({}) end, fails(errors.invalid(wrapper .. "setName")) },
    { "nil for characters", function() return object:setLabel(nil):getLabel() end, "" },
    { "nil for a boolean", function() return object:setFlag(true):setFlag(nil):getFlag() end, false },
    { "a Vec2 with only x", function() return point(object:setPoint({ x = 4 }):getPoint()) end, "4,0" },
    { "a number for a Vec2", function() return object:setPoint(4) end, fails(errors.invalid(wrapper .. "setPoint")) },
    { "no object result is nil", function() return object:getTarget() end, nil },
    { "a result of an unregistered class", function() return tolua.type(object:getHidden()) end, "conv.Probe" },
    { "a plain result's dynamic class", function() return tolua.type(object:getShape()) end, "conv.ProbeCircle" },
    { "a plain result's declared class", function() return tolua.type(object:getPlainShape()) end, "conv.ProbeShape" },
    { "an array of numbers", function() return list(object:getNumbers()) end, "1.5,2.5,3.5" },
    { "an array of strings", function() return list(object:getWords()) end, "a,b" },
    { "an array of objects", function() return object:getProbes()[1] == object end, true },
    { "nil as receiver", function() return class.getName(nil) end, fails(errors.receiver(wrapper .. "getName")) },
    { "another class's object as receiver", function() return class.getName(held) end, fails(errors.receiver(wrapper .. "getName")) },
  }
end

for _, name in ipairs({ "Probe", "DeducedProbe" }) do
  for _, case in ipairs(sameForBoth(name)) do
    check(name .. ": " .. case[1], case[2], case[3])
  end
end

-- An enumeration crosses as its number.
local deduced = conv.DeducedProbe:new()
t.eq(deduced:getMode(), 0, "an enumeration result is its number")
t.eq(deduced:setMode(2):getMode(), 2, "a number reaches the engine as the enumeration")
t.eq(errors.of(function() return deduced:setMode("fast") end), errors.invalid("lua_gx_conventions_DeducedProbe_setMode"),
  "a value that is no number does not convert")
for _, number in ipairs({ 3, -1 }) do
  t.eq(errors.of(function() return deduced:setMode(number) end), errors.invalid("lua_gx_conventions_DeducedProbe_setMode"),
    "a number the enumeration does not hold does not convert: " .. number)
end
t.eq(deduced:getMode(), 2, "and leaves the engine's value")
t.eq(tolua.type(deduced), "conv.DeducedProbe", "a deduced class's constructor")

-- nil for an object argument logs its two lines and reaches the engine as null.
local node = cc.Node:create()
probe:setTarget(node)
t.eq(probe:getTarget(), node, "an object argument")
t.clearLog()
t.eq(probe:setTarget(nil):getTarget(), nil, "nil for an object argument passes null")
local lines = t.log()
t.check(#lines >= 2 and lines[#lines - 1]:find("^lua: ERROR: File .+: Line: %d+, Function: ") ~= nil,
  "the first line names the file, line and function")
t.eq(lines[#lines], "Invalid Native Object", "the second line")

-- A collected record is freed once, when its userdata is collected.
local before = conv.ProbeRecord:deletedCount()
do
  local record = conv.ProbeRecord:new()
  t.eq(record:getValue(), 0, "a new record holds its default values")
  t.eq(record:setValue(3):getValue(), 3, "a new record with its default values, then set")
  t.eq(tolua.type(record), "conv.ProbeRecord", "as its class")
end
t.collect()
t.eq(conv.ProbeRecord:deletedCount(), before + 1, "freed when collected")
t.collect()
t.eq(conv.ProbeRecord:deletedCount(), before + 1, "and only once")
