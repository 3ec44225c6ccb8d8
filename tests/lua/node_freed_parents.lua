-- A node whose parent is freed while something else keeps it alive is left without a parent,
-- whatever the parent's class: it can still tell its place in the world and join a scene.
local t = require "gxtest"

local scene = t.scene()

local cases = {
  { "a child of a node", function() return cc.Node:create() end, "addChild" },
  { "a child of a bone", function() return ccs.Bone:create("bone") end, "addChild" },
  { "a child of an armature", function() return ccs.Armature:create() end, "addChild" },
  { "a child of a layout", function() return ccui.Layout:create() end, "addChild" },
  { "a protected child of a protected node", function() return cc.ProtectedNode:create() end, "addProtectedChild" },
  { "a protected child of a widget", function() return ccui.Widget:create() end, "addProtectedChild" },
}
for _, case in ipairs(cases) do
  local name, parent, child = case[1], case[2](), cc.Sprite:create()
  parent[case[3]](parent, child)
  t.check(child:getParent() ~= nil, name .. ": added")
  child:retain()
  parent = nil
  t.collect()
  t.frames(1)
  t.eq(child:getParent(), nil, name .. ": no parent once the parent is freed")
  local world = child:convertToWorldSpace({ x = 1, y = 2 })
  t.eq(world.x + world.y, 3, name .. ": its place in the world is its own")
  scene:addChild(child)
  t.eq(child:getParent(), scene, name .. ": it joins a scene")
  t.frames(1)
  child:removeFromParent()
  child:release()
end
