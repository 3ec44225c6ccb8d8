-- "cc.WebSocket" against the web socket test peer, which this script starts on 127.0.0.1 and
-- which it stops at its end: the functions of kinds 0 to 3, text and
-- binary messages both ways (the peer's frame log), a fragmented message, close, what a script
-- sees of the connections the engine ends itself (too big a message, too much waiting, a close
-- frame or a frame that breaks the protocol) or that the server drops, a message with a ping
-- between its fragments, what the peer gets when a script closes a socket
-- or lets it go right after sending, the protocol lists, the argument errors, and a socket that
-- Lua's collector takes while it is open.
local t = require "gxtest"
local socket = require "socket"

local here = debug.getinfo(1, "S").source:sub(2):match("(.*/)")
-- The interpreter the test run names (ctest sets it), else the first on the PATH.
local python = "'" .. (os.getenv("GX_PYTHON3") or "python3") .. "'"
local logPath = os.tmpname()
local peer = io.popen(python .. " '" .. here .. "../net/peers/ws_peer.py' --no-stdin --max-seconds 300 --log '"
  .. logPath .. "'", "r")
local port = tonumber((peer:read("*l") or ""):match("^PORT (%d+)$"))
t.check(port ~= nil, "the peer started")
local base = "ws://127.0.0.1:" .. tostring(port)

local waitFor = t.waitFor

-- The peer's log lines that begin with `kind` ("HANDSHAKE", "FRAME", "CLOSE", "END").
local function peerLines(kind)
  local lines = {}
  local file = io.open(logPath, "r")
  if not file then return lines end
  for line in file:lines() do
    if line:sub(1, #kind + 1) == kind .. " " then lines[#lines + 1] = line end
  end
  file:close()
  return lines
end

local function lastLine(kind)
  local lines = peerLines(kind)
  return lines[#lines]
end

-- A socket with functions for kinds 0 to 3 that record what they get.
local function watched(ws)
  local seen = { opened = {}, messages = {}, closed = {}, failed = 0 }
  -- Weak, so that the functions do not keep the socket from the collector.
  local socketOf = setmetatable({ ws }, { __mode = "v" })
  ws:registerScriptHandler(function(...) seen.opened[#seen.opened + 1] = { ... } end, 0)
  ws:registerScriptHandler(function(message) seen.messages[#seen.messages + 1] = message end, 1)
  ws:registerScriptHandler(function(...)
    seen.closed[#seen.closed + 1] = { ... }
    seen.stateWhenClosed = socketOf[1] and socketOf[1]:getReadyState()
  end, 2)
  ws:registerScriptHandler(function() seen.failed = seen.failed + 1 end, 3)
  return ws, seen
end

-- Lets the peer answer the handshakes it holds under `key` ("/hold?key=<key>").
local function release(key)
  local tcp = socket.tcp()
  t.check(tcp:connect("127.0.0.1", port), "the peer takes the release")
  tcp:send("GET /release?key=" .. key .. " HTTP/1.1\r\n\r\n")
  tcp:close()
end

local function run()
-- Open, messages both ways, close. The peer holds its answer to the handshake until the
-- script lets it go, so the socket is connecting (0) until then, however fast its thread.
do
  local ws, seen = watched(cc.WebSocket:create(base .. "/hold?key=open"))
  t.eq(ws:getReadyState(), 0, "connecting")
  t.frames(3)
  t.eq(#seen.opened, 0, "not open before the peer answered")
  release("open")
  t.check(waitFor(function() return #seen.opened == 1 end), "opened")
  t.eq(#seen.opened[1], 1, "the open function gets one argument")
  t.eq(seen.opened[1][1], "", "the empty string")
  t.eq(ws:getReadyState(), 1, "open")
  -- (The release may reach the peer before the handshake it releases.)
  local offered = table.concat(peerLines("HANDSHAKE"), "\n")
  t.check(offered:find("HANDSHAKE /hold?key=open protocols=default-protocol", 1, true) ~= nil,
    "no list offers default-protocol: " .. offered)

  ws:sendString("h\195\169llo")
  t.check(waitFor(function() return #seen.messages == 1 end), "text echoed")
  t.eq(seen.messages[1], "h\195\169llo", "a text message is a string of its exact bytes")
  t.eq(lastLine("FRAME"), "FRAME opcode=1 fin=1 mask=1 length=6", "a string without a zero byte goes as text")

  ws:sendString("\0\128\255")
  t.check(waitFor(function() return #seen.messages == 2 end), "binary echoed")
  t.eq(lastLine("FRAME"), "FRAME opcode=2 fin=1 mask=1 length=3", "a zero byte inside makes it binary")
  t.eq(type(seen.messages[2]), "table", "a binary message is a table")
  t.eq(#seen.messages[2], 3, "of its bytes")
  t.eq(seen.messages[2][1], 0, "byte 1")
  t.eq(seen.messages[2][2], 128, "byte 2")
  t.eq(seen.messages[2][3], 255, "byte 3")

  ws:sendString("")
  t.check(waitFor(function() return #seen.messages == 3 end), "empty text echoed")
  t.eq(seen.messages[3], "", "an empty text message is the empty string")
  t.eq(lastLine("FRAME"), "FRAME opcode=1 fin=1 mask=1 length=0", "sent as an empty text frame")

  -- The closed function runs inside close; a second close calls nothing.
  ws:close()
  t.eq(#seen.closed, 1, "closed before close returned")
  t.eq(seen.closed[1][1], "", "the closed function gets the empty string")
  t.eq(ws:getReadyState(), 3, "closed")
  ws:close()
  t.frames(3)
  t.eq(#seen.closed, 1, "a second close calls nothing")
  t.eq(seen.failed, 0, "kind 3 is never called")
end

-- A refused port: the error reaches no script function, the closed function runs once.
do
  local probe = socket.tcp()
  probe:bind("127.0.0.1", 0)
  local _, refused = probe:getsockname()
  probe:close()
  local ws, seen = watched(cc.WebSocket:create("ws://127.0.0.1:" .. refused .. "/"))
  t.check(waitFor(function() return #seen.closed == 1 end), "closed after the failure")
  t.frames(5)
  t.eq(#seen.opened, 0, "never opened")
  t.eq(#seen.closed, 1, "closed once")
  t.eq(seen.failed, 0, "the kind 3 function is never called")
  t.eq(seen.stateWhenClosed, 3, "closed when the close function runs")
  t.eq(ws:getReadyState(), 3, "and after")
end

-- A text message sent in two fragments with a character split between them: one valid string.
do
  local ws, seen = watched(cc.WebSocket:create(base .. "/raw?hex=010268c38004a96c6c6f"))
  t.check(waitFor(function() return #seen.messages == 1 end), "the fragmented message arrived")
  t.frames(10)
  t.eq(#seen.messages, 1, "one message for its two fragments")
  t.eq(seen.messages[1], "h\195\169llo", "whole, its split character too")
  ws:close()
end

-- The close frame the peer got from us after the `before` it had: `answer`.
local function peerHeard(before, answer, what)
  t.check(waitFor(function() return #peerLines("CLOSE") > before end, 10), what .. ": the peer heard why")
  t.eq(lastLine("CLOSE"), answer, what)
end

-- The close function ran with the state at 3, and a close of the script's own calls it no more.
local function closedOnce(ws, seen, what)
  t.eq(seen.stateWhenClosed, 3, what .. ": closed when the close function runs")
  ws:close()
  t.frames(3)
  t.eq(#seen.closed, 1, what .. ": the close function ran once")
  t.eq(ws:getReadyState(), 3, what .. ": closed")
end

-- Connections the engine ends because the peer broke a rule: the peer is told why, the close
-- function runs once, and the state is 3 when it runs and after.
do
  local cases = {
    { "/stream?fragments=17&size=1048576", "CLOSE code=1009", "17 fragments of 1 MiB, one message above 16 MiB" },
    { "/raw?hex=88021388", "CLOSE code=1002", "a close frame with status 5000" },
    { "/raw?hex=880103", "CLOSE code=1002", "a close frame of one byte" },
  }
  for _, case in ipairs(cases) do
    local path, answer, what = case[1], case[2], case[3]
    local before = #peerLines("CLOSE")
    local ws, seen = watched(cc.WebSocket:create(base .. path))
    t.check(waitFor(function() return #seen.closed == 1 end), what .. ": closed")
    peerHeard(before, answer, what)
    t.eq(#seen.messages, 0, what .. ": no message")
    closedOnce(ws, seen, what)
  end
end

-- Every connection the peer saw so far has ended.
local function peerIdle()
  return waitFor(function() return #peerLines("END") == #peerLines("HANDSHAKE") end, 20)
end

-- The frames and close statuses the peer logged for the connection to `path`, once it ended
-- (the peer serves one connection at a time here).
local function connectionLines(path)
  t.check(waitFor(function() return lastLine("END") == "END " .. path end, 20), path .. ": the connection ended")
  local lines, inside = {}, false
  local file = io.open(logPath, "r")
  for line in file:lines() do
    if line:sub(1, #path + 11) == "HANDSHAKE " .. path .. " " then
      inside = true
    elseif inside and (line:sub(1, 6) == "FRAME " or line:sub(1, 6) == "CLOSE ") then
      lines[#lines + 1] = line
    end
  end
  file:close()
  return table.concat(lines, "\n")
end

-- A script that sends three messages in its open function and closes the socket there, or
-- lets the socket go to the collector without closing it: the peer gets the three whole (the
-- long one in pieces), then a close frame with 1000. The closed function runs inside close.
do
  local expected = table.concat({
    "FRAME opcode=1 fin=1 mask=1 length=3",
    "FRAME opcode=1 fin=1 mask=1 length=3",
    "FRAME opcode=1 fin=0 mask=1 length=2048",
    "FRAME opcode=0 fin=0 mask=1 length=2048",
    "FRAME opcode=0 fin=1 mask=1 length=904",
    "FRAME opcode=8 fin=1 mask=1 length=2",
    "CLOSE code=1000",
  }, "\n")
  for _, closes in ipairs({ true, false }) do
    local path = closes and "/echo?sendThenClose" or "/echo?sendThenDrop"
    t.check(peerIdle(), path .. ": the peer is idle")
    local ws, seen = watched(cc.WebSocket:create(base .. path))
    local socketOf = setmetatable({ ws }, { __mode = "v" })
    local ran, closedInside = false, nil
    ws:registerScriptHandler(function()
      local self = socketOf[1]
      self:sendString("one")
      self:sendString("two")
      self:sendString(string.rep("x", 5000))
      if closes then
        self:close()
        closedInside = #seen.closed
      end
      ran = true
    end, 0)
    t.check(waitFor(function() return ran end), path .. ": the open function ran")
    if closes then
      t.eq(closedInside, 1, path .. ": the closed function ran inside close")
      t.eq(ws:getReadyState(), 3, path .. ": closed")
    else
      ws = nil
      t.collect()
      t.eq(socketOf[1], nil, path .. ": collected")
      t.eq(#seen.closed, 0, path .. ": no script function runs while the socket goes")
    end
    t.eq(connectionLines(path), expected, path .. ": what the peer got")
  end
end

-- Frames that break the framing rules: the engine ends the connection and tells the peer why
-- (1002); the close function runs once, and what the frame carried never reaches the script.
do
  local cases = {
    { "8003616263", "a continuation with no message begun" },
    { "01036162638103646566", "a new message inside a fragmented one" },
    { "0900", "a fragmented ping" },
    { "897e007e", "a ping longer than 125 bytes" },
    { "827f8000000000000000", "a 64-bit length with its top bit set" },
    { "c10568656c6c6f", "reserved bits set on a text frame" },
    { "8380", "an unknown opcode" },
    { "818537fa213d5f9f4d5158", "a masked text frame" },
  }
  for _, case in ipairs(cases) do
    local hex, what = case[1], case[2]
    local before = #peerLines("CLOSE")
    local ws, seen = watched(cc.WebSocket:create(base .. "/raw?hex=" .. hex))
    t.check(waitFor(function() return #seen.closed == 1 end), what .. ": closed")
    peerHeard(before, "CLOSE code=1002", what)
    t.eq(#seen.messages, 0, what .. ": no message")
    closedOnce(ws, seen, what)
  end
end

-- A server that pings between the fragments of a message, and goes on only once its pong has
-- come: the message reaches the script whole, and every pong carried its ping's payload.
do
  local ws, seen = watched(cc.WebSocket:create(base .. "/ping?mode=between"))
  t.check(waitFor(function() return #seen.messages == 1 end), "the message arrived")
  t.eq(seen.messages[1], "hello", "whole, with the ping between its fragments answered")
  t.eq(lastLine("PONG"), (lastLine("PING"):gsub("^PING", "PONG")), "the pong carries the ping's payload")
  ws:close()
  t.eq(#seen.closed, 1, "closed once")
end

-- A server that ends the connection after the handshake without a close frame: the close
-- function runs once, with the state at 3, and no message.
do
  local ws, seen = watched(cc.WebSocket:create(base .. "/drop"))
  t.check(waitFor(function() return #seen.closed == 1 end), "closed after the drop")
  t.eq(#seen.opened, 1, "it had opened")
  t.eq(#seen.messages, 0, "no message")
  t.eq(seen.failed, 0, "the kind 3 function is never called")
  closedOnce(ws, seen, "dropped")
end

-- The cap on what waits for the main thread (16 MiB): 17 messages of 1 MiB arrive while no
-- frame runs. The connection ends; the close function runs once, whether the frames deliver
-- the close or the script closes the socket first, and the state ends at 3.
do
  for _, closeFirst in ipairs({ false, true }) do
    local what = closeFirst and "closed by the script" or "closed by the frames"
    local before = #peerLines("CLOSE")
    local ws, seen = watched(cc.WebSocket:create(base .. "/stream?messages=17&size=1048576"))
    local deadline = socket.gettime() + 60
    while ws:getReadyState() < 2 and socket.gettime() < deadline do socket.sleep(0.005) end
    t.check(ws:getReadyState() >= 2, what .. ": the cap ended the connection")
    if closeFirst then
      ws:close()
      t.eq(#seen.closed, 1, what .. ": the close function ran inside close")
    else
      t.check(waitFor(function() return #seen.closed == 1 end), what .. ": the close function ran")
      t.check(#seen.messages < 17, what .. ": not every message arrived")
      peerHeard(before, "CLOSE code=1008", what)
    end
    closedOnce(ws, seen, what)
  end
end

-- The protocol lists the creating functions offer.
do
  local function offered(ws)
    local _, seen = watched(ws)
    t.check(waitFor(function() return #seen.opened == 1 end), "opened")
    local line = lastLine("HANDSHAKE")
    ws:close()
    return line
  end
  t.eq(offered(cc.WebSocket:createByAProtocol(base .. "/echo", "chat")), "HANDSHAKE /echo protocols=chat", "one protocol")
  local array = CCArray:create()
  array:addObject(CCString:create("p1"))
  array:addObject(CCString:create("p2"))
  t.eq(offered(cc.WebSocket:createByProtocolArray(base .. "/echo", array)), "HANDSHAKE /echo protocols=p1, p2",
    "an array of two")
  t.eq(offered(cc.WebSocket:createByProtocolArray(base .. "/echo", CCArray:create())),
    "HANDSHAKE /echo protocols=default-protocol", "an empty array offers default-protocol")
end

-- A userdata without its object, and arguments of the wrong kind.
do
  t.eq(cc.WebSocket.getReadyState(t.emptied("cc.WebSocket")), -1, "no object: -1")
  local ws = cc.WebSocket:create(base .. "/silent")
  t.raises(function() ws:sendString() end, "error in function 'sendString'.", "sendString without data")
  t.raises(function() ws:sendString({}) end, "error in function 'sendString'.", "sendString with a table")
  t.raises(function() ws:close(1) end, "error in function 'close'.", "close with an argument")
  t.raises(function() ws:getReadyState(1) end, "error in function 'getReadyState'.", "getReadyState")
  t.raises(function() cc.WebSocket:create() end, "error in function 'create'.", "create without a URL")
  t.raises(function() ws:registerScriptHandler(1, 0) end, "error in function 'registerScriptHandler'.",
    "registerScriptHandler without a function")
  ws:close()
end

-- The last reference to an open socket dropped: the next collection closes it without calling
-- a script function, and its function ids are released.
do
  t.collect()
  local functions = t.registryCount("toluafix_refid_function_mapping")
  local ws, seen = watched(cc.WebSocket:create(base .. "/echo?collected"))
  t.eq(t.registryCount("toluafix_refid_function_mapping"), functions + 4, "four functions stored")
  t.check(waitFor(function() return #seen.opened == 1 end), "opened")
  ws = nil
  t.collect()
  t.eq(#seen.closed, 0, "no script function runs while the socket goes")
  t.eq(t.registryCount("toluafix_refid_function_mapping"), functions, "no function id left")
  t.check(waitFor(function() return lastLine("END") == "END /echo?collected" end), "the connection ended")
end

-- Sockets whose functions refer to the socket, as scripts write them: once closed and their
-- close function ran, they let their functions go and the collector takes them. A thousand
-- open, echo and close cycles, twenty sockets at a time, leave no socket and no function
-- behind (and nothing of the sockets' threads for the leak check at the end).
do
  t.collect()
  local functions = t.registryCount("toluafix_refid_function_mapping")
  local live = setmetatable({}, { __mode = "k" })
  local cycles, together = 1000, 20
  local closed = 0
  for round = 1, cycles / together do
    for _ = 1, together do
      local ws = cc.WebSocket:create(base .. "/echo")
      live[ws] = true
      ws:registerScriptHandler(function() ws:sendString("ping") end, 0)
      ws:registerScriptHandler(function(message) if message == "ping" then ws:close() end end, 1)
      ws:registerScriptHandler(function() closed = closed + (ws:getReadyState() == 3 and 1 or 0) end, 2)
    end
    if not waitFor(function() return closed == round * together end, 30) then break end
  end
  t.eq(closed, cycles, "every cycle closed")
  -- The first collection runs the sockets' collectors, the second clears them from `live`.
  t.collect()
  t.collect()
  local left = 0
  for _ in pairs(live) do left = left + 1 end
  t.eq(left, 0, "no closed socket is left")
  t.eq(t.registryCount("toluafix_refid_function_mapping"), functions, "no function id left")
end
end

local ok, err = pcall(run)
local quit = socket.tcp()
if quit:connect("127.0.0.1", port) then quit:send("GET /quit HTTP/1.1\r\n\r\n") end
quit:close()
peer:close()
os.remove(logPath)
t.check(ok, tostring(err))
