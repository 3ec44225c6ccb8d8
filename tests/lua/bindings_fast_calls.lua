-- The node calls that compiled script code reaches without the classic C API (setPosition,
-- setRotation, setPositionX/Y and their getters): the same results and the same errors as
-- the generated wrappers, whatever the receiver and the arguments, also once traces run them.
local t = require "gxtest"
t.frames(1)

local errors = require "bindings_errors"
local memberCount, invalid, receiver = errors.member, errors.invalid, errors.receiver

local setPosition, setRotation = cc.Node.setPosition, cc.Node.setRotation
local setPositionX, setPositionY = cc.Node.setPositionX, cc.Node.setPositionY
local getRotation, getPositionX, getPositionY = cc.Node.getRotation, cc.Node.getPositionX, cc.Node.getPositionY

t.eq(debug.getinfo(setPosition, "S").what, "Lua", "a compiled route stands behind the name")

-- Receivers of the listed classes, of a derived class and of one beyond the list: each is
-- moved and turned many times in a loop, so that the loop is compiled, and read back.
local receivers = {
  { "a node", cc.Node:create() },
  { "a sprite", cc.Sprite:create() },
  { "a layer (not listed)", cc.Layer:create() },
  { "a label (not listed)", cc.Label:create() },
}
for _, case in ipairs(receivers) do
  local what, node = case[1], case[2]
  for i = 1, 300 do
    t.check(rawequal(setPosition(node, i, 2 * i), node), what .. ": setPosition gives back the receiver")
    t.check(rawequal(setRotation(node, i / 2), node), what .. ": setRotation gives back the receiver")
  end
  t.eq(getPositionX(node), 300, what .. ": x")
  t.eq(getPositionY(node), 600, what .. ": y")
  t.eq(getRotation(node), 150, what .. ": rotation")
  t.eq((node:getPosition()), 300, what .. ": as the other getter reads")
  setPositionX(node, 7.25)
  setPositionY(node, -3.5)
  t.eq(node:getPositionX(), 7.25, what .. ": setPositionX")
  t.eq(node:getPositionY(), -3.5, what .. ": setPositionY")
end

-- Numbers that are not plain: a numeric string is converted as the wrapper always did, a
-- float's rounding is the wrapper's too.
local sprite = cc.Sprite:create()
setPosition(sprite, "12", "13.5")
t.eq(sprite:getPositionX(), 12, "a numeric string")
t.eq(sprite:getPositionY(), 13.5, "another")
setRotation(sprite, 0.1)
t.eq(getRotation(sprite), sprite:getRotation(), "the float the engine keeps")

-- What the wrappers refuse, refused with their texts.
local dead = t.emptied("cc.Sprite")
errors.expect({
  { function() setPosition(sprite, 1, 2, 3) end, memberCount("cc.Node:setPosition", 3, 1) },
  { function() setPosition(sprite, 1, 2, nil) end, memberCount("cc.Node:setPosition", 3, 1) },
  { function() setPosition(sprite) end, memberCount("cc.Node:setPosition", 0, 1) },
  { function() setPosition(sprite, "a", 2) end, memberCount("cc.Node:setPosition", 2, 1) },
  { function() setPosition(nil, 1, 2) end, receiver("lua_gx_Node_setPosition") },
  { function() setPosition(cc.Node, 1, 2) end, receiver("lua_gx_Node_setPosition") },
  { function() setPosition(dead, 1, 2) end, receiver("lua_gx_Node_setPosition") },
  { function() setPosition(io.stdout, 1, 2) end, receiver("lua_gx_Node_setPosition") },
  { function() setRotation(sprite) end, memberCount("cc.Node:setRotation", 0, 1) },
  { function() setRotation() end, memberCount("cc.Node:setRotation", -1, 1) },
  { function() getPositionX() end, memberCount("cc.Node:getPositionX", -1, 0) },
  { function() setRotation(sprite, nil) end, invalid("lua_gx_Node_setRotation") },
  { function() setRotation(sprite, 1, 2) end, memberCount("cc.Node:setRotation", 2, 1) },
  { function() setRotation(sprite, {}) end, invalid("lua_gx_Node_setRotation") },
  { function() setRotation(dead, 1) end, receiver("lua_gx_Node_setRotation") },
  { function() getRotation(sprite, 1) end, memberCount("cc.Node:getRotation", 1, 0) },
  { function() getPositionX(dead) end, receiver("lua_gx_Node_getPositionX") },
  { function() sprite:setPositionY(true) end, invalid("lua_gx_Node_setPositionY") },
}, "a refused call")

-- A script's own method in the object's peer table comes first, as before.
local own = cc.Sprite:create()
local moves = 0
tolua.setpeer(own, { setPosition = function(self, x, y) moves = moves + 1 return self end })
own:setPosition(1, 2)
t.eq(moves, 1, "the script's method")
t.eq(own:getPositionX(), 0, "the engine's was not called")

-- An object pushed under a class it is not, then cast to a class with routes (a reversed grid
-- effect is no node): the routes hand it to the wrappers, which refuse it as a receiver, also
-- once the loop is compiled; a node cast the same way is still moved.
local notANode = tolua.cast(cc.Waves3D:create(2, { width = 4, height = 3 }, 2, 5):reverse(), "cc.Sprite")
t.eq(tolua.type(notANode), "cc.Sprite", "the reversal is now a sprite to scripts")
local castNode = tolua.cast(cc.Node:create(), "cc.Sprite")
for i = 1, 300 do
  t.eq(errors.of(setPosition, notANode, i, i), receiver("lua_gx_Node_setPosition"), "setPosition on the reversal")
  t.eq(errors.of(setRotation, notANode, i), receiver("lua_gx_Node_setRotation"), "setRotation on the reversal")
  t.eq(errors.of(getRotation, notANode), receiver("lua_gx_Node_getRotation"), "getRotation on the reversal")
  setPosition(castNode, i, 1)
end
t.eq(getPositionX(castNode), 300, "a node cast to a sprite keeps its own class and moves")
