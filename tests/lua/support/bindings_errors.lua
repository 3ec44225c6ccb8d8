-- The error texts of the generated bindings, for the bindings_*.lua tests.
--
--   local errors = require "bindings_errors"
--   t.eq(errors.of(fn, ...), errors.member("cc.Node:setRotation", 0, 1))
local t = require "gxtest"

local errors = {}

-- The message of the error fn raises (which must raise), without the "chunk:line: " a Lua
-- caller adds in front.
function errors.of(fn, ...)
  local ok, err = pcall(fn, ...)
  t.check(not ok, "an error is raised")
  return (tostring(err):gsub("^.-:%d+: ", ""))
end

-- The wrong-count texts: members and constructors end with a blank and a line break,
-- statics of one engine function with a line break and a blank, overloaded statics with
-- neither.
local function count(ending)
  return function(display, argc, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d%s", display, argc, expected, ending)
  end
end
errors.member = count(" \n")
errors.static = count("\n ")
errors.overloadedStatic = count("")

function errors.invalid(wrapper)
  return "invalid arguments in function '" .. wrapper .. "'"
end

function errors.receiver(wrapper)
  return "invalid 'self' in function '" .. wrapper .. "'"
end

return errors
