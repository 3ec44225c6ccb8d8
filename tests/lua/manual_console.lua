-- Console commands written in Lua, over a real connection on 127.0.0.1: the function runs
-- on the main thread with the connection and the argument text, its reply reaches that
-- connection, a replaced command releases its function, and "send" writes to nothing but
-- the console's own connections.
local t = require "gxtest"
local console_client = require "console_client"
local socket = require "socket"

local console = cc.Director:getInstance():getConsole()
local functions = t.registryCount("toluafix_refid_function_mapping")

local client = console_client.connect(console)
local readUntil = console_client.readUntil

-- Steps frames until the condition holds (the command waits for the main thread), on the
-- clock: the console's thread may be slow on a busy machine.
local function frameUntil(condition)
  return t.waitFor(condition, 20)
end

readUntil(client, "> ")

local calls = {}
t.eq(console:addCommand({name = "echo", help = "says it back"}, function(fd, args)
  calls[#calls + 1] = {fd = fd, args = args}
  console:send(fd, "echo:" .. args .. "\n")
end), console, "addCommand returns the console")
t.eq(t.registryCount("toluafix_refid_function_mapping"), functions + 1, "one function kept")

client:send("echo hello world\n")
t.check(frameUntil(function() return #calls == 1 end), "the command ran")
t.eq(calls[1].args, "hello world", "the words after the name")
t.eq(type(calls[1].fd), "number", "the connection's descriptor")
local reply = readUntil(client, "echo:hello world\n")
t.check(reply:find("echo:hello world\n", 1, true) ~= nil, "the reply reached the connection")

-- Replacing the command releases the function it called.
console:addCommand({name = "echo", help = "again"}, function(fd, args) calls[#calls + 1] = {args = "second " .. args} end)
t.eq(t.registryCount("toluafix_refid_function_mapping"), functions + 1, "the replaced function is released")
client:send("echo x\n")
t.check(frameUntil(function() return #calls == 2 end), "the new command ran")
t.eq(calls[2].args, "second x", "only the new function")

-- A descriptor that is no connection of the console (here a socket of another server in
-- this program) receives nothing.
local server = assert(socket.bind("127.0.0.1", 0))
local _, otherPort = server:getsockname()
local outsider = socket.tcp()
assert(outsider:connect("127.0.0.1", otherPort))
server:settimeout(5)
local accepted = assert(server:accept())
console:send(outsider:getfd(), "stray")
t.frames(2)
accepted:settimeout(0.2)
local stray = accepted:receive(1)
t.eq(stray, nil, "nothing written to another socket")

-- A table that does not convert adds nothing and keeps no function; wait and its counts.
t.eq(console:addCommand(5, function() end), console, "a number instead of a table")
t.eq(t.registryCount("toluafix_refid_function_mapping"), functions + 1, "no function kept for it")
console:wait(0)
console:wait(-3)
t.raises(function() console:wait(1, 2) end, "cc.Console:wait has wrong number of arguments: 2, was expecting 1")
t.raises(function() console:send(1) end, "cc.Console:send has wrong number of arguments: 1, was expecting 2")
t.raises(function() console:addCommand({}) end,
         "cc.Console:addCommand has wrong number of arguments: 1, was expecting 2")

accepted:close()
outsider:close()
server:close()
client:close()
console:stop()
