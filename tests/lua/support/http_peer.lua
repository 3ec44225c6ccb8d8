-- The end of the tests that start tests/net/peers/http_peer.py: asks the peer to quit over its
-- own port and waits for the process to end.
--
--   local http_peer = require "http_peer"
--   http_peer.stop(peer, port)
local socket = require "socket"

local http_peer = {}

-- Stops the peer started with io.popen (`peer`) that listens on `port`.
function http_peer.stop(peer, port)
  local quit = socket.tcp()
  quit:settimeout(5)
  if quit:connect("127.0.0.1", port) then
    quit:send("GET /quit HTTP/1.0\r\n\r\n")
    quit:receive("*a")
  end
  quit:close()
  peer:close()
end

return http_peer
