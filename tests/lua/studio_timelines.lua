-- The editor's timelines as scripts see them: a tree and its timeline loaded through
-- cc.CSLoader and played under the frame loop (checked on pixels), named ranges and pauses, a
-- timeline built frame by frame from the ccs classes, and the count messages, conversions and
-- object rules of module "ccs" and cc.CSLoader.
local t = require "gxtest"
local errors = require "bindings_errors"

cc.FileUtils:getInstance():addSearchPath(t.data("studio"), true)
local scene = t.scene()

-- Whether the pixel at (x, y), GL coordinates, is within 2 of the colour in every channel.
local function near(x, y, er, eg, eb)
  local r, g, b = t.pixel(x, y)
  return math.abs(r - er) <= 2 and math.abs(g - eg) <= 2 and math.abs(b - eb) <= 2
end

-- A file's tree and timeline, played until frame 30: the mover stands halfway, grey.
do
  local root = cc.CSLoader:createNode("timeline.csb")
  t.check(root ~= nil, "the tree loads")
  scene:addChild(root)
  local action = cc.CSLoader:createTimeline("timeline.csb")
  t.eq(tolua.type(action), "ccs.ActionTimeline")
  root:runAction(action)
  action:gotoFrameAndPlay(0, 60, false)
  for _ = 1, 200 do
    if action:getCurrentFrame() >= 30 then break end
    t.frames(1)
  end
  t.eq(action:getCurrentFrame(), 30)
  local mover = root:getChildByName("mover")
  t.near(mover:getPositionX(), 50, 0.001)
  t.check(near(50, 80, 127, 127, 127), "the mover is grey at x = 50")
  t.check(near(35, 80, 0, 0, 0), "nothing left of it")

  action:play("walk", false)
  t.eq(action:getStartFrame(), 10)
  t.eq(action:getEndFrame(), 20)
  t.near(mover:getPositionX(), 100 * 10 / 60, 0.01)
  action:gotoFrameAndPause(6)
  t.frames(5)
  t.eq(action:getCurrentFrame(), 6)
  t.check(not action:isPlaying(), "paused")
  t.near(mover:getPositionX(), 10, 0.01)
  t.eq(action:getAnimationInfo("walk").endIndex, 20)
  t.eq(action:getAnimationInfo("absent"), nil)
  root:removeFromParent()
end

