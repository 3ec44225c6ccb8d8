-- A client of the director's console over a real connection on 127.0.0.1, for the tests that
-- send it commands.
--
--   local console_client = require "console_client"
--   local client = console_client.connect(console)
--   console_client.readUntil(client, "> ")
local t = require "gxtest"
local socket = require "socket"

local console_client = {}

-- Makes the console listen on a free port (bind one, note it, let it go) and connects to it;
-- the connection, whose reads time out after 5 seconds.
function console_client.connect(console)
  local probe = assert(socket.bind("127.0.0.1", 0))
  local _, port = probe:getsockname()
  probe:close()
  t.check(console:listenOnTCP(port), "the console listens")
  local client = socket.tcp()
  client:settimeout(5)
  assert(client:connect("127.0.0.1", port))
  return client
end

-- Reads from the connection until `text` has arrived; the text read (and the error when the
-- connection gave out first).
function console_client.readUntil(connection, text)
  local received = ""
  while not received:find(text, 1, true) do
    local byte, err = connection:receive(1)
    if not byte then return received, err end
    received = received .. byte
  end
  return received
end

return console_client
