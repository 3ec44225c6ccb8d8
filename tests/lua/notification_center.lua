-- The notification centre as the script host reads it: a notification of a name goes to the
-- script function of the first observer of that name, with the name as its one argument.
local t = require "gxtest"

local heard = {}
local first = t.observe("level done", function(name)
  heard[#heard + 1] = name
  return 7
end)
local second = t.observe("level done", function() heard[#heard + 1] = "second" return 9 end, t.newNode())
t.check(first ~= 0 and second ~= 0 and first ~= second, "each observer holds its own function")

t.eq(t.observerHandler("level done"), first, "the first observer of the name")
t.eq(t.notify("level done"), 7, "the function's result")
t.eq(table.concat(heard, ","), "level done", "called once, with the name, and only the first observer")

local cases = {
  { "", "an empty name" },
  { "level lost", "a name nobody observes" },
  { "Level Done", "names are compared exactly" },
}
for _, case in ipairs(cases) do
  t.eq(t.observerHandler(case[1]), 0, case[2] .. ": no handler")
  t.eq(t.notify(case[1]), 0, case[2] .. ": nothing called")
end
t.eq(#heard, 1, "nothing else was called")

-- Once the first observer goes, the next observer of the name is found.
t.unobserve("level done")
t.eq(t.observerHandler("level done"), second, "the next observer")
t.eq(t.notify("level done"), 9, "its function answers")

-- A C++ observer of a name has no script function: when it comes first, nothing is called.
local target = t.newNode()
t.observeNatively("paused", target)
t.observe("paused", function() error("not reached") end, t.newNode())
t.eq(t.observerHandler("paused"), 0, "the first observer of the name is a C++ one")
t.eq(t.notify("paused"), 0, "so nothing is called")
t.unobserve("paused", target, true)
t.check(t.observerHandler("paused") ~= 0, "without it the script observer is found")

-- A function that raises is the engine's logged script error, and answers 0.
t.observe("broken", function() error("the observer's fault") end)
t.clearLog()
t.eq(t.notify("broken"), 0, "a failing function answers 0")
t.check(#t.logged("the observer's fault") > 0, "its error is logged")
