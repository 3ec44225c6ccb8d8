-- Outside data that the script's memory cannot hold, under a bound on the Lua state's memory
-- (the test harness's allocator limit, set by t.limitMemory): a web socket message, text or
-- binary, is either delivered or ends its connection (1009) with the close function run and no
-- later message delivered, never a panic that ends the process nor a message lost unseen; an
-- XMLHttpRequest body that cannot become its table raises Lua's memory error in the script that
-- reads it, and the log names the response. The peers run on 127.0.0.1 and stop at the end.
local t = require "gxtest"
local socket = require "socket"
local http_peer = require "http_peer"

local here = debug.getinfo(1, "S").source:sub(2):match("(.*/)")
local python = "'" .. (os.getenv("GX_PYTHON3") or "python3") .. "'"
local wsLogPath = os.tmpname()
local wsPeer = io.popen(python .. " '" .. here .. "../net/peers/ws_peer.py' --no-stdin --max-seconds 300 --log '"
  .. wsLogPath .. "'", "r")
local wsPort = tonumber((wsPeer:read("*l") or ""):match("^PORT (%d+)$"))
t.check(wsPort ~= nil, "the web socket peer started")

-- Two bodies for the HTTP peer, in the folder of temporary files it serves.
local largeBodyPath, smallBodyPath = os.tmpname(), os.tmpname()
local function write(path, bytes)
  local file = io.open(path, "wb")
  file:write(bytes)
  file:close()
end
write(largeBodyPath, string.rep("\255", 2 * 1024 * 1024))
write(smallBodyPath, "\0A\255")
local root = largeBodyPath:match("(.*)/")
local httpPeer = io.popen(python .. " '" .. here .. "../net/peers/http_peer.py' --no-stdin --max-seconds 300 --root '"
  .. root .. "'", "r")
local httpPort = tonumber((httpPeer:read("*l") or ""):match("^PORT (%d+)$"))
t.check(httpPort ~= nil, "the HTTP peer started")

local waitFor = t.waitFor
-- What the script may hold beyond what it holds when the bound is set: more than any small
-- message needs, less than a 12 MiB string or the table of 2 MiB of bytes (16 MiB).
local margin = 8 * 1024 * 1024

local function peerCloses()
  local found = {}
  local file = io.open(wsLogPath, "r")
  if not file then return found end
  for line in file:lines() do
    if line:sub(1, 6) == "CLOSE " then found[#found + 1] = line end
  end
  file:close()
  return found
end

-- Runs `body` with the script's memory bounded, collecting as it goes (a full collection
-- whenever the heap has grown at all) so that garbage does not count against the bound.
local function bounded(body)
  local pause = collectgarbage("setpause", 100)
  t.limitMemory(margin)
  local ok, err = pcall(body)
  t.limitMemory()
  collectgarbage("setpause", pause)
  if not ok then error(err, 0) end
end

local function run()
-- Messages over one connection each: the first either reaches the message function or ends the
-- connection; in the second case the small message after it never arrives.
do
  local cases = {
    { path = "/stream?sizes=12582912,5", lost = "a text message of 12582912 bytes" },
    { path = "/stream?binary=1&sizes=2097152,5", lost = "a binary message of 2097152 bytes" },
    { path = "/stream?sizes=5,5", delivered = { "aaaaa", "bbbbb" } },
    { path = "/stream?binary=1&sizes=5", delivered = { { 97, 97, 97, 97, 97 } } },
  }
  for _, case in ipairs(cases) do
    local what = case.path
    t.clearLog()
    local closesBefore = #peerCloses()
    local seen = { messages = {}, closed = 0 }
    bounded(function()
      local ws = cc.WebSocket:create("ws://127.0.0.1:" .. wsPort .. case.path)
      local socketOf = setmetatable({ ws }, { __mode = "v" })
      ws:registerScriptHandler(function(message) seen.messages[#seen.messages + 1] = message end, 1)
      ws:registerScriptHandler(function()
        seen.closed = seen.closed + 1
        seen.stateWhenClosed = socketOf[1] and socketOf[1]:getReadyState()
      end, 2)
      if case.lost then
        t.check(waitFor(function() return seen.closed == 1 end), what .. ": the close function ran")
      else
        t.check(waitFor(function() return #seen.messages == #case.delivered end), what .. ": delivered")
        ws:close()
      end
    end)
    t.eq(seen.closed, 1, what .. ": closed once")
    if case.lost then
      t.eq(#seen.messages, 0, what .. ": neither the lost message nor the one after it arrived")
      t.eq(seen.stateWhenClosed, 3, what .. ": closed when the close function ran")
      t.eq(#t.logged("websocket: " .. case.lost .. " from 127.0.0.1 could not reach the script (not enough memory): "
        .. "connection closed (1009)"), 1, what .. ": the reason is in the log")
      t.check(waitFor(function() return #peerCloses() > closesBefore end, 20), what .. ": the peer heard the close")
      t.eq(peerCloses()[#peerCloses()], "CLOSE code=1009", what .. ": the peer heard why")
    else
      for i, expected in ipairs(case.delivered) do
        if type(expected) == "table" then
          t.eq(type(seen.messages[i]), "table", what .. ": a table")
          t.eq(table.concat(seen.messages[i], ","), table.concat(expected, ","), what .. ": its bytes")
        else
          t.eq(seen.messages[i], expected, what .. ": message " .. i)
        end
      end
    end
  end
end

-- A response body read as the table of its bytes (response type 1) or as its string.
do
  local function fetched(path)
    local xhr = cc.XMLHttpRequest:new()
    xhr:retain()
    local answered = false
    xhr:registerScriptHandler(function() answered = true end)
    xhr:open("GET", "http://127.0.0.1:" .. httpPort .. "/files/" .. path)
    xhr.responseType = 1
    xhr:send()
    t.check(waitFor(function() return answered end), path .. ": answered")
    t.eq(xhr.status, 200, path .. ": status")
    return xhr
  end
  local large = fetched(largeBodyPath:match(".*/(.*)"))
  local small = fetched(smallBodyPath:match(".*/(.*)"))
  t.clearLog()
  local tableRead, tableError, text, smallTable
  bounded(function()
    tableRead, tableError = pcall(function() return large.response end)
    text = large.responseText
    smallTable = small.response
  end)
  t.eq(tableRead, false, "2 MiB as a table do not fit")
  t.check(tostring(tableError):find("not enough memory", 1, true), "Lua's memory error: " .. tostring(tableError))
  t.eq(#t.logged("XMLHttpRequest: the response of 2097152 bytes from http://127.0.0.1:" .. httpPort
    .. "/files/" .. largeBodyPath:match(".*/(.*)") .. " could not reach the script as a table (not enough memory)"),
    1, "the log names the response")
  t.eq(#text, 2 * 1024 * 1024, "the same body as a string fits")
  t.eq(table.concat(smallTable, ","), "0,65,255", "a small body's table")
  t.eq(#large.response, 2 * 1024 * 1024, "without the bound the table is whole")
  large:release()
  small:release()
end
end

local ok, err = pcall(run)
t.limitMemory()
local quit = socket.tcp()
if quit:connect("127.0.0.1", wsPort) then quit:send("GET /quit HTTP/1.1\r\n\r\n") end
quit:close()
wsPeer:close()
http_peer.stop(httpPeer, httpPort)
os.remove(wsLogPath)
os.remove(largeBodyPath)
os.remove(smallBodyPath)
t.check(ok, tostring(err))
