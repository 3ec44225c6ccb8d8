-- What a game finds besides the engine: the socket library and the JSON modules on require,
-- the shell's global functions and service modules, and the script searcher's place.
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
-- The whole HTTP client loads (its requests would go through the native core).
t.eq(type((require "socket.http").request), "function", "socket.http")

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
