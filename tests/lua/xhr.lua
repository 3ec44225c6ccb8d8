-- "cc.XMLHttpRequest" against the HTTP test peer, which this script starts on 127.0.0.1 and
-- stops at its end: the ".json" rule, bodies, joined headers, error answers, abort, the
-- response types, the wrong-count texts and a second exchange on one object.
local t = require "gxtest"
local socket = require "socket"

local here = debug.getinfo(1, "S").source:sub(2):match("(.*/)")
-- The interpreter the test run names (ctest sets it), else the first on the PATH.
local python = "'" .. (os.getenv("GX_PYTHON3") or "python3") .. "'"
local peerLogPath = os.tmpname()
local peer = io.popen(python .. " '" .. here .. "../net/peers/http_peer.py' --no-stdin --max-seconds 120 --log '"
                      .. peerLogPath .. "'", "r")
local port = tonumber((peer:read("*l") or ""):match("^PORT (%d+)$"))
t.check(port ~= nil, "the peer started")
local base = "http://127.0.0.1:" .. tostring(port)

local waitFor = t.waitFor

-- The peer's lines that begin with `prefix` ("GET /endless", "GONE /endless").
local function peerLines(prefix)
  local found = 0
  local file = io.open(peerLogPath, "r")
  if not file then return 0 end
  for line in file:lines() do
    if line:sub(1, #prefix) == prefix then found = found + 1 end
  end
  file:close()
  return found
end

-- One exchange; returns the object (retained: the caller releases it) and the calls seen.
local function exchange(method, path, body, setup)
  local xhr = cc.XMLHttpRequest:new()
  xhr:retain()
  local calls = { n = 0 }
  xhr:registerScriptHandler(function(...)
    calls.n = calls.n + 1
    calls.args = { ... }
  end)
  xhr:open(method, base .. path)
  if setup then setup(xhr) end
  if body ~= nil then xhr:send(body) else xhr:send() end
  t.check(waitFor(function() return calls.n > 0 end, 60), "answer to " .. path)
  return xhr, calls
end

local function run()
-- ".json" at the end of a URL of at least 6 bytes selects response type 4.
do
  local xhr, calls = exchange("GET", "/json/data.json")
  t.eq(xhr.responseType, 4, "a .json URL")
  t.eq(xhr.readyState, 4, "done")
  t.eq(xhr.status, 200, "status")
  t.eq(xhr.statusText, "200 OK", "status text")
  t.eq(xhr.response, "{}", "type 4 gives the text once done")
  t.eq(#calls.args, 1, "the function gets one argument")
  t.eq(calls.args[1], "", "the empty string")
  xhr:release()
  for _, url in ipairs({ ".json", "http://127.0.0.1/DATA.JSON", "x.json?" }) do
    local other = cc.XMLHttpRequest:new()
    other:open("GET", url)
    t.eq(other.responseType, 0, "no type 4 for " .. url)
  end
  local six = cc.XMLHttpRequest:new()
  six:open("GET", "a.json")
  t.eq(six.responseType, 4, "six bytes are enough")
end

-- A POST body with a zero byte arrives whole; "Post" is no method the object knows.
do
  local xhr = exchange("POST", "/echo", "a\0b")
  t.check(xhr.responseText:find('"method": "POST"', 1, true), "method POST")
  t.check(xhr.responseText:find('"body": "610062"', 1, true), "the whole body: " .. xhr.responseText)
  xhr:release()
  local mixed = exchange("Post", "/echo", "abc")
  t.check(mixed.responseText:find('"method": "GET"', 1, true), "method value 4 goes as GET")
  t.check(mixed.responseText:find('"body": ""', 1, true), "and without the body")
  mixed:release()
  local empty = exchange("POST", "/echo", "")
  t.check(empty.responseText:find('"body": ""', 1, true), "the empty string sets no body")
  empty:release()
end

-- Two values of one name go as one line "a,b".
do
  local xhr = exchange("GET", "/echo", nil, function(x)
    x:setRequestHeader("X-Twice", "a")
    x:setRequestHeader("X-Twice", "b")
  end)
  t.check(xhr.responseText:find('["X-Twice", "a,b"]', 1, true), "joined: " .. xhr.responseText)
  t.eq(xhr:getResponseHeader("Content-Type"), " application/json", "the value keeps its blank")
  t.eq(xhr:getResponseHeader("X-Absent"), nil, "a name the answer did not carry")
  t.check(xhr:getAllResponseHeaders():find("Content-Type:  application/json\n", 1, true), "colon and two blanks")
  xhr:release()
end

-- A 404: status 0, ready state kept at 1, the status text of the answer, the function called.
do
  local xhr, calls = exchange("GET", "/status/404")
  t.eq(xhr.status, 0, "status")
  t.eq(xhr.readyState, 1, "ready state")
  t.eq(xhr.statusText, "404 Not Found", "status text")
  t.eq(calls.n, 1, "called once")
  t.eq(xhr.responseText, "", "body unchanged")
  t.check(xhr:getResponseHeader("Server") ~= nil, "headers filled")
  xhr:release()
end

-- "abort" before the answer: the function never runs.
do
  local xhr = cc.XMLHttpRequest:new()
  xhr:retain()
  local called = false
  xhr:registerScriptHandler(function() called = true end)
  xhr:open("GET", base .. "/delay/300/late")
  xhr:send()
  xhr:abort()
  t.eq(xhr.readyState, 0, "unsent after abort")
  local deadline = socket.gettime() + 1.5
  while socket.gettime() < deadline do
    t.frames(1)
    socket.sleep(0.01)
  end
  t.eq(called, false, "never called")
  xhr:release()
end

-- Response type 1: the bytes as a table; type 0 the same bytes as a string.
do
  local xhr = exchange("GET", "/json/bytes.bin?hex=0041ff", nil, function(x) x.responseType = 1 end)
  local bytes = xhr.response
  t.eq(type(bytes), "table", "a table")
  t.eq(#bytes, 3, "three bytes")
  t.eq(bytes[1], 0, "byte 1")
  t.eq(bytes[2], 65, "byte 2")
  t.eq(bytes[3], 255, "byte 3")
  xhr.responseType = 0
  t.eq(xhr.response, "\0A\255", "type 0")
  xhr:release()
end

-- Every byte value reaches the table as itself, whether the compiler builds it (its loop over
-- the bytes, long enough to be compiled) or the compiler is off.
do
  local hex, expected = {}, {}
  for i = 0, 1023 do
    hex[#hex + 1] = string.format("%02x", i % 256)
    expected[#expected + 1] = i % 256
  end
  local xhr = exchange("GET", "/json/all.bin?hex=" .. table.concat(hex), nil, function(x) x.responseType = 1 end)
  for _, compiled in ipairs({ true, false }) do
    if compiled then jit.on() else jit.off() end
    local bytes = xhr.response
    jit.on()
    t.eq(#bytes, 1024, "1024 bytes, compiled: " .. tostring(compiled))
    t.eq(table.concat(bytes, ","), table.concat(expected, ","), "each byte as itself, compiled: " .. tostring(compiled))
  end
  xhr:release()
end

-- Without a response.
do
  local xhr = cc.XMLHttpRequest:new()
  t.eq(xhr:getAllResponseHeaders(), "", "no headers yet")
  t.eq(xhr.readyState, 0, "unsent")
  t.eq(xhr.withCredentials, true, "with credentials by default")
  xhr.withCredentials = false
  t.eq(xhr.withCredentials, false, "stored")
  xhr.timeout = 12.7
  t.eq(xhr.timeout, 12, "truncated")
end

-- Every wrong count, byte for byte.
do
  local xhr = cc.XMLHttpRequest:new()
  local function errorOf(fn)
    local ok, err = pcall(fn)
    t.eq(ok, false, "raised")
    return err
  end
  local line = "' function of XMLHttpRequest wrong number of arguments: "
  local cases = {
    { function() cc.XMLHttpRequest:new(1) end, "XMLHttpRequest has wrong number of arguments: 1, was expecting 0 \n" },
    { function() xhr:open("GET") end, "'open" .. line .. "1, was expecting 2\n" },
    { function() xhr:setRequestHeader("a") end, "'setRequestHeader" .. line .. "1, was expecting 2\n" },
    { function() xhr:getAllResponseHeaders(1) end, "'getAllResponseHeaders" .. line .. "1, was expecting 0\n" },
    { function() xhr:getResponseHeader() end, "'getResponseHeader" .. line .. "0, was expecting 1\n" },
    { function() xhr:registerScriptHandler() end, "'registerScriptHandler" .. line .. "0, was expecting 1\n" },
    { function() xhr:unregisterScriptHandler(1) end, "'unregisterScriptHandler" .. line .. "1, was expecting 0\n" },
  }
  local setters = getmetatable(xhr)[".set"]
  for _, setter in ipairs({ { "responseType", "setResponseType" }, { "withCredentials", "setWithCredentials" },
                            { "timeout", "setTimeout" } }) do
    cases[#cases + 1] = { function() setters[setter[1]](xhr, 1, 2) end, "'" .. setter[2] .. line .. "2, was expecting 1\n" }
  end
  -- Lua puts the caller's position before the text.
  for _, case in ipairs(cases) do
    local err = errorOf(case[1])
    t.eq(err:sub(-#case[2]), case[2], "wrong count")
    t.check(err:sub(1, -#case[2] - 1):match("^[^\n]*:%d+: $") ~= nil, "only the position before: " .. err)
  end
  xhr:abort(1)  -- with arguments abort does nothing
  t.eq(xhr.readyState, 0, "abort with an argument")
end

-- One object, two exchanges: the second gets a request of its own.
do
  local xhr, calls = exchange("GET", "/status/200")
  t.eq(xhr.responseText, "body of 200", "first")
  xhr:open("POST", base .. "/echo")
  xhr:send("second")
  t.check(waitFor(function() return calls.n == 2 end), "second answer")
  t.check(xhr.responseText:find('"body": "7365636f6e64"', 1, true), "second body: " .. xhr.responseText)
  t.eq(xhr.status, 200, "second status")
  xhr:release()
end

-- "abort" ends the transfer itself: the peer sees the client hang up, and sixteen aborted
-- endless answers leave every worker free for the next request.
do
  local trickling = base .. "/endless?chunk=1&every=50"
  local aborted = {}
  for i = 1, 16 do
    local xhr = cc.XMLHttpRequest:new()
    xhr:retain()
    xhr:registerScriptHandler(function() t.check(false, "an aborted exchange called its function") end)
    xhr:open("GET", trickling)
    xhr:send()
    aborted[i] = xhr
  end
  t.check(waitFor(function() return peerLines("GET /endless") == 16 end), "sixteen transfers run")
  for _, xhr in ipairs(aborted) do xhr:abort() end
  t.check(waitFor(function() return peerLines("GONE /endless") == 16 end), "every transfer ended")
  local xhr, calls = exchange("GET", "/status/200")
  t.eq(xhr.status, 200, "a later request is answered")
  xhr:release()
  for _, old in ipairs(aborted) do old:release() end
end

-- "abort" on an exchange that ended and whose object went with it does nothing.
do
  local done = false
  local xhr = cc.XMLHttpRequest:new()
  xhr:registerScriptHandler(function() done = true end)
  xhr:open("GET", base .. "/status/200")
  xhr:send()
  t.check(waitFor(function() return done end), "answered")
  t.collect()
  local ok, err = pcall(function() xhr:abort() end)
  t.check(ok, "abort after the end: " .. tostring(err))
end

-- "timeout" (milliseconds) ends an answer that trickles in for ever; failures reach the
-- script as a failed exchange (status 0, ready state 1) and their reason reaches the log.
do
  local cases = {
    { path = "/endless?chunk=1&every=50", timeout = 300, reason = "timed out" },
    { path = "/garbage", reason = "failed: " },
    { path = "/endless", reason = "response body exceeds the limit of 67108864 bytes" },
  }
  for _, case in ipairs(cases) do
    t.clearLog()
    local xhr, calls = exchange("GET", case.path, nil, function(x) x.timeout = case.timeout or 0 end)
    t.eq(xhr.status, 0, case.path .. ": status")
    t.eq(xhr.readyState, 1, case.path .. ": ready state")
    t.eq(xhr.responseText, "", case.path .. ": no body")
    local lines = t.logged("XMLHttpRequest: GET " .. base .. case.path .. " failed: ")
    t.eq(#lines, 1, case.path .. ": one line logged")
    t.check(lines[1] and lines[1]:find(case.reason, 1, true), case.path .. ": the reason: " .. tostring(lines[1]))
    xhr:release()
  end
end

-- A script object whose native object is gone raises an error naming the function.
do
  local xhr = cc.XMLHttpRequest:new()
  t.collect()
  local ok, err = pcall(function() xhr:open("GET", base .. "/status/200") end)
  t.eq(ok, false, "a dead object raises")
  t.check(tostring(err):find("open", 1, true), "naming the function: " .. tostring(err))
end

-- A request the script did not retain is let go once its ready-state function has run.
do
  local xhr = cc.XMLHttpRequest:new()
  local calls = 0
  xhr:registerScriptHandler(function() calls = calls + 1 end)
  xhr:open("GET", base .. "/status/200")
  xhr:send()
  t.check(waitFor(function() return calls > 0 end, 60), "answered")
  t.frames(2)
  t.raises(function() return xhr.readyState end, "invalid 'self'", "gone on a later frame")
end
end

-- The checks run in a protected call, so the peer is stopped whatever fails.
local ok, failure = pcall(run)

-- The peer goes.
require("http_peer").stop(peer, port)
os.remove(peerLogPath)
if not ok then error(failure, 0) end
