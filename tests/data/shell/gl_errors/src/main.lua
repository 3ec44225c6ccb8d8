-- A frame with most kinds of drawing a game does, for frame_errors.lua to read GL's error flags
-- after: text, a stencil clip, a render texture drawn into in every update, particles, and an
-- edit box being edited (its text field is drawn over the frame).
cc.FileUtils:getInstance():addSearchPath("src")
cc.FileUtils:getInstance():addSearchPath("res")
require "frame_errors"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
scene:addChild(cc.LayerColor:create({ r = 0, g = 90, b = 0, a = 255 }))

local label = cc.Label:createWithSystemFont("frames", "DejaVu Sans", 20)
label:setPosition(60, 180)
scene:addChild(label)

local stencil = cc.DrawNode:create()
stencil:drawSolidRect({ x = 200, y = 120 }, { x = 260, y = 180 }, { r = 1, g = 1, b = 1, a = 1 })
local clipper = cc.ClippingNode:create(stencil)
clipper:addChild(cc.LayerColor:create({ r = 200, g = 0, b = 200, a = 255 }))
scene:addChild(clipper)

local canvas = cc.RenderTexture:create(40, 40)
canvas:setPosition(40, 40)
scene:addChild(canvas)
local tick = 0
director:getScheduler():scheduleScriptFunc(function()
  tick = tick + 1
  canvas:beginWithClear(0, 0, (tick % 10) / 10, 1)
  label:visit()
  canvas:endToLua()
end, 0, false)

local sun = cc.ParticleSun:create()
sun:setPosition(120, 60)
scene:addChild(sun)

local box = ccui.EditBox:create({ width = 120, height = 30 }, "edit_box.png")
box:setPosition(160, 100)
box:setText("typed")
scene:addChild(box)

director:runWithScene(scene)
local ENDED = 2
box:touchDownAction(box, ENDED)  -- the keyboard opens: the field is shown over the frame
