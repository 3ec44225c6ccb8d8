-- Gem Garden, the sample game: gx-app runs this script once the engine is up. It makes the
-- game's folders searchable, fixes the design size every scene is laid out in, and shows the
-- title scene; the scenes are modules of their own under src/hello/.

local files = cc.FileUtils:getInstance()
files:addSearchPath("src")  -- require "hello.title" finds src/hello/title.lua (or .luac)
files:addSearchPath("res")  -- images, fonts, maps by their short names

local flow = require "hello.flow"

-- Every scene is laid out on 480 x 320 points; the window shows all of it, scaled to fit.
local SHOW_ALL = 2
local view = cc.Director:getInstance():getOpenGLView()
view:setDesignResolutionSize(flow.WIDTH, flow.HEIGHT, SHOW_ALL)

flow.start("title")

-- Called when the player comes back to the game.
function EnterForeground()
    release_print("hello: welcome back")
end
