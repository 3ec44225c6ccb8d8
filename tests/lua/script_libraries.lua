-- What a game finds besides the engine: the socket library (with one real HTTP request) and
-- the JSON modules on require, the shell's global functions and service modules, and the
-- script searcher's place.
local t = require "gxtest"

-- The socket library: its native and Lua modules preloaded, none loaded before it is asked for.
local preloaded = {"socket.core", "mime.core", "ltn12", "mime", "socket.ftp", "socket.headers",
  "socket.http", "socket.mbox", "socket.smtp", "socket.tp", "socket.url", "socket"}
for _, name in ipairs(preloaded) do
  t.eq(type(package.preload[name]), "function", name .. " is preloaded")
  t.eq(package.loaded[name], nil, name .. " waits for require")
end
local socket = require "socket"
t.check(socket._VERSION:find("LuaSocket", 1, true), "socket's version")
t.eq(type(socket.gettime()), "number", "the native core answers")
local url = require "socket.url"
t.eq(url.escape("a b/c"), "a%20b%2fc", "url.escape")
t.eq(url.parse("http://host:81/p?q=1").port, "81", "url.parse")
t.eq((require "mime").b64("gx"), "Z3g=", "mime.b64")
local ltn12 = require "ltn12"
local collected = {}
ltn12.pump.all(ltn12.source.string("pumped"), (ltn12.sink.table(collected)))
t.eq(table.concat(collected), "pumped", "ltn12 moves data")
-- One real request of the HTTP client to a server of the test's own on 127.0.0.1. Both ends
-- run on this thread: the client connects (the kernel completes the connection on the
-- listening socket's backlog) and sends its request, and just before it reads the answer the
-- server accepts, reads the request and answers.
local http = require "socket.http"
local server = assert(socket.bind("127.0.0.1", 0))
local _, port = server:getsockname()
server:settimeout(5)
local seen = {}
local function serveOnce()
  local peer = assert(server:accept())
  peer:settimeout(5)
  repeat
    local line = assert(peer:receive("*l"))
    seen[#seen + 1] = line
  until line == ""
  assert(peer:send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 8\r\n"
    .. "Connection: close\r\n\r\nanswered"))
  peer:close()
end
-- The client socket, passed through, except that its first read lets the server answer.
local function clientServedOnce()
  local tcp, served = socket.tcp(), false
  local client = setmetatable({}, { __index = function(_, name)
    return function(_, ...) return tcp[name](tcp, ...) end
  end })
  function client:receive(...)
    if not served then
      served = true
      serveOnce()
    end
    return tcp:receive(...)
  end
  return client
end
local body = {}
local ok, code, headers = http.request({
  url = "http://127.0.0.1:" .. port .. "/greeting?x=1",
  sink = ltn12.sink.table(body),
  create = clientServedOnce,
})
server:close()
t.eq(ok, 1, "socket.http.request succeeds")
t.eq(code, 200, "the server's status")
t.eq(headers["content-type"], "text/plain", "the server's headers")
t.eq(table.concat(body), "answered", "the server's body")
t.eq(seen[1], "GET /greeting?x=1 HTTP/1.1", "the request line the server read")
local host
for _, line in ipairs(seen) do host = host or line:match("^[Hh]ost: (.*)$") end
t.eq(host, "127.0.0.1:" .. port, "the request names its host")

-- JSON.
local cjson = require "cjson"
t.eq(cjson.encode({1, 2}), "[1,2]", "cjson.encode")
t.eq(cjson.decode('{"k": [true]}').k[1], true, "cjson.decode")
t.eq((require "cjson.safe").decode("{"), nil, "cjson.safe answers nil for broken text")

-- The shell's globals and service modules.
for _, name in ipairs({"GetDeviceId", "OnFeedback", "UTF8strlen", "UTF8strncpy", "UTF8toGBK"}) do
  t.eq(type(_G[name]), "function", name)
end
t.eq(#GetDeviceId(), 32, "a device id")
t.eq(agentsdk.AgentManager.getInstance():getChannelId(), "000000", "the channel")
t.eq(type(GameAnalyticsVirtualCurrency.onReward), "function", "analytics")

-- The script searcher comes right after the preload searcher.
t.eq(#package.loaders, 5, "preload, the script searcher, then Lua's own three")
t.eq(package.loaders[2]("no.such.module"), nil, "the script searcher finds nothing for a missing module")
