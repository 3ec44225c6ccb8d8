-- The transition scenes as scripts see them: every creator form, the counts and forms that
-- are refused, the virtual actions and the easing interface, and two fades on pixels.
local t = require "gxtest"
local errors = require "bindings_errors"
local static, overloaded, invalid, receiver = errors.static, errors.overloadedStatic, errors.invalid, errors.receiver
t.frames(1)

local director = cc.Director:getInstance()
local incoming = cc.Scene:create()

-- Every class: the duration and the scene, and the further forms some classes have.
local plain = {
  "TransitionScene", "TransitionRotoZoom", "TransitionJumpZoom", "TransitionMoveInL", "TransitionMoveInR",
  "TransitionMoveInT", "TransitionMoveInB", "TransitionSlideInL", "TransitionSlideInR", "TransitionSlideInB",
  "TransitionSlideInT", "TransitionShrinkGrow", "TransitionFlipX", "TransitionFlipY", "TransitionFlipAngular",
  "TransitionZoomFlipX", "TransitionZoomFlipY", "TransitionZoomFlipAngular", "TransitionFade",
  "TransitionCrossFade", "TransitionTurnOffTiles", "TransitionSplitCols", "TransitionSplitRows",
  "TransitionFadeTR", "TransitionFadeBL", "TransitionFadeUp", "TransitionFadeDown",
  "TransitionProgressRadialCCW", "TransitionProgressRadialCW", "TransitionProgressHorizontal",
  "TransitionProgressVertical", "TransitionProgressInOut", "TransitionProgressOutIn",
}
local created = {
  { "TransitionSceneOriented", { 1, incoming, 1 } }, { "TransitionPageTurn", { 1, incoming, true } },
  { "TransitionFade", { 1, incoming, { r = 255, g = 0, b = 0 } } },
}
for _, name in ipairs({ "FlipX", "FlipY", "FlipAngular", "ZoomFlipX", "ZoomFlipY", "ZoomFlipAngular" }) do
  created[#created + 1] = { "Transition" .. name, { 1, incoming, 1 } }
end
for _, name in ipairs(plain) do created[#created + 1] = { name, { 1, incoming } } end
for _, case in ipairs(created) do
  local name, args = case[1], case[2]
  t.eq(tolua.type(cc[name]:create(unpack(args))), "cc." .. name, name .. " with " .. #args .. " arguments")
end
-- No scene to go to: the engine makes no transition.
t.eq(cc.TransitionCrossFade:create(1, nil), nil, "a missing scene")
t.eq(cc.TransitionFlipX:create(1, nil, 1), nil, "a missing scene, oriented")
-- The base wipe has no progress node of its own: only its kinds are made.
t.eq(cc.TransitionProgress:create(1, incoming), nil, "the base wipe")

local slideL = cc.TransitionSlideInL:create(1, incoming)
local refused = {
  { function() cc.TransitionFade:create(1, incoming, "red") end, overloaded("cc.TransitionFade:create", 3, 3) },
  { function() cc.TransitionFade:create(1) end, overloaded("cc.TransitionFade:create", 1, 3) },
  { function() cc.TransitionFlipX:create(1, incoming, 1, 2) end, overloaded("cc.TransitionFlipX:create", 4, 3) },
  { function() cc.TransitionCrossFade:create("soon", incoming) end, invalid("lua_gx_TransitionCrossFade_create") },
  { function() cc.TransitionScene:create(1) end, static("cc.TransitionScene:create", 1, 2) },
  { function() cc.TransitionPageTurn:create(1, incoming) end, static("cc.TransitionPageTurn:create", 2, 3) },
  { function() cc.TransitionSceneOriented:create(1, incoming, "left") end,
    invalid("lua_gx_TransitionSceneOriented_create") },
  { function() cc.TransitionScene:create(1, cc.Node:create()) end, invalid("lua_gx_TransitionScene_create") },
  -- The easing interface takes a transition that implements it, and an action to ease.
  { function() cc.TransitionEaseScene.easeActionWithAction(cc.TransitionFade:create(1, incoming), cc.DelayTime:create(1)) end,
    receiver("lua_gx_TransitionEaseScene_easeActionWithAction") },
  { function() cc.TransitionEaseScene.easeActionWithAction(cc.Node:create(), cc.DelayTime:create(1)) end,
    receiver("lua_gx_TransitionEaseScene_easeActionWithAction") },
  { function() cc.TransitionEaseScene.easeActionWithAction(5, cc.DelayTime:create(1)) end,
    receiver("lua_gx_TransitionEaseScene_easeActionWithAction") },
  { function() cc.TransitionEaseScene.easeActionWithAction(slideL, nil) end,
    invalid("lua_gx_TransitionEaseScene_easeActionWithAction") },
  { function() slideL:easeActionWithAction(nil) end, invalid("lua_gx_TransitionSlideInL_easeActionWithAction") },
}
errors.expect(refused)

-- The interface's entry reaches the same easing as the transition's own: an ease of the
-- action given, or the action itself.
local implementers = {
  { "TransitionSlideInL", "cc.EaseOut" }, { "TransitionMoveInR", "cc.EaseOut" },
  { "TransitionShrinkGrow", "cc.EaseOut" }, { "TransitionSplitRows", "cc.EaseInOut" },
  { "TransitionTurnOffTiles", "cc.MoveBy" }, { "TransitionFadeDown", "cc.MoveBy" },
}
for _, case in ipairs(implementers) do
  local transition = cc[case[1]]:create(1, incoming)
  local action = cc.MoveBy:create(1, { x = 1, y = 0 })
  local throughInterface = cc.TransitionEaseScene.easeActionWithAction(transition, action)
  local own = transition:easeActionWithAction(action)
  t.eq(tolua.type(throughInterface), case[2], case[1] .. ": through the interface")
  t.eq(tolua.type(own), case[2], case[1] .. ": its own entry")
  local inner = case[2] == "cc.MoveBy" and throughInterface or throughInterface:getInnerAction()
  t.eq(inner, action, case[1] .. ": of the action given")
end

-- The actions are virtual: an inherited entry runs the object's own version.
local function travel(action)
  local node = cc.Node:create()
  node:runAction(action)
  action:update(1)
  return node:getPositionX(), node:getPositionY()
end
local width = director:getWinSize().width
local slides = {
  { "TransitionSlideInL", width - 0.5, 0 }, { "TransitionSlideInR", -(width - 0.5), 0 },
}
for _, case in ipairs(slides) do
  local x, y = travel(cc.TransitionSlideInL.action(cc[case[1]]:create(1, incoming)))
  t.eq(x .. "," .. y, case[2] .. "," .. case[3], case[1] .. " through the entry of cc.TransitionSlideInL")
end
t.eq(tolua.type(cc.TransitionFadeTR:create(1, incoming):actionWithSize({ width = 4, height = 3 })),
  "cc.FadeOutTRTiles", "the fade's tile action")
t.eq(tolua.type(cc.TransitionFadeUp.actionWithSize(cc.TransitionFadeDown:create(1, incoming), { width = 4, height = 3 })),
  "cc.FadeOutDownTiles", "its subclass's own")
t.eq(tolua.type(cc.TransitionSplitCols.action(cc.TransitionSplitRows:create(1, incoming))), "cc.SplitRows",
  "the split rows' own")

-- Fades on pixels: half way through, the screen is the fade's colour, black by default.
local function whiteScene()
  local scene = cc.Scene:create()
  scene:addChild(cc.LayerColor:create({ r = 255, g = 255, b = 255, a = 255 }))
  return scene
end
director:replaceScene(whiteScene())
t.frames(2)
local fades = {
  { "the default colour", function(scene) return cc.TransitionFade:create(2, scene) end, { 0, 0, 0 } },
  { "a colour given", function(scene) return cc.TransitionFade:create(2, scene, { r = 255, g = 0, b = 0 }) end,
    { 255, 0, 0 } },
}
for _, case in ipairs(fades) do
  local target = whiteScene()
  director:replaceScene(case[2](target))
  t.frames(60)
  local r, g, b = t.pixel(80, 60)
  t.near(r, case[3][1], 12, case[1] .. ": red")
  t.near(g, case[3][2], 12, case[1] .. ": green")
  t.near(b, case[3][3], 12, case[1] .. ": blue")
  t.frames(70)
  t.eq(director:getRunningScene(), target, case[1] .. ": the incoming scene runs at the end")
  t.eq(t.pixel(80, 60), 255, case[1] .. ": and shows")
end
