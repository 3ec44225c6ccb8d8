-- Objects keep what their class lookup found, so that a compiled call is one read: every way a
-- script changes a class metatable after the objects looked a name up must still be seen by
-- their next call, in loops run often enough to be compiled.
local t = require "gxtest"

local LOOPS = 300  -- a loop run this often is compiled

local function callAll(objects, name)
  local last = {}
  for _ = 1, LOOPS do
    for i, object in ipairs(objects) do last[i] = object[name](object) end
  end
  return table.concat(last, ", ")
end

local node, sprite, skin = cc.Node:create(), cc.Sprite:create(), ccs.Skin:create()
local objects = { node, sprite, skin }

-- Each change below follows lookups that found the name where it was before. A metatable
-- that already holds a name takes a new value without any event, as a plain table does.
local changes = {
  { "a function added to the base class table", function()
      cc.Node.changeProbe = function() return "node" end
    end, "node, node, node" },
  { "a subclass's own, through its class table", function()
      cc.Sprite.changeProbe = function() return "sprite" end
    end, "node, sprite, sprite" },
  { "the subclass's replaced in its metatable", function()
      getmetatable(sprite).changeProbe = function() return "sprite's metatable" end
    end, "node, sprite's metatable, sprite's metatable" },
  { "the base's replaced in its metatable", function()
      getmetatable(node).changeProbe = function() return "node's metatable" end
    end, "node's metatable, sprite's metatable, sprite's metatable" },
  { "the subclass's removed from its metatable", function()
      getmetatable(sprite).changeProbe = nil
    end, "node's metatable, node's metatable, node's metatable" },
  { "the subclass's own again, through its class table", function()
      cc.Sprite.changeProbe = function() return "sprite again" end
    end, "node's metatable, sprite again, sprite again" },
}
for _, change in ipairs(changes) do
  local what, apply, expected = change[1], change[2], change[3]
  apply()
  t.eq(callAll(objects, "changeProbe"), expected, what)
end

-- An engine member a subclass replaces after its objects found the base's: the objects of the
-- subclass call the new one, the base's objects and the base's table keep the engine's.
local getPositionX = cc.Node.getPositionX
t.eq(callAll({ node, sprite }, "getPositionX"), "0, 0", "the engine's member first")
cc.Sprite.getPositionX = function() return "scripted" end
t.eq(callAll({ node, sprite, skin }, "getPositionX"), "0, scripted, scripted", "the subclass's replacement")
t.eq(cc.Node.getPositionX, getPositionX, "the base still holds the engine's")
t.eq(tolua.getcfunction(cc.Sprite, "getPositionX"), getPositionX, "the replaced member kept")
