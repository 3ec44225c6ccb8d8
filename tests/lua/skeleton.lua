-- Skeletons from scripts: "sp.SkeletonAnimation" made with "create", its notifications as
-- tables through "registerSkelEventHandler", the listener and track setters of the generated
-- module, and the handlers released with the node.
local t = require "gxtest"

local scene = t.scene()
local functions = t.registryCount("toluafix_refid_function_mapping")
local START, END, COMPLETE, EVENT = 0, 1, 2, 3
local json, atlas = t.data("skel/plain.json"), t.data("skel/parts.atlas")

-- A new node of the plain fixture in the scene.
local function skeleton()
  local node = sp.SkeletonAnimation:create(json, atlas)
  scene:addChild(node)
  return node
end

-- create: two or three arguments; any other count names both.
local node = sp.SkeletonAnimation:create(json, atlas)
t.eq(tolua.type(node), "sp.SkeletonAnimation", "create with two arguments")
scene:addChild(node)
t.eq(node:getTimeScale(), 1, "its time scale")
t.eq(tolua.type(sp.SkeletonAnimation:create(json, atlas, 0.5)), "sp.SkeletonAnimation", "create with a scale")
local ok, err = pcall(sp.SkeletonAnimation.create, sp.SkeletonAnimation, json)
t.check(not ok, "create with one argument fails")
t.eq(err, "'createWithFile' function of SkeletonAnimation has wrong number of arguments: 1, was expecting 2\n",
  "create's count error")
t.clearLog()
t.eq(sp.SkeletonAnimation:create(t.data("skel/malformed/parent_after_child.json"), atlas), nil,
  "files that do not load give nil")
