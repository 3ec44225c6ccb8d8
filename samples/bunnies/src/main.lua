-- bunnies: as many bunnies as res/bunnies.json asks for ("count"), every one moved from Lua
-- on every frame. It is the script-driven twin of the engine's native sprite benchmark: the
-- same sheet size, the same motion, so the cost that scripts add per sprite shows. A tap
-- stops and restarts the motion.

local files = cc.FileUtils:getInstance()
files:addSearchPath("src")
files:addSearchPath("res")

local settings = require "bunnies.settings"
local field = require "bunnies.field"

local director = cc.Director:getInstance()
local scene = field.create(settings.read().count)
if director:getRunningScene() then
    director:replaceScene(scene)
else
    director:runWithScene(scene)
end
