-- Ends itself from a scheduled callback after some frames, as a menu's Quit does.
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
scene:addChild(cc.LayerColor:create({ r = 0, g = 200, b = 0, a = 255 }))
director:runWithScene(scene)
local frames = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
  frames = frames + 1
  if frames == 10 then
    director:getScheduler():unscheduleScriptEntry(entry)
    release_print("ending after " .. frames .. " frames")
    director:endToLua()
  end
end, 0, false)
