-- A second GL view made from a script between frames leaves the drawing where it was, and a
-- view the script installs in the director takes the frames from then on: the renderer's
-- buffers and the textures the game loaded draw there too.
local t = require "gxtest"
t.frames(1)

local director = cc.Director:getInstance()
local scene = director:getRunningScene()
local sheet = cc.Sprite:create(t.data("sprite/sheet.png"))
sheet:setPosition(t.width / 2, t.height / 2)
scene:addChild(sheet)
local label = cc.Label:createWithSystemFont("gx", "DejaVu Sans", 20)
label:setPosition(20, 20)
scene:addChild(label)
t.frames(1)
local drawn = t.lit(0, 0, t.width - 1, t.height - 1)
t.check(drawn > 0, "the scene draws")

-- Made, not installed: nothing changes.
local second = cc.GLViewImpl:createWithRect("second", { x = 0, y = 0, width = t.width, height = t.height })
t.check(second ~= nil, "the second view is made")
second:retain()
t.frames(2)
t.eq(t.lit(0, 0, t.width - 1, t.height - 1), drawn, "a view not installed takes no frames")
cc.GLViewImpl:createWithFullScreen("third")  -- made and let go at the frame's end
t.frames(2)
t.eq(t.lit(0, 0, t.width - 1, t.height - 1), drawn, "nor does one that is made and dropped")

-- Installed: the frames go to it, with the same sprites, textures and batches.
local policy = director:getOpenGLView():getResolutionPolicy()
second:setDesignResolutionSize(t.width, t.height, policy)
director:setOpenGLView(second)
second:release()
director:setProjection(0)  -- 2D, as the harness draws
t.frames(2)
t.eq(director:getOpenGLView(), second, "the director draws with the new view")
t.eq(t.lit(0, 0, t.width - 1, t.height - 1), drawn, "the new view shows the scene")
scene:removeChild(sheet)
director:pushScene(cc.Scene:create())
t.frames(1)
director:popScene()
t.frames(2)
t.check(t.lit(0, 0, t.width - 1, t.height - 1) > 0, "scenes pushed and popped on the new view draw")
