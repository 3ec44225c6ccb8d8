-- The hand-written tile-map, label and service methods.
local t = require "gxtest"

-- cc.UserDefault:getInstance is the one object, as plain userdata.
local defaults = cc.UserDefault:getInstance()
t.eq(tolua.type(defaults), "cc.UserDefault", "the user-defaults class")
t.eq(cc.UserDefault:getInstance(), defaults, "the same userdata every time")
t.raises(function() cc.UserDefault:getInstance(1) end,
  "cc.UserDefault:getInstance has wrong number of arguments: 1, was expecting 0\n", "no arguments")

-- cc.FileUtils:getStringFromFile reads by the full path of the name.
local files = cc.FileUtils:getInstance()
local path = os.tmpname()
local file = io.open(path, "w")
file:write("first line\nsecond")
file:close()
t.eq(files:getStringFromFile(path), "first line\nsecond", "the whole text")
os.remove(path)
t.eq(files:getStringFromFile(path), "", "a missing file reads as empty")
t.raises(function() files:getStringFromFile({}) end,
  "cc.FileUtils:getStringFromFile has wrong number of arguments: 1, was expecting 1\n",
  "a name that is no text is a wrong count")
t.raises(function() files:getStringFromFile() end,
  "cc.FileUtils:getStringFromFile has wrong number of arguments: 0, was expecting 1\n", "one argument")

-- cc.Application:isIOS64bit asks nothing of its receiver (the harness runs no application).
t.eq(cc.Application:isIOS64bit(), false, "never a 64-bit iOS build")
t.raises(function() cc.Application:isIOS64bit(true) end,
  "cc.Application:isIOS64bit has wrong number of arguments: 1, was expecting 0 \n", "no arguments")
