-- A document node that a script takes out of the tree and lets go is freed with the frame, while
-- the document's manager still lists it among the nodes its sequences animate. Every road of the
-- manager that walks those lists (running a sequence by name or id, with and without a tween, a
-- chained sequence started by a completion, the base values and objects set and moved by a
-- script) passes it by: AddressSanitizer sees any read of the freed node. What the sequences do
-- to the nodes still there is unchanged, and a fresh node the script hands the manager is not
-- taken for the gone one.
local t = require "gxtest"

local scene = t.scene()
cc.FileUtils:getInstance():addSearchPath(t.data("ccb"), true)

local function isGone(node)
  return not pcall(function() return node:getReferenceCount() end)
end

-- timelines.ccbi: a sprite animated in sequences "A" (id 0, chained to "C") and "B" (id 1, the
-- auto-play), and nodes that "A" moves from (0, 0) to (100, 0) in one second, each with an
-- easing of its own.
local proxy = cc.CCBProxy:create()
scene:addChild(proxy)
local reader = proxy:createCCBReader()
local root = proxy:readCCBFromFile("timelines", reader, false)
t.check(root ~= nil, "the document loads")
scene:addChild(root)
local manager = reader:getActionManager()
t.eq(manager:getRunningSequenceName(), "B", "its auto-play runs")

local children = root:getChildren()
local sprite, mover = children[1], children[3]  -- the mover without easing
t.eq(tolua.type(sprite), "cc.Sprite", "the animated sprite")
sprite:removeFromParent()
t.frames(1)
t.collect()
t.check(isGone(sprite), "the sprite taken out is freed")

-- Fresh nodes the script names after the sprite went, perhaps where it was.
local fresh = {}
for i = 1, 16 do
  fresh[i] = cc.Sprite:create()
  root:addChild(fresh[i])
end

local roads = {
  { "a sequence by name", function() manager:runAnimationsForSequenceNamed("B") end },
  { "by name with a tween", function() manager:runAnimationsForSequenceNamedTweenDuration("A", 0.25) end },
  { "by id with a tween", function() manager:runAnimationsForSequenceIdTweenDuration(1, 0.5) end },
  { "by id", function() manager:runAnimationsForSequenceIdTweenDuration(0, 0) end },
  { "a base value and an object", function()
    manager:setBaseValue(7, fresh[1], "opacity")
    manager:setObject(cc.SpriteFrame:create("red.png", { x = 0, y = 0, width = 4, height = 4 }), fresh[2],
      "displayFrame")
    manager:runAnimationsForSequenceNamed("A")
  end },
  { "moved from a fresh node", function()
    manager:moveAnimationsFromNode(fresh[1], fresh[3])
    manager:moveAnimationsFromNode(fresh[2], fresh[4])
    manager:runAnimationsForSequenceNamed("B")
  end },
  { "a duration", function() t.eq(manager:getSequenceDuration("B"), 1.5, "B's duration") end },
}
for _, road in ipairs(roads) do
  road[2]()  -- road[1] names it in a failure's trace
  t.frames(2)
end

-- The nodes still there move as before, and "A" chains into "C" when it completes, which puts
-- them back at their base position.
manager:runAnimationsForSequenceNamed("A")
t.check(t.waitFor(function() return mover:getPositionX() > 50 end), "a node A moves moves")
t.check(t.waitFor(function() return manager:getLastCompletedSequenceName() == "A" end), "A completes")
t.eq(manager:getRunningSequenceName(), "C", "and starts C")
t.eq(mover:getPositionX(), 0, "which sets the node back to its base position")
t.check(t.waitFor(function() return manager:getLastCompletedSequenceName() == "C" end), "C completes")

-- No fresh node took the sprite's keyframes or base values: none was moved, turned or faded.
for i, node in ipairs(fresh) do
  t.eq(node:getNumberOfRunningActions(), 0, "fresh node " .. i .. " runs nothing")
  t.eq(node:getRotation(), 0, "fresh node " .. i .. " is not turned")
  t.eq(node:getOpacity(), 255, "fresh node " .. i .. " is not faded")
end
