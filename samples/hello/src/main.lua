-- The sample game's entry script: gx-app runs it once the engine is up. It makes the game's
-- folders searchable, then hands the director the first scene, built by a module of its own.

local files = cc.FileUtils:getInstance()
files:addSearchPath("src")  -- require "hello.title" finds src/hello/title.lua (or .luac)
files:addSearchPath("res")  -- images, fonts and sounds by their short names

local title = require "hello.title"

local director = cc.Director:getInstance()
local scene = title.create(director:getVisibleSize())
if director:getRunningScene() then
    director:replaceScene(scene)
else
    director:runWithScene(scene)
end

-- Called when the player comes back to the game.
function EnterForeground()
    release_print("hello: welcome back")
end
