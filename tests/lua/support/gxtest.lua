-- The helper every script test requires: checks that name the test's file and line when
-- they fail, and the engine around the test (frames, input, pixels, log, collection).
--
--   local t = require "gxtest"
--   t.eq(actual, expected, "what it is")
--
-- A failed check raises an error at the caller's line and is also recorded, so a check that
-- fails inside a handler the engine called (whose error the engine only logs) still fails
-- the test.
local native = require "gxtest.native"

local t = {}

-- Where the check was called from: "file:line".
local function caller(level)
  local info = debug.getinfo(level + 1, "Sl")
  if not info then return "?" end
  return info.short_src .. ":" .. tostring(info.currentline)
end

local function fail(message, level)
  local text = caller(level + 1) .. ": " .. message
  native.fail(text)
  error(text, 0)
end

local function describe(value)
  if type(value) == "string" then return string.format("%q", value) end
  return tostring(value)
end

function t.check(condition, message)
  if not condition then fail(message or "check failed", 2) end
  native.pass()
end

function t.eq(actual, expected, message)
  if actual ~= expected then
    fail(string.format("%s: expected %s, got %s", message or "eq", describe(expected), describe(actual)), 2)
  end
  native.pass()
end

function t.near(actual, expected, tolerance, message)
  if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
    fail(string.format("%s: expected %s within %s, got %s", message or "near", describe(expected),
      describe(tolerance), describe(actual)), 2)
  end
  native.pass()
end

-- Calls fn, which must raise an error whose text contains `pattern` (plain text).
function t.raises(fn, pattern, message)
  local ok, err = pcall(fn)
  if ok then fail((message or "raises") .. ": no error raised", 2) end
  if pattern and not tostring(err):find(pattern, 1, true) then
    fail(string.format("%s: error %s does not contain %s", message or "raises", describe(tostring(err)),
      describe(pattern)), 2)
  end
  native.pass()
end

-- Runs frames (and with them what other threads handed to the main thread) until done()
-- holds or `seconds` (60 by default) passed; returns done(). The limit only ends a run whose
-- answer never comes: a sanitized build on a loaded machine takes many times the usual time.
function t.waitFor(done, seconds)
  local socket = require "socket"
  local deadline = socket.gettime() + (seconds or 60)
  while not done() and socket.gettime() < deadline do
    t.frames(1)
    socket.sleep(0.005)
  end
  return done()
end

-- Runs `work` inside a frame, from a function of the director's scheduler (so after the update
-- and before the visit and the render), and returns once that frame is drawn and its pool
-- cleared; `what` names the case in the failure when the function never runs.
function t.insideAFrame(what, work)
  local scheduler = cc.Director:getInstance():getScheduler()
  local ran = false
  local entry
  entry = scheduler:scheduleScriptFunc(function()
    scheduler:unscheduleScriptEntry(entry)
    ran = true
    work()
  end, 0, false)
  t.check(t.waitFor(function() return ran end), what .. ": the scheduled function ran")
end

-- The log lines since the last clearLog() that contain `text` (plain).
function t.logged(text)
  local found = {}
  for _, line in ipairs(native.log()) do
    if line:find(text, 1, true) then found[#found + 1] = line end
  end
  return found
end

t.frames = native.frames              -- frames(n)
t.touch = native.touch                -- touch(phase, id, x, y, ...), view pixels from top-left
t.key = native.key                    -- key(code, pressed)
t.accelerate = native.accelerate      -- accelerate(x, y, z, timestamp)
t.pixel = native.pixel                -- pixel(x, y) -> r, g, b, a; GL coordinates
t.log = native.log                    -- log() -> lines
t.clearLog = native.clearLog
t.collect = native.collect            -- garbage collection and the autorelease pool drained
t.registryCount = native.registryCount
t.emptied = native.emptied            -- emptied(type) -> a userdata of that class holding no object
t.scene = native.scene
-- limitMemory(extraBytes): the state may hold at most what it holds now and that much more;
-- limitMemory(): no bound.
t.limitMemory = native.limitMemory
t.drawCalls = native.drawCalls        -- drawCalls() -> the draw calls of the last frame
-- Text input through the view, as the window's input method hands it over.
t.typeText = native.typeText          -- typeText(text); a line feed is the return key
t.backspace = native.backspace
t.preedit = native.preedit            -- preedit(text [, caret]): the composition
t.commit = native.commit              -- commits the composition
t.paste = native.paste                -- paste(text): the clipboard's text
t.keyboardShown = native.keyboardShown  -- keyboardShown() -> whether the keyboard is up

-- Engine objects, until the generated bindings make them.
t.newNode = native.newNode
t.newForeignNode = native.newForeignNode      -- a node of a class no binding registers
t.newLayer = native.newLayer
t.timelineCache = native.timelineCache        -- the shared ccs.ActionTimelineCache
t.protectedChildren = native.protectedChildren  -- protectedChildren(node) -> its protected children
t.addChild = native.addChild                  -- addChild(parent, child [, tag])
t.removeFromParent = native.removeFromParent  -- removeFromParent(node, ...) -> ...
t.enableTouch = native.enableTouch            -- enableTouch(layer, allAtOnce)
t.enableKeyboard = native.enableKeyboard
t.enableAccelerometer = native.enableAccelerometer
t.menuItemActivated = native.menuItemActivated  -- menuItemActivated(node, tag) -> result
t.controlEvent = native.controlEvent            -- controlEvent(object, mask) -> result
t.namedEvent = native.namedEvent                -- namedEvent(fn, name [, source [, className]]) -> result
-- The notification centre, which no binding reaches.
t.observe = native.observe                      -- observe(name, fn [, target]) -> handler id
t.observeNatively = native.observeNatively      -- observeNatively(name, target): a C++ observer
t.unobserve = native.unobserve                  -- unobserve(name [, target [, native]])
t.notify = native.notify                        -- notify(name) -> the script engine's answer
t.observerHandler = native.observerHandler      -- observerHandler(name) -> handler id
t.width, t.height = 160, 120

-- The path of a fixture under tests/data ("sprite/sheet.png"), for a test in tests/lua.
function t.data(name)
  local testDir = debug.getinfo(2, "S").source:match("^@(.*/)") or "./"
  return testDir .. "../data/" .. name
end

-- How many pixels of the rectangle (x0, y0)-(x1, y1), GL coordinates, have a red above half.
function t.lit(x0, y0, x1, y1)
  local count = 0
  for y = y0, y1 do
    for x = x0, x1 do
      if native.pixel(x, y) > 128 then count = count + 1 end
    end
  end
  return count
end

-- A draw node over a black layer, both added to `parent`, and drawn(fn): clears the draw
-- node, lets fn draw on it and renders one frame.
function t.canvas(parent)
  local background = cc.LayerColor:create({ r = 0, g = 0, b = 0, a = 255 })
  parent:addChild(background)
  local canvas = cc.DrawNode:create()
  parent:addChild(canvas)
  local function drawn(draw)
    canvas:clear()
    draw(canvas)
    t.frames(1)
  end
  return canvas, drawn, background
end

return t
