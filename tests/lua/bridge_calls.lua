-- LuaObjcBridge.callStaticMethod against the harness's fake native class "BridgeFake":
-- the failure codes, each kind of result, the dictionary a table becomes, and a script
-- function that native code keeps, calls and gives back.
local t = require "gxtest"
local call = LuaObjcBridge.callStaticMethod

-- Failures: (false, code), whatever was asked.
local failures = {
  {function() return call("BridgeFake", "answer") end, -1, "two arguments"},
  {function() return call("BridgeFake", "answer", nil, nil) end, -1, "four arguments"},
  {function() return call({}, "answer", nil) end, -1, "a class name that is no text"},
  {function() return call("BridgeFake", true, nil) end, -1, "a method name that is no text"},
  {function() return call("NoSuchClass", "answer", nil) end, -2, "an unknown class"},
  {function() return call(12, "answer", nil) end, -2, "a number names no class"},
  {function() return call("BridgeFake", "", nil) end, -3, "an empty method name"},
  {function() return call("BridgeFake", "an swer", nil) end, -3, "a name no selector can be made of"},
  {function() return call("BridgeFake", "fail", nil) end, -4, "a method that throws"},
  {function() return call("BridgeFake", "missing", nil) end, -5, "a method the class lacks"},
  {function() return call("BridgeFake", "answer", {}) end, -5, "a table asks for answer:, which is not there"},
  {function() return call("BridgeFake", "echo", 1) end, -5, "echo without a table is not echo:"},
}
for _, case in ipairs(failures) do
  local ok, code = case[1]()
  t.eq(ok, false, case[3])
  t.eq(code, case[2], case[3] .. ": code")
end
t.eq(select("#", call("BridgeFake")), 2, "a failure always gives two results")

t.clearLog()
call("BridgeFake", "fail", nil)
t.eq(#t.logged("EXCEPTION THROW: refused"), 1, "a thrown error is logged with its text")

-- Results.
local results = {
  {"nothing", nil},
  {"answer", 42},
  {"flag", true},
  {"tenth", 0.1},  -- a double crosses whole, not narrowed to float
  {"text", "hello"},
  {"list", "(1, two)"},  -- an array arrives as its text
}
for _, case in ipairs(results) do
  local ok, value = call("BridgeFake", case[1], "ignored: not a table")
  t.eq(ok, true, case[1] .. " succeeds")
  t.eq(value, case[2], case[1] .. " result")
end

local ok, nested = call("BridgeFake", "nested", nil)
t.eq(ok, true, "nested succeeds")
t.eq(type(nested), "table", "a dictionary arrives as a table")
t.eq(nested.level, 1, "outer entry")
t.eq(nested.inner.level, 2, "a nested dictionary is a nested table")

-- A table becomes the dictionary of the method named with a trailing colon.
local echoed
ok, echoed = call("BridgeFake", "echo", {name = "a", count = 3, ratio = 0.1, flag = true, [7] = "seven",
  skipped = {1, 2}, also = t})
t.eq(ok, true, "echo: succeeds")
t.eq(echoed.name, "a", "string entry")
t.eq(echoed.count, 3, "number entry")
t.eq(echoed.ratio, 0.1, "numbers cross as doubles")
t.eq(echoed.flag, true, "boolean entry")
t.eq(echoed["7"], "seven", "a number key becomes its text")
t.eq(echoed.skipped, nil, "tables do not cross")
t.eq(echoed.also, nil, "nor does a table used as a module")

-- Script functions: an id that native code keeps, calls and releases.
local retains = "lua_bridge_function_id_retain"
local before = t.registryCount(retains)
local heard = {}
local function callback(value) heard[#heard + 1] = value end
local firstOk, id = call("BridgeFake", "keep", {callback = callback})
t.eq(firstOk, true, "keep: succeeds")
t.eq(type(id), "number", "a function crosses as its id")
t.check(id > 0, "ids are positive")
t.eq(t.registryCount(retains), before + 1, "the function is retained for native code")
local fireOk, called = call("BridgeFake", "fire", nil)
t.eq(fireOk and called, true, "native code calls the kept function")
t.eq(heard[1], "fired", "with the value native code gave")
t.eq(t.registryCount(retains), before, "native code's release lets the function go")
ok, called = call("BridgeFake", "fire", nil)
t.eq(called, false, "a released id calls nothing")
t.eq(#heard, 1, "the function heard one call")

-- The same function handed over twice keeps its id and needs two releases.
local _, again = call("BridgeFake", "keep", {callback = callback})
local _, third = call("BridgeFake", "keep", {callback = callback})
t.eq(third, again, "one id per function")
call("BridgeFake", "fire", nil)
t.eq(t.registryCount(retains), before + 1, "one release of two leaves it held")
