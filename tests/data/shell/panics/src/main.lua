-- A game whose first run meets an error outside any protected call, raised inside a frame
-- through the test build's native class PanicProbe (gx-app-probes): the state's panic function
-- logs it and ends the game with status 70, saving the user default the probe set unsaved just
-- before. Run again with that default in place, the game says what it found and ends.
local director = cc.Director:getInstance()
local defaults = cc.UserDefault:getInstance()
local key = "saved_before_the_panic"

local found = defaults:getStringForKey(key, "")
if found ~= "" then
  release_print("the value saved before the panic: " .. found)
  director:endToLua()
  return
end

director:runWithScene(cc.Scene:create())
local ok = LuaObjcBridge.callStaticMethod("PanicProbe", "raise",
  { key = key, value = "kept", message = "raised outside any protected call" })
release_print("the probe will raise: " .. tostring(ok))
