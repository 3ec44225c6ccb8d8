-- Armatures as scripts see them: an armature file loaded on the calling thread and on the
-- loader thread (progress per file, per frame), an armature created and played under the frame
-- loop with its movement and frame callbacks, callbacks replaced and their functions released,
-- a timeline's frame event, and the count messages and object rules of the armature classes.
local t = require "gxtest"
local errors = require "bindings_errors"

local FUNCTIONS = "toluafix_refid_function_mapping"
-- Movement event types as the engine numbers them.
local START, COMPLETE, LOOP_COMPLETE = 0, 1, 2
cc.FileUtils:getInstance():addSearchPath(t.data("studio"), true)
local scene = t.scene()
local manager = ccs.ArmatureDataManager:getInstance()
t.eq(tolua.type(manager), "ccs.ArmatureDataManager")

-- Loading: synchronously, then two files on the loader thread, whose progress arrives one
-- file per frame.
do
  manager:addArmatureFileInfo("armature/hero.json")
  t.check(manager:getArmatureData("Hero") ~= nil, "the file's armature is stored")
  t.check(manager:getArmatureDatas().Hero ~= nil, "and listed by name")

  local progress, frames = {}, {}
  local director = cc.Director:getInstance()
  local loaded = function(p)
    progress[#progress + 1] = p
    frames[#frames + 1] = director:getTotalFrames()
  end
  manager:addArmatureFileInfoAsync("armature/rules_v1.0.json", loaded)
  manager:addArmatureFileInfoAsync("armature/rules_v0.3.json", loaded)
  t.check(t.waitFor(function() return #progress == 2 end), "both files delivered")
  t.near(progress[1], 0.5, 1e-6)
  t.near(progress[2], 1.0, 1e-6)
  t.check(frames[1] < frames[2], "one file per frame")
end

-- Playing: movement events as (armature, type, name), frame events as (bone, name, origin,
-- current), delivered from the frame loop.
do
  local armature = ccs.Armature:create("Hero")
  t.eq(tolua.type(armature), "ccs.Armature")
  t.eq(armature:getName(), "Hero")
  scene:addChild(armature)
  local movements, frameEvents = {}, {}
  local animation = armature:getAnimation()
  t.eq(tolua.type(animation), "ccs.ArmatureAnimation")
  t.eq(animation:getCurrentMovementID(), "", "nothing played yet")
  animation:setMovementEventCallFunc(function(target, kind, name)
    movements[#movements + 1] = { target, kind, name }
  end)
  animation:setFrameEventCallFunc(function(bone, name, origin, current)
    frameEvents[#frameEvents + 1] = { bone, name, origin, current }
  end)
  animation:play("walk")
  t.frames(40)
  t.check(#movements >= 2, "start and loop completions")
  t.eq(movements[1][1], armature)
  t.eq(movements[1][2], START)
  t.eq(movements[1][3], "walk")
  t.eq(movements[2][2], LOOP_COMPLETE)
  t.check(#frameEvents >= 1, "the walk's step event")
  t.eq(tolua.type(frameEvents[1][1]), "ccs.Bone")
  t.eq(frameEvents[1][1]:getName(), "root")
  t.eq(frameEvents[1][2], "step")
  t.eq(type(frameEvents[1][3]), "number")
  t.eq(type(frameEvents[1][4]), "number")

  movements = {}
  animation:play("attack", -1, 0)
  t.frames(40)
  t.eq(movements[1][2], START)
  t.eq(movements[#movements][2], COMPLETE)
  t.eq(movements[#movements][3], "attack")
  t.eq(animation:getCurrentMovementID(), "", "complete")

  -- Replacing a callback releases the function of the one it replaces.
  t.collect()
  local before = t.registryCount(FUNCTIONS)
  local replaced = 0
  animation:setMovementEventCallFunc(function() replaced = replaced + 1 end)
  t.collect()  -- what held the old function goes with the frame
  t.eq(t.registryCount(FUNCTIONS), before, "the old function released, the new one kept")
  animation:play("walk")
  t.frames(10)
  t.check(replaced >= 1, "the new function is called")
  armature:removeFromParent()
  armature = nil
  animation = nil
  t.collect()
  t.frames(1)
  t.collect()
  t.eq(t.registryCount(FUNCTIONS), before - 2, "both released with the armature")
end

-- A timeline's frame event arrives as its own class.
do
  local root = cc.Node:create()
  local child = cc.Node:create()
  child:setUserObject(ccs.ActionTimelineData:create(3))
  root:addChild(child)
  scene:addChild(root)
  local action = ccs.ActionTimeline:create()
  action:setDuration(10)
  local events = ccs.Timeline:create()
  events:setActionTag(3)
  local frame = ccs.EventFrame:create()
  frame:setFrameIndex(2)
  frame:setEvent("ping")
  events:addFrame(frame)
  action:addTimeline(events)
  local got
  action:setFrameEventCallFunc(function(f) got = f end)
  root:runAction(action)
  action:gotoFrameAndPlay(0, false)
  t.frames(5)
  t.eq(tolua.type(got), "ccs.EventFrame")
  t.eq(got:getEvent(), "ping")
  root:removeFromParent()
  t.eq(ccs.ActionTimelineCache:getInstance(), ccs.ActionTimelineCache:getInstance())
  t.eq(tolua.type(ccs.ActionTimelineCache:getInstance()), "ccs.ActionTimelineCache")
end

-- What the classes answer, and their messages.
do
  local empty = ccs.Armature:create()
  t.eq(empty:getName(), "new_armature")
  t.eq(next(empty:getBoneDic()), nil, "no bones")
  local absent = ccs.Armature:create("NoSuchArmature")
  t.check(absent ~= nil, "a name the manager does not hold builds an empty armature")
  t.eq(next(absent:getBoneDic()), nil)
  t.eq(ccs.Armature:new():init("NoSuchArmature"), true)

  local hero = ccs.Armature:create("Hero")
  local names = {}
  for name, bone in pairs(hero:getBoneDic()) do
    t.eq(tolua.type(bone), "ccs.Bone")
    names[#names + 1] = name
  end
  table.sort(names)
  t.eq(table.concat(names, ","), "arm,body,root")
  local bone = hero:getBone("root")
  t.eq(bone:getColliderDetector(), nil, "no contours on the root's display")
  bone:setIgnoreMovementBoneData(0)
  t.eq(bone:getIgnoreMovementBoneData(), true, "0 is true to Lua")
  bone:setIgnoreMovementBoneData(nil)
  t.eq(bone:getIgnoreMovementBoneData(), false)
  t.eq(ccs.Bone:create():getName(), "")
  t.eq(ccs.Bone:create("b"):getName(), "b")
  t.eq(ccs.Bone:new():init(), true)

  local manager2 = ccs.DisplayManager:create(bone)
  t.eq(#manager2:getDecorativeDisplayList(), 0)
  t.eq(#bone:getDisplayManager():getDecorativeDisplayList(), 0, "empty also with displays")
  t.eq(manager2:containPoint(10, 20), manager2:containPoint({ x = 10, y = 20 }))
  local skinBone = ccs.Bone:create("s")
  skinBone:addDisplay(ccs.Skin:create(), 0)
  t.eq(skinBone:getDisplayManager():getDisplayRenderNodeType(), 3, "added, not shown")
  skinBone:changeDisplayWithIndex(0, false)
  t.eq(tolua.type(skinBone:getDisplayRenderNode()), "ccs.Skin", "the node form took the skin")
  skinBone:addDisplay(ccs.SpriteDisplayData:create(), 1)
  skinBone:changeDisplayWithIndex(1, true)
  t.eq(skinBone:getDisplayRenderNodeType(), 0, "the data form made a sprite display")

  local animation = hero:getAnimation()
  t.eq(errors.of(function() animation:retain() end):match("attempt to call method 'retain'") ~= nil, true)

  errors.expect({
    { function() ccs.Armature:create("a", nil, 3) end, errors.overloadedStatic("ccs.Armature:create", 3, 2) },
    { function() ccs.Armature:create("a", 5) end, errors.overloadedStatic("ccs.Armature:create", 2, 2) },
    { function() animation:play("walk", 1, 1, 1) end, errors.member("ccs.ArmatureAnimation:play", 4, 1) },
    { function() animation:play("walk", "fast") end, errors.invalid("lua_gx_studio_ArmatureAnimation_play") },
    { function() bone:addDisplay("x", 0) end, errors.member("ccs.Bone:addDisplay", 2, 2) },
    { function() manager2:containPoint() end, errors.member("ccs.DisplayManager:containPoint", 0, 1) },
    { function() ccs.Skin:create("a.png", {}) end, errors.overloadedStatic("ccs.Skin:create", 2, 0) },
    { function() ccs.Tween:create(1, 2) end, errors.static("ccs.Tween:create", 2, 1) },
    { function() manager:addArmatureFileInfo("a", "b") end,
      errors.member("ccs.ArmatureDataManager:addArmatureFileInfo", 2, 1) },
    { function() animation:setMovementEventCallFunc() end,
      "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 0, was expecting 1\n" },
    { function() bone:getIgnoreMovementBoneData(1) end,
      "'getIgnoreMovementBoneData' function of Bone  has wrong number of arguments: 1, was expecting 0\n" },
    { function() manager:addArmatureFileInfoAsync("a", "b", function() end) end,
      "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 3, was expecting 2\n" },
    { function() manager:addArmatureFileInfoAsync({}, function() end) end,
      "'addArmatureFileInfoAsync' function of ArmatureDataManager: argument #1 is no path" },
  }, "armature classes")

  -- playWithNames skips what is no name in its list; playWithIndexes takes the listed indexes.
  local played = {}
  animation:setMovementEventCallFunc(function(_, kind, name)
    if kind == START then played[#played + 1] = name end
  end)
  scene:addChild(hero)
  animation:playWithNames({ "attack", true, "walk" }, 0, false)
  t.frames(30)
  t.eq(table.concat(played, ","), "attack,walk")
  hero:removeFromParent()
end
