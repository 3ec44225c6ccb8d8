-- Work that threads hand to the main thread while the script replaces the director's
-- scheduler after every step: a console command written in Lua, sent 200 times over a real
-- connection on 127.0.0.1, runs every time and once; texture loads asked before a swap and
-- after another one are answered. `make tsan` runs this under ThreadSanitizer too.
local t = require "gxtest"
local console_client = require "console_client"
local socket = require "socket"
local native = require "gxtest.native"

local director = cc.Director:getInstance()
local console = director:getConsole()

local function swap()
  director:setScheduler(cc.Scheduler:new())
end

-- Steps frames until the condition holds; false after 20 seconds. On the clock, not a count
-- of frames: the other thread may be slow on a busy machine.
local function frameUntil(condition)
  return t.waitFor(condition, 20)
end

-- Waits, running no frame, until a thread handed a task to the next frame; false after 20
-- seconds (a bound for a stuck thread).
local function handedOver()
  local deadline = socket.gettime() + 20
  while native.waitingFrameTasks() == 0 do
    if socket.gettime() > deadline then return false end
    socket.sleep(0.001)
  end
  return true
end

local client = console_client.connect(console)

local runs = {}
console:addCommand({name = "count", help = "counts its argument"}, function(fd, args)
  local n = tonumber(args)
  runs[n] = (runs[n] or 0) + 1
end)

local commands = 200
for i = 1, commands do
  assert(client:send("count " .. i .. "\n"))
  -- The console thread has handed the command over when the swap comes.
  t.check(handedOver(), "command " .. i .. " was handed to the frame")
  swap()
  t.check(frameUntil(function() return runs[i] ~= nil end), "command " .. i .. " ran after a swap")
end
t.frames(3)
local once = 0
for i = 1, commands do
  if runs[i] == 1 then once = once + 1 end
end
t.eq(once, commands, "every command ran exactly once")

-- Texture loads: one asked before a swap, one after another swap.
local dataDir = debug.getinfo(1, "S").source:match("^@(.*)/") .. "/../data"
local cache = director:getTextureCache()
local answers = {}
cache:addImageAsync(dataDir .. "/image/rgba.png", function(texture) answers[#answers + 1] = tolua.type(texture) end)
swap()
t.check(frameUntil(function() return #answers == 1 end), "the load asked before the swap is answered")
swap()
cache:addImageAsync(dataDir .. "/image/grey.png", function(texture) answers[#answers + 1] = tolua.type(texture) end)
t.check(frameUntil(function() return #answers == 2 end), "the load asked after a swap is answered")
t.eq(answers[1], "cc.Texture2D", "the first answer is a texture")
t.eq(answers[2], "cc.Texture2D", "the second answer is a texture")

client:close()
console:stop()
