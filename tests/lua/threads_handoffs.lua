-- Work that threads hand to the main thread while the script replaces the director's
-- scheduler after every step: a console command written in Lua, sent 200 times over a real
-- connection on 127.0.0.1, runs every time and once; texture loads asked before a swap and
-- after another one are answered. `make tsan` runs this under ThreadSanitizer too.
local t = require "gxtest"
local socket = require "socket"

local director = cc.Director:getInstance()
local console = director:getConsole()

local function swap()
  director:setScheduler(cc.Scheduler:new())
end

-- Steps frames until the condition holds; false after 20 seconds.
local function frameUntil(condition)
  -- On the clock, not a count of frames: the other thread may be slow on a busy machine.
  local deadline = socket.gettime() + 20
  while socket.gettime() < deadline do
    if condition() then return true end
    t.frames(1)
    socket.sleep(0.001)
  end
  return condition()
end

-- A free port: bind one, note it, let it go.
local probe = assert(socket.bind("127.0.0.1", 0))
local _, port = probe:getsockname()
probe:close()
t.check(console:listenOnTCP(port), "the console listens")
local client = socket.tcp()
client:settimeout(5)
assert(client:connect("127.0.0.1", port))

local runs = {}
console:addCommand({name = "count", help = "counts its argument"}, function(fd, args)
  local n = tonumber(args)
  runs[n] = (runs[n] or 0) + 1
end)

local commands = 200
for i = 1, commands do
  assert(client:send("count " .. i .. "\n"))
  -- Give the console thread the time to hand the command over before the swap.
  socket.sleep(0.002)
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
