-- Ends itself from the entry script, as a game whose start decides there is nothing to play.
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
scene:addChild(cc.LayerColor:create({ r = 0, g = 0, b = 200, a = 255 }))
director:runWithScene(scene)
release_print("ending from main.lua")
director:endToLua()
