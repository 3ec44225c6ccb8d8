-- The action classes, sprite frames, animations and eases as scripts see them: every creator
-- form, the counts and forms that are refused, and what the forms hand to the engine.
local t = require "gxtest"
local errors = require "bindings_errors"
local member, static, overloaded, invalid = errors.member, errors.static, errors.overloadedStatic, errors.invalid
t.frames(1)

local sheet = t.data("sprite/sheet.png")

local scene = t.scene()
local function freshNode()
  local node = cc.Node:create()
  scene:addChild(node)
  return node
end

-- Runs `action` on a new node and jumps it to its end.
local function finished(action, setup)
  local node = freshNode()
  if setup then setup(node) end
  node:runAction(action)
  action:update(1)
  return node
end

local move = function() return cc.MoveBy:create(1, { x = 10, y = 5 }) end

-- Every creator form: the class it builds.
local created = {
  { "cc.Hide", {} }, { "cc.Show", {} }, { "cc.ToggleVisibility", {} },
  { "cc.RemoveSelf", {} }, { "cc.RemoveSelf", { false } },
  { "cc.FlipX", { true } }, { "cc.FlipY", { false } }, { "cc.Place", { { x = 1, y = 2 } } },
  { "cc.DelayTime", { 1 } },
  { "cc.MoveBy", { 1, { x = 1, y = 2 } } }, { "cc.MoveTo", { 1, { x = 1, y = 2, z = 3 } } },
  { "cc.JumpBy", { 1, { x = 1, y = 2 }, 10, 3 } }, { "cc.JumpTo", { 1, { x = 1, y = 2 }, 10, 3 } },
  { "cc.SkewTo", { 1, 10, 20 } }, { "cc.SkewBy", { 1, 10, 20 } },
  { "cc.RotateTo", { 1, 90 } }, { "cc.RotateTo", { 1, 90, 45 } }, { "cc.RotateTo", { 1, { x = 0, y = 90, z = 0 } } },
  { "cc.RotateBy", { 1, 90 } }, { "cc.RotateBy", { 1, 90, 45 } }, { "cc.RotateBy", { 1, { x = 0, y = 90, z = 0 } } },
  { "cc.ScaleTo", { 1, 2 } }, { "cc.ScaleTo", { 1, 2, 3 } }, { "cc.ScaleTo", { 1, 2, 3, 4 } },
  { "cc.ScaleBy", { 1, 2 } }, { "cc.ScaleBy", { 1, 2, 3 } }, { "cc.ScaleBy", { 1, 2, 3, 4 } },
  { "cc.Blink", { 1, 3 } }, { "cc.FadeTo", { 1, 128 } }, { "cc.FadeIn", { 1 } }, { "cc.FadeOut", { 1 } },
  { "cc.TintTo", { 1, { r = 1, g = 2, b = 3 } } }, { "cc.TintTo", { 1, 1, 2, 3 } }, { "cc.TintBy", { 1, 1, 2, 3 } },
  { "cc.Follow", { cc.Node:create() } }, { "cc.Follow", { cc.Node:create(), { x = 0, y = 0, width = 10, height = 10 } } },
  { "cc.Speed", { cc.DelayTime:create(1), 2 } },
  { "cc.Repeat", { cc.DelayTime:create(1), 2 } }, { "cc.RepeatForever", { cc.DelayTime:create(1) } },
  { "cc.TargetedAction", { cc.Node:create(), cc.DelayTime:create(1) } },
  { "cc.Animate", { cc.Animation:create() } },
  { "cc.EaseIn", { move(), 2 } }, { "cc.EaseOut", { move(), 2 } }, { "cc.EaseInOut", { move(), 2 } },
  { "cc.EaseElasticIn", { move() } }, { "cc.EaseElasticIn", { move(), 0.5 } },
  { "cc.EaseElasticOut", { move() } }, { "cc.EaseElasticInOut", { move(), 0.5 } },
  { "cc.EaseBezierAction", { move() } },
  { "cc.AnimationFrame", { nil, 1, {} } },
  { "cc.SpriteFrame", { sheet, { x = 0, y = 0, width = 8, height = 8 } } },
  { "cc.SpriteFrame", { sheet, { x = 0, y = 0, width = 8, height = 8 }, true, { x = 1, y = 1 }, { width = 9, height = 9 } } },
  { "cc.Animation", {} }, { "cc.Animation", { {}, 0.1 } }, { "cc.Animation", { {}, 0.1, 3 } },
}
for _, curve in ipairs({ "Exponential", "Sine", "Bounce", "Back" }) do
  for _, way in ipairs({ "In", "Out", "InOut" }) do created[#created + 1] = { "cc.Ease" .. curve .. way, { move() } } end
end
for _, curve in ipairs({ "Quadratic", "Quartic", "Quintic", "Circle", "Cubic" }) do
  for _, way in ipairs({ "In", "Out", "InOut" }) do
    created[#created + 1] = { "cc.Ease" .. curve .. "Action" .. way, { move() } }
  end
end
for _, case in ipairs(created) do
  local name, args = case[1], case[2]
  local object = cc[name:sub(4)]:create(unpack(args, 1, table.maxn(args)))
  t.eq(tolua.type(object), name, name .. ":create with " .. table.maxn(args) .. " arguments")
end
t.eq(tolua.type(cc.ActionManager:new()), "cc.ActionManager", "an action manager of its own")

-- Counts and forms that are refused, with the text each kind of wrapper raises.
local refused = {
  -- Overloads never report a conversion: a form that does not convert ends in the count.
  { function() cc.RotateTo:create(1, "a", 2) end, overloaded("cc.RotateTo:create", 3, 2) },
  { function() cc.ScaleTo:create(1, 2, 3, 4, 5) end, overloaded("cc.ScaleTo:create", 5, 4) },
  { function() cc.MoveBy:create(1) end, overloaded("cc.MoveBy:create", 1, 2) },
  { function() cc.MoveTo:create(1, 5) end, overloaded("cc.MoveTo:create", 2, 2) },
  { function() cc.TintTo:create(1, "red") end, overloaded("cc.TintTo:create", 2, 4) },
  { function() cc.EaseElasticIn:create(move(), "a") end, overloaded("cc.EaseElasticIn:create", 2, 2) },
  { function() cc.EaseElasticIn:create(move(), 1, 2) end, overloaded("cc.EaseElasticIn:create", 3, 2) },
  { function() cc.Animation:create(1, 0.1) end, overloaded("cc.Animation:create", 2, 0) },
  { function() cc.SpriteFrame:create(sheet) end, overloaded("cc.SpriteFrame:create", 1, 2) },
  { function() cc.SpriteFrame:createWithTexture(5, {}) end, overloaded("cc.SpriteFrame:createWithTexture", 2, 2) },
  -- One engine function: the smallest count, or the conversion that failed.
  { function() cc.EaseIn:create(move()) end, static("cc.EaseIn:create", 1, 2) },
  { function() cc.RemoveSelf:create(true, 1) end, static("cc.RemoveSelf:create", 2, 0) },
  { function() cc.RemoveSelf:create("yes") end, invalid("lua_gx_RemoveSelf_create") },
  { function() cc.Follow:create() end, static("cc.Follow:create", 0, 1) },
  { function() cc.Follow:create(cc.Node:create(), 5) end, invalid("lua_gx_Follow_create") },
  { function() cc.Animation:createWithSpriteFrames() end, static("cc.Animation:createWithSpriteFrames", 0, 1) },
  { function() cc.Animation:createWithSpriteFrames({}, "slow") end, invalid("lua_gx_Animation_createWithSpriteFrames") },
  { function() cc.ActionManager:new(1) end, member("cc.ActionManager:ActionManager", 1, 0) },
  { function() cc.ActionManager:new():resumeTargets(5) end, invalid("lua_gx_ActionManager_resumeTargets") },
  { function() cc.Hide.create() end, static("cc.Hide:create", -1, 0) },
  -- Objects the engine cannot do without: nil is refused before the engine sees it.
  { function() cc.Repeat:create(nil, 2) end, invalid("lua_gx_Repeat_create") },
  { function() cc.RepeatForever:create(nil) end, invalid("lua_gx_RepeatForever_create") },
  { function() cc.Speed:create(nil, 2) end, invalid("lua_gx_Speed_create") },
  { function() cc.EaseIn:create(nil, 2) end, invalid("lua_gx_EaseIn_create") },
  { function() cc.EaseSineOut:create(nil) end, invalid("lua_gx_EaseSineOut_create") },
  { function() cc.Animate:create(nil) end, invalid("lua_gx_Animate_create") },
  { function() cc.TargetedAction:create(cc.Node:create(), nil) end, invalid("lua_gx_TargetedAction_create") },
  { function() freshNode():runAction(nil) end, invalid("lua_gx_Node_runAction") },
  { function() cc.DelayTime:create(1):startWithTarget(nil) end, invalid("lua_gx_Action_startWithTarget") },
  { function() cc.FadeTo:create(1, 10):update("half") end, invalid("lua_gx_Action_update") },
}
errors.expect(refused)

-- An action stepped or updated by hand without a target: the action's own update and step
-- run and change nothing, whatever the action (composites start their inner actions on no
-- target too).
for _, case in ipairs(created) do
  local name, args = case[1], case[2]
  local action = cc[name:sub(4)]:create(unpack(args, 1, table.maxn(args)))
  if tolua.iskindof(action, "cc.Action") then
    action:update(0.5)
    action:step(0)
    action:step(0.25)
    action:update(1)
    t.eq(action:getTarget(), nil, name .. ": updated and stepped without a target")
  end
end
local composites = {
  { "a sequence", cc.Sequence:create(cc.MoveTo:create(0.5, { x = 3, y = 4 }), cc.ScaleTo:create(0.5, 2), cc.Blink:create(0.5, 2)) },
  { "a spawn", cc.Spawn:create(cc.SkewTo:create(1, 10, 20), cc.JumpTo:create(1, { x = 1, y = 2 }, 10, 3)) },
  { "a reversed move", cc.MoveBy:create(1, { x = 1, y = 2 }):reverse() },
  { "a repeated rotation", cc.Repeat:create(cc.RotateTo:create(0.25, 90), 3) },
  { "a bezier", cc.BezierTo:create(1, { { x = 1, y = 1 }, { x = 2, y = 2 }, { x = 3, y = 3 } }) },
  { "a camera orbit", cc.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0) },
  { "instant actions in a row", cc.Sequence:create(cc.Show:create(), cc.Hide:create(), cc.ToggleVisibility:create(),
      cc.Place:create({ x = 1, y = 1 }), cc.RemoveSelf:create()) },
}
for _, case in ipairs(composites) do
  local action = case[2]
  for _, progress in ipairs({ 0, 0.3, 0.7, 1 }) do action:update(progress) end
  action:step(0)
  action:step(0.5)
  t.eq(action:getTarget(), nil, case[1] .. ": updated and stepped without a target")
end

-- A fade without a target changes nothing; with one, the wrapper runs the fade's own update.
local fade = cc.FadeTo:create(1, 10)
fade:update(0.5)
local faded = cc.Sprite:create()
faded:setOpacity(250)
fade:startWithTarget(faded)
t.eq(faded:getOpacity(), 250, "nothing changed before the update")
fade:update(0.5)
t.eq(faded:getOpacity(), 130, "half way from 250 to 10")

-- A call-function action without a target passes nil, by update and by step.
local calls = {}
local call = cc.CallFunc:create(function(target) calls[#calls + 1] = tostring(target) end)
call:update(1)
call:step(0)
t.eq(table.concat(calls, ","), "nil,nil", "the function is called with nil")

-- What the forms hand to the engine.
t.eq(finished(cc.RotateTo:create(1, 90)):getRotation(), 90, "two numbers turn in the plane")
local turned = finished(cc.RotateTo:create(1, { x = 0, y = 90, z = 0 })):getRotation3D()
t.eq(turned.y, 90, "a table turns about the three axes")
t.eq(finished(cc.RotateBy:create(1, 30, 60)):getRotationSkewY(), 60, "two angles: x and y")
local moved = finished(cc.MoveBy:create(1, { x = 10, y = 5 }))
t.eq(moved:getPositionX(), 10, "a 2D move")
t.eq(moved:getPositionZ(), 0, "a missing z is 0")
t.eq(finished(cc.MoveTo:create(1, { x = 7, y = 3 })):getPositionY(), 3, "moved to")
local scaled = { { 2 }, { 2, 3 }, { 2, 3, 4 } }
for _, scales in ipairs(scaled) do
  local node = finished(cc.ScaleTo:create(1, unpack(scales)))
  t.eq(node:getScaleX(), scales[1], #scales + 1 .. " arguments: x")
  t.eq(node:getScaleY(), scales[2] or scales[1], #scales + 1 .. " arguments: y")
  t.eq(node:getScaleZ(), scales[3] or (#scales == 1 and scales[1] or 1), #scales + 1 .. " arguments: z")
end
local tinted = finished(cc.TintTo:create(1, 256, 0, 511)):getColor()
t.eq(tinted.r + tinted.g, 0, "256 keeps its low 8 bits: 0")
t.eq(tinted.b, 255, "511 keeps its low 8 bits: 255")
local shifted = finished(cc.TintBy:create(1, -50, 10, 20), function(node) node:setColor({ r = 100, g = 100, b = 100 }) end)
t.eq(shifted:getColor().r, 50, "signed deltas: red")
t.eq(shifted:getColor().b, 120, "signed deltas: blue")
t.eq(finished(cc.FadeTo:create(1, 300)):getOpacity(), 44, "an opacity of 300 is 44")

local parent = freshNode()
local leaving = cc.Node:create()
parent:addChild(leaving)
leaving:runAction(cc.RemoveSelf:create(false))
t.frames(1)
t.eq(parent:getChildrenCount(), 0, "RemoveSelf(false) still removes its target")

t.eq(cc.Follow:create(cc.Node:create()):isBoundarySet(), false, "a followed node alone sets no boundary")
t.eq(cc.Follow:create(cc.Node:create(), { x = 0, y = 0, width = 400, height = 400 }):isBoundarySet(), true,
  "a world rectangle is a boundary")

local inner = cc.MoveTo:create(1, { x = 1, y = 1 })
t.eq(tolua.type(cc.Repeat:create(inner, 3):getInnerAction()), "cc.MoveTo", "the inner action as its own class")
t.eq(cc.EaseOut:create(inner, 2):getInnerAction(), inner, "an ease's inner action")
local rated = cc.EaseIn:create(move(), 2)
t.eq(rated:setRate(2.5):getRate(), 2.5, "the rate")
t.near(rated:setRate(0.1):getRate(), 0.1, 1e-7, "in single precision")
t.check(rated:getRate() ~= 0.1, "not the double 0.1")
t.near(cc.EaseElasticOut:create(move()):getPeriod(), 0.3, 1e-6, "the default period")
t.near(cc.EaseElasticOut:create(move(), 0.5):getPeriod(), 0.5, 1e-6, "a given period")
t.eq(cc.Speed:create(cc.DelayTime:create(1), 2):getSpeed(), 2, "the speed factor")

-- A running action steps and updates by hand; a void member answers its receiver.
local node = freshNode()
local walk = cc.MoveBy:create(2, { x = 20, y = 0 })
node:runAction(walk)
t.eq(walk:step(0), walk, "step returns the action")
walk:step(1)
t.eq(node:getPositionX(), 10, "half way after one of two seconds")
t.eq(walk:getElapsed(), 1, "the elapsed time")
t.eq(walk:getTarget(), node, "its target")
t.eq(walk:setTag(7):getTag(), 7, "tags")

-- The action manager of the director, and one of a script's own.
local manager = cc.Director:getInstance():getActionManager()
local idle = freshNode()
t.eq(manager:getNumberOfRunningActionsInTarget(idle), 0, "a node without actions")
local a, b = freshNode(), freshNode()
a:runAction(cc.DelayTime:create(5))
b:runAction(cc.DelayTime:create(5))
local paused = manager:pauseAllRunningActions()
local pausedNow = {}
for _, target in ipairs(paused) do pausedNow[target] = true end
t.check(pausedNow[a] and pausedNow[b], "the running targets are paused")
t.eq(#manager:pauseAllRunningActions(), 0, "nothing is left to pause")
manager:resumeTargets(paused)
t.eq(#manager:pauseAllRunningActions(), #paused, "resumed exactly those")
manager:resumeTargets(paused)
local own = cc.ActionManager:new()
own:addAction(cc.MoveBy:create(1, { x = 4, y = 0 }), idle, false)
t.eq(own:getNumberOfRunningActionsInTarget(idle), 1, "added to the script's manager")
own:update(0)
own:update(1)
t.eq(idle:getPositionX(), 4, "nothing but the script updates it")

-- Sprite frames and animations.
local frame = cc.SpriteFrame:create(sheet, { x = 0, y = 0, width = 8, height = 6 })
t.eq(frame:isRotated(), false, "not rotated")
t.eq(frame:getOffset().x, 0, "no offset")
t.eq(frame:getOriginalSize().height, 6, "the original size is the rectangle's")
local frames = { frame, cc.SpriteFrame:create(sheet, { x = 8, y = 0, width = 8, height = 6 }) }
local bySprites = cc.Animation:createWithSpriteFrames(frames)
t.eq(bySprites:getDelayPerUnit(), 0, "no delay given: 0")
t.eq(bySprites:getLoops(), 1, "no loop count given: 1")
local list = bySprites:getFrames()
t.eq(#list, 2, "one animation frame a sprite frame")
t.eq(tolua.type(list[1]), "cc.AnimationFrame", "as animation frames")
t.eq(list[2]:getSpriteFrame(), frames[2], "in frame order")
t.eq(cc.Animation:create():getLoops(), 1, "an empty animation loops once")
t.eq(#cc.Animation:create():getFrames(), 0, "and has no frames")
t.eq(cc.Animation:create(list, 0.5):getLoops(), 1, "frames and a delay loop once")
t.eq(cc.Animation:create(list, 0.5, 4):getLoops(), 4, "the loop count given")
t.eq(cc.AnimationFrame:create(frame, 2, { hit = true }):getUserInfo().hit, true, "the user information")