t.eq(#t.logged("Skel: Parent bone not found: root"), 1, "and the reader says why")
t.eq(node:getSkeleton(), node, "getSkeleton answers with the node")

-- The generated statics and members.
local renderer = sp.SkeletonRenderer:createWithFile(json, atlas)
t.eq(tolua.type(renderer), "sp.SkeletonRenderer", "createWithFile with two strings")
t.eq(tolua.type(sp.SkeletonRenderer:createWithFile(json, atlas, 2)), "sp.SkeletonRenderer", "and a scale")
ok, err = pcall(sp.SkeletonRenderer.createWithFile, sp.SkeletonRenderer, json)
t.eq(err, "sp.SkeletonRenderer:createWithFile has wrong number of arguments: 1, was expecting 2",
  "createWithFile's overloaded-static count error")
t.eq(renderer:setSkin("missing"), false, "a missing skin")
t.eq(renderer:setSkin("default"), true, "an existing skin")
ok, err = pcall(node.setTrackStartListener, node, nil, function() end)
t.eq(err, "invalid arguments in function 'lua_gx_skel_SkeletonAnimation_setTrackStartListener'",
  "a track entry never converts")
ok, err = pcall(node.setTrackEndListener, node, function() end)
t.check(err:find("has wrong number of arguments: 1, was expecting 2", 1, true), "the track setters count")

-- Kind 2: one complete table per loop of the looping 1 s "spin".
local completes = {}
local looping = skeleton()
looping:registerSkelEventHandler(function(notification) completes[#completes + 1] = notification end, COMPLETE)
looping:setAnimation(0, "spin", true)
t.frames(130)
t.eq(#completes, 2, "two loops in 2.2 s")
for loop, notification in ipairs(completes) do
  t.eq(notification.type, "complete", "its type")
  t.eq(notification.trackIndex, 0, "its track")
  t.eq(notification.animation, "spin", "its animation")
  t.eq(notification.loopCount, loop, "its loop count")
  t.eq(notification.eventData, nil, "no event data")
end

-- An event keyed with its name only carries the data's values and "" for the string.
local events = {}
local pinging = skeleton()
pinging:registerSkelEventHandler(function(notification) events[#events + 1] = notification end, EVENT)
pinging:setAnimation(0, "ping", false)
t.frames(40)
t.eq(#events, 1, "the event at 0.5 s")
t.eq(events[1].type, "event", "its type")
t.eq(events[1].animation, "ping", "its animation")
t.eq(events[1].eventData.name, "beat", "its name")
t.eq(events[1].eventData.intValue, 4, "the data's int")
t.eq(events[1].eventData.floatValue, 1.5, "the data's float")
t.eq(events[1].eventData.stringValue, "", "no string")

-- setStartListener installs an empty callback over the registered handler.
local starts = 0
local quiet = skeleton()
quiet:registerSkelEventHandler(function() starts = starts + 1 end, START)
quiet:setAnimation(0, "move", false)
t.eq(starts, 1, "the start handler runs")
quiet:setStartListener(function() error("never called") end)
quiet:setAnimation(0, "spin", false)
t.eq(starts, 1, "not after setStartListener")

-- unregisterSkelEventHandler with an unknown kind removes the start handler.
local before = t.registryCount("toluafix_refid_function_mapping")
local unregistered = skeleton()
unregistered:registerSkelEventHandler(function() starts = starts + 1 end, START)
t.eq(t.registryCount("toluafix_refid_function_mapping"), before + 1, "the function is kept")
unregistered:unregisterSkelEventHandler(7)
t.eq(t.registryCount("toluafix_refid_function_mapping"), before, "and released by kind 7")
unregistered:setAnimation(0, "move", false)
t.eq(starts, 1, "the removed handler is not called")
unregistered:registerSkelEventHandler(function() end, 9)
t.eq(t.registryCount("toluafix_refid_function_mapping"), before, "a kind outside 0-3 keeps nothing")
ok, err = pcall(unregistered.registerSkelEventHandler, unregistered, function() end, "two")
t.check(not ok and err:find("error in function 'registerSkelEventHandler'", 1, true), "a kind that is no number")

-- setAnimation and addAnimation.
t.clearLog()
t.eq(node:setAnimation(0, "fly", true), node, "a missing animation still answers with the node")
t.eq(#t.logged("Skel: Animation not found: fly"), 1, "and is logged")
t.eq(select("#", node:addAnimation(true, "move", false)), 0, "a boolean track index gives nothing")
t.eq(node:addAnimation(0, "move", false), node, "addAnimation answers with the node")
t.eq(node:addAnimation(1, "move", false, 0.5), node, "with a delay")
ok, err = pcall(node.addAnimation, node, 0)
t.eq(err, "addAnimation has wrong number of arguments: 1, was expecting 3 \n", "addAnimation's count error")
ok, err = pcall(node.setAnimation, node, 0, "move")
t.eq(err, "setAnimation has wrong number of arguments: 2, was expecting 3 \n", "setAnimation's count error")
t.eq(node:setBlendFunc(1, 771), nil, "setBlendFunc with two factors answers nothing")
t.eq(node:getBlendFunc().dst, 771, "and sets them")
t.eq(node:setBlendFunc({ src = 770, dst = 771 }), node, "with a table it is the renderer's")
t.eq(node:getBlendFunc().src, 770, "which sets it too")

-- clearTrack without an argument clears track 0, with one that track.
local ends = {}
local tracks = skeleton()
tracks:registerSkelEventHandler(function(notification) ends[#ends + 1] = notification end, END)
tracks:setAnimation(0, "spin", true)
tracks:setAnimation(2, "move", true)
tracks:clearTrack()
t.eq(#ends, 1, "one track ended")
t.eq(ends[1].trackIndex, 0, "track 0")
t.eq(ends[1].animation, "spin", "while it still held its animation")
tracks:clearTrack(2)
t.eq(ends[2].trackIndex, 2, "then track 2")

-- A node's handlers go with it.
do
  local count = t.registryCount("toluafix_refid_function_mapping")
  local doomed = sp.SkeletonAnimation:create(json, atlas)
  for kind = START, EVENT do doomed:registerSkelEventHandler(function() end, kind) end
  t.eq(t.registryCount("toluafix_refid_function_mapping"), count + 4, "four handlers kept")
  doomed = nil
  t.collect()
  t.eq(t.registryCount("toluafix_refid_function_mapping"), count, "and released when the node dies")
end
t.check(functions >= 0, "the registry was counted")
