-- What scripts reach through an object (`object:method()`, `object.field`): its own fields and
-- peer table first, then its class and the bases, with properties and the functions scripts add
-- to class tables; the same in loops run often enough to be compiled as interpreted.
local t = require "gxtest"
local errors = require "bindings_errors"

local LOOPS = 300  -- a loop run this often is compiled

-- Fields stored on objects are read back per object, whoever stores and reads them.
local sprites = {}
for i = 1, 20 do sprites[i] = cc.Sprite:create() end
for round = 1, LOOPS do
  for i, s in ipairs(sprites) do s.vx = round + i end
end
local sum = 0
for _ = 1, LOOPS do
  for _, s in ipairs(sprites) do sum = sum + s.vx end
end
t.eq(sum, LOOPS * (20 * LOOPS + 210), "each object read back its own field")
t.eq(tolua.getpeer(sprites[1]).vx, LOOPS + 1, "a stored field lives in the object's peer table")
t.eq(sprites[1].missing, nil, "a field never stored")

-- tolua.setpeer replaces the store, nil removes it.
local peer = { tag = "mine" }
tolua.setpeer(sprites[2], peer)
t.eq(tolua.getpeer(sprites[2]), peer, "the peer set")
t.eq(sprites[2].vx, nil, "the old fields went with the old peer")
t.eq(sprites[2].tag, "mine", "a field of the new peer")
sprites[2].vy = 4
t.eq(peer.vy, 4, "stores go into the peer set")
tolua.setpeer(sprites[2], nil)
t.eq(tolua.getpeer(sprites[2]), nil, "no peer")
t.eq(sprites[2].tag, nil, "no peer, no fields")
sprites[2].vy = 5
t.eq(sprites[2].vy, 5, "a store after that makes a new peer")

-- A peer with a class of its own (the usual way scripts extend an engine class): its methods
-- and its class's come first, the engine's still answer behind them.
local Mover = {}
Mover.__index = Mover
function Mover:speed() return self.vx * 2 end
function Mover:setPosition(x, y) self.moved = (self.moved or 0) + 1 return self end
local mover = cc.Sprite:create()
tolua.setpeer(mover, setmetatable({ vx = 3 }, Mover))
sum = 0
for i = 1, LOOPS do
  sum = sum + mover:speed()
  mover:setPosition(i, i)
  mover:setRotation(i)
end
t.eq(sum, 6 * LOOPS, "the peer's class")
t.eq(mover.moved, LOOPS, "the peer's class shadows the engine's setPosition")
t.eq(mover:getPositionX(), 0, "which was not called")
t.eq(mover:getRotation(), LOOPS, "the engine's setRotation behind the peer")

-- Inherited members, and functions scripts add to class tables: they reach every object of the
-- class and its subclasses, a subclass's own comes first, and replacing one is seen at once,
-- also by loops already compiled.
local function describeAll(objects)
  local last = {}
  for _ = 1, LOOPS do
    for i, object in ipairs(objects) do last[i] = object:lookupProbe() end
  end
  return table.concat(last, ", ")
end
local objects = { cc.Node:create(), cc.Sprite:create(), ccs.Skin:create() }
cc.Node.lookupProbe = function(self) return "node " .. tolua.type(self) end
t.eq(describeAll(objects), "node cc.Node, node cc.Sprite, node ccs.Skin", "added to the base class")
cc.Sprite.lookupProbe = function() return "sprite's own" end
t.eq(describeAll(objects), "node cc.Node, sprite's own, sprite's own", "a subclass's own first")
cc.Node.lookupProbe = function() return "replaced" end
t.eq(describeAll(objects), "replaced, sprite's own, sprite's own", "a replaced function")
t.eq(objects[3].getPositionX, cc.Node.getPositionX, "an inherited engine member")
t.check(tolua.iskindof(objects[3], "cc.Sprite") and not tolua.iskindof(objects[1], "cc.Sprite"), "kinds")

-- Properties: a class's getters and setters answer before any field, a name without one is a
-- field of the object.
local xhr = cc.XMLHttpRequest:new()
local states = 0
for _ = 1, LOOPS do
  xhr.timeout = 7
  states = states + xhr.readyState
  xhr.mark = (xhr.mark or 0) + 1
end
t.eq(states, 0, "a getter")
t.eq(xhr.timeout, 7, "a setter then its getter")
t.eq(rawget(tolua.getpeer(xhr), "timeout"), nil, "a property is no field")
t.eq(xhr.mark, LOOPS, "a field beside the properties")

-- An object the engine destroyed: its fields are gone and calls through it are refused as
-- ever, also by a loop compiled while it lived.
local doomed = cc.Sprite:create()
doomed.vx = 9
local function move(s)
  for i = 1, LOOPS do s:setPosition(i, i) end
end
move(doomed)
t.frames(1)  -- the autorelease pool lets it go
t.eq(doomed.vx, nil, "its fields went with it")
t.eq(errors.of(move, doomed), errors.receiver("lua_gx_Node_setPosition"), "a call through it")