-- A timeline built frame by frame: a position and an alpha timeline on a tagged child.
do
  local root = cc.Node:create()
  local child = cc.Node:create()
  child:setUserObject(ccs.ActionTimelineData:create(7))
  root:addChild(child)
  scene:addChild(root)

  local action = ccs.ActionTimeline:create()
  action:setDuration(20)
  local positions = ccs.Timeline:create()
  positions:setActionTag(7)
  local from, to = ccs.PositionFrame:create(), ccs.PositionFrame:new()
  to:setFrameIndex(20)
  to:setPosition({ x = 40, y = 20 })
  t.eq(positions:addFrame(from), positions, "a member without result returns its object")
  positions:addFrame(to)
  local alphas = ccs.Timeline:create()
  alphas:setActionTag(7)
  local opaque, clear = ccs.AlphaFrame:create(), ccs.AlphaFrame:create()
  clear:setFrameIndex(20)
  clear:setAlpha(0)
  alphas:addFrame(opaque)
  alphas:addFrame(clear)
  action:addTimeline(positions)
  action:addTimeline(alphas)
  action:addAnimationInfo({ name = "half", startIndex = 0, endIndex = 10 })
  t.eq(#action:getTimelines(), 2)
  t.eq(tolua.type(positions:getFrames()[2]), "ccs.PositionFrame")
  root:runAction(action)
  t.eq(positions:getNode(), child, "running binds the tagged child")
  action:gotoFrameAndPause(10)
  t.near(child:getPositionX(), 20, 0.001)
  t.eq(child:getOpacity(), 127)
  t.check(action:IsAnimationInfoExists("half"), "the range is registered")
  root:removeFromParent()
end

-- Values and objects of the frame classes.
do
  local colour = ccs.ColorFrame:create()
  colour:setAlpha(300)
  t.eq(colour:getAlpha(), 44, "a byte keeps the low 8 bits")
  colour:setColor({ r = 1, g = 2, b = 3 })
  local copy = colour:clone()
  t.eq(tolua.type(copy), "ccs.ColorFrame", "a clone keeps its class")
  t.eq(copy:getAlpha(), 44)
  t.eq(copy:getColor().b, 3)
  t.eq(tolua.type(ccs.PositionFrame:create():clone()), "ccs.PositionFrame")
  t.check(ccs.EventFrame:create():isEnterWhenPassed(), "create runs init")
  local fresh = ccs.EventFrame:new()
  t.check(not fresh:isEnterWhenPassed(), "new does not")
  fresh:init()
  t.check(fresh:isEnterWhenPassed(), "until init")
  t.eq(ccs.InnerActionFrame:create():getInnerActionType(), 2)
  local scale = ccs.ScaleFrame:create()
  scale:setScale(3)
  t.eq(scale:getScaleY(), 3)

  local inner = ccs.InnerActionFrame:create()
  inner:setStartFrameIndex(4)
  inner:setEnterWithName(true)
  t.eq(errors.of(function() inner:setStartFrameIndex(9) end),
       "lua_gx_studio_InnerActionFrame_setStartFrameIndex: the engine refused the call")
  t.eq(inner:getStartFrameIndex(), 4, "a refused setter leaves the frame")
  inner:setAnimationName("walk")
  inner:setEnterWithName(false)
  t.eq(errors.of(function() inner:setAnimationName("run") end),
       "lua_gx_studio_InnerActionFrame_setAnimationName: the engine refused the call")

  local timeline = ccs.Timeline:create()
  timeline:addFrame(ccs.VisibleFrame:create())
  timeline:insertFrame(ccs.VisibleFrame:create(), 5)
  t.eq(#timeline:getFrames(), 1, "an index past the frame count inserts nothing")
end

-- Listeners, the count messages and the conversions.
do
  local action = ccs.ActionTimeline:create()
  action:setDuration(1)
  local node = cc.Node:create()
  node:setUserObject(ccs.ActionTimelineData:create(1))
  local timeline = ccs.Timeline:create()
  timeline:setActionTag(1)
  timeline:addFrame(ccs.PositionFrame:create())
  action:addTimeline(timeline)
  scene:addChild(node)
  node:runAction(action)
  local called = false
  t.eq(action:setLastFrameCallFunc(function() called = true end), action)
  action:gotoFrameAndPlay(0, 1, false)
  t.frames(5)
  t.check(not action:isPlaying(), "the range ended")
  t.check(not called, "the script function is never called: the wrapper passes an empty callback")
  node:removeFromParent()

  local fresh = ccs.ActionTimeline:create()
  errors.expect({
    { function() cc.CSLoader.createNode("timeline.csb") end, errors.static("cc.CSLoader:createNode", 0, 1) },
    { function() fresh:gotoFrameAndPlay(1, 2, 3, true, 5) end, errors.member("ccs.ActionTimeline:gotoFrameAndPlay", 5, 4) },
    { function() fresh:gotoFrameAndPlay({}) end, errors.member("ccs.ActionTimeline:gotoFrameAndPlay", 1, 4) },
    { function() ccs.ActionTimelineNode:create(cc.Node:create(), nil):init(cc.Node:create()) end,
      errors.member("ccs.ActionTimelineNode:init", 1, 0) },
    { function() ccs.ActionTimelineData:create() end, errors.static("ccs.ActionTimelineData:create", 0, 1) },
    { function() ccs.Timeline:create():insertFrame({}, 0) end, errors.invalid("lua_gx_studio_Timeline_insertFrame") },
    { function() cc.CSLoader:createTimeline() end, errors.static("cc.CSLoader:createTimeline", 0, 1) },
    { function() cc.CSLoader:new(1) end, errors.member("cc.CSLoader:CSLoader", 1, 0) },
    { function() ccs.VisibleFrame:new(1) end, errors.member("ccs.VisibleFrame:VisibleFrame", 1, 0) },
  }, "refused call")
  t.eq(cc.CSLoader:createTimeline({}), nil, "a name that does not convert gives nil")
  t.eq(cc.CSLoader:createTimeline("timeline.png"), nil)
  t.eq(ccs.ActionTimelineCache:createAction("timeline.png"), nil)
  local a, b = ccs.ActionTimelineCache:createAction("timeline.csb"), ccs.ActionTimelineCache:createAction("timeline.csb")
  t.check(a ~= nil and b ~= nil and a ~= b, "a clone for every call")
end

-- The loaders: one shared, any number made by "new", collected without touching the shared one.
do
  local shared = cc.CSLoader:getInstance()
  t.eq(cc.CSLoader:getInstance(), shared, "getInstance gives one loader")
  t.eq(tolua.type(shared), "cc.CSLoader")
  do
    local own = cc.CSLoader:new()
    t.check(own ~= shared, "new makes another loader")
    own:setJsonPath("own/")
    t.eq(own:getJsonPath(), "own/")
  end
  t.collect()
  shared:setRecordJsonPath(false)
  t.check(not shared:isRecordJsonPath(), "the shared loader still works")
  t.check(cc.CSLoader:createNode("inner_30.csb") ~= nil, "and loads")

  local cache = t.timelineCache()
  t.eq(tolua.type(cache), "ccs.ActionTimelineCache")
  t.check(cache:loadAnimationActionWithFlatBuffersFile("timeline.csb") ==
          cache:loadAnimationActionWithFlatBuffersFile("timeline.csb"), "the cached action itself")
  ccs.ActionTimelineCache:destroyInstance()
  t.eq(errors.of(function() cache:purge() end), errors.receiver("lua_gx_studio_ActionTimelineCache_purge"))
  cc.CSLoader:destroyInstance()
  t.eq(errors.of(function() shared:purge() end), errors.receiver("lua_gx_csloader_CSLoader_purge"))
  t.check(cc.CSLoader:getInstance():getJsonPath() == "", "a fresh loader after destroyInstance")
end
