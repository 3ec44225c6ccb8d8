-- The director's action manager replaced by a script: the frame drives the manager the
-- director holds now, also once the one it replaced is gone, and a swap made from inside an
-- action (while the old manager is updating) finishes that frame safely.
local t = require "gxtest"

local director = cc.Director:getInstance()
local manager = cc.ActionManager:new()
director:setActionManager(manager)
t.eq(director:getActionManager(), manager, "the director holds the new manager")

local nextScene = cc.Scene:create()
director:replaceScene(nextScene)
t.frames(1)
t.eq(director:getRunningScene(), nextScene, "the scene was replaced")
t.collect()  -- the replaced manager and the old scene go

local mover = cc.Node:create()  -- made after the swap
nextScene:addChild(mover)
mover:runAction(cc.MoveBy:create(0.5, { x = 60, y = 0 }))
t.frames(40)
t.near(mover:getPositionX(), 60, 0.001, "an action of a node made after the swap ran to its end")

-- Swapped from a callback that the current manager runs.
local swapped
nextScene:runAction(cc.CallFunc:create(function()
  swapped = cc.ActionManager:new()
  director:setActionManager(swapped)
end))
t.frames(2)
t.collect()
t.eq(director:getActionManager(), swapped, "the manager set from inside an action")
local second = cc.Node:create()
nextScene:addChild(second)
second:runAction(cc.MoveBy:create(0.25, { x = 0, y = 30 }))
t.frames(30)
t.near(second:getPositionY(), 30, 0.001, "the frames drive the manager set from inside an action")
