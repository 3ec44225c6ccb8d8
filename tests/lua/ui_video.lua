-- harness: platform view
-- The video player as scripts see it: created, given the movie fixture and played, its
-- listener receives the player and the playing event, then the completed one; the listener's
-- count message; and the function released when the player dies.
local t = require "gxtest"

local FUNCTIONS = "toluafix_refid_function_mapping"
local scene = t.scene()

do
  local before = t.registryCount(FUNCTIONS)
  local player = ccexp.VideoPlayer:create()
  t.eq(tolua.type(player), "ccexp.VideoPlayer", "created as its class")
  t.check(tolua.iskindof(player, "ccui.Widget"), "a widget")
  player:setContentSize({ width = 160, height = 120 })
  player:setAnchorPoint({ x = 0, y = 0 })
  scene:addChild(player)

  local senders, events = {}, {}
  t.eq(player:addEventListener(function(sender, event)
    senders[#senders + 1] = sender
    events[#events + 1] = event
  end), nil, "no result")
  t.eq(t.registryCount(FUNCTIONS), before + 1, "the function is stored")
  t.raises(function() player:addEventListener() end,
    "ccexp.VideoPlayer:addEventListener has wrong number of arguments: 0, was expecting 1\n ", "no function")

  player:play()
  t.frames(3)
  t.eq(#events, 0, "without a source play does nothing")

  local clip = t.data("ui/video/clip.mp4")
  player:setFileName(clip)
  t.eq(player:getFileName(), clip)
  t.eq(player:getURL(), clip, "one source, whichever way it is read")
  t.eq(player:isPlaying(), false, "not playing before the player says so")
  player:play()
  t.check(t.waitFor(function() return #events >= 2 end, 30), "the movie plays to its end")
  t.frames(10)
  t.eq(table.concat(events, ","), "0,3", "playing, then completed, once")
  t.eq(senders[1], player, "the player itself")
  t.eq(tolua.type(senders[2]), "ccexp.VideoPlayer", "as its class")
  t.eq(player:isPlaying(), false, "not playing after the end")

  -- Dying, the player releases the function it recorded.
  player:removeFromParent()
  player = nil
  senders = nil
  t.collect()
  t.frames(1)
  t.eq(t.registryCount(FUNCTIONS), before, "the function is released with the player")
end
