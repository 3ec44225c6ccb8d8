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

-- A parent named with setParent (which makes no child) is dropped the same way when it is
-- freed, and so is a node that named one when the node goes first: the parent keeps nothing of
-- it (AddressSanitizer sees any write into the freed node).
local function worldOf(node)
  local world = node:convertToWorldSpace({ x = 1, y = 2 })
  return world.x, world.y
end
do
  local node, parent, former = cc.Node:create(), cc.Node:create(), cc.Node:create()
  node:retain()
  parent:retain()  -- the frame's pool frees the other
  parent:setPosition(100, 200)
  node:setParent(former)
  node:setParent(parent)
  t.eq(node:getParent(), parent, "setParent names the parent")
  t.eq(parent:getChildrenCount(), 0, "and makes no child")
  t.eq(select(2, worldOf(node)), 202, "the parent places the node")
  former = nil
  t.collect()
  t.frames(1)
  t.eq(node:getParent(), parent, "a parent named before and freed since leaves the present one")
  parent:release()
  parent = nil
  t.collect()
  t.frames(1)
  t.eq(node:getParent(), nil, "no parent once the named parent is freed")
  t.eq(select(2, worldOf(node)), 2, "its place in the world is its own")
  t.clearLog()
  scene:addChild(node)
  t.eq(node:getParent(), scene, "it joins a scene")
  t.eq(#t.logged("already has a parent"), 0, "without a refusal")
  t.frames(1)
  node:removeFromParent()
  node:release()

  local keeper = cc.Node:create()
  keeper:retain()
  for _ = 1, 3 do cc.Node:create():setParent(keeper) end
  t.collect()
  t.frames(1)
  keeper:release()
  keeper = nil
  t.collect()
  t.frames(1)
end

-- setParent refuses a parent that would close a circle: the node itself, one of its
-- descendants, or a node it draws; the parent before stays and the world position ends.
do
  local setParentText = "Node::setParent: the parent is this node or one of its descendants"
  local top, child, grandchild = cc.Node:create(), cc.Node:create(), cc.Node:create()
  scene:addChild(top)
  top:addChild(child)
  child:addChild(grandchild)
  local stencil = cc.Node:create()
  local stencilChild = cc.Node:create()
  stencil:addChild(stencilChild)
  local clip = cc.ClippingNode:create(stencil)
  for _, case in ipairs({ { "itself", top, top }, { "its child", top, child }, { "its grandchild", top, grandchild },
                          { "its stencil", clip, stencil }, { "a child of its stencil", clip, stencilChild } }) do
    t.clearLog()
    case[2]:setParent(case[3])
    t.eq(#t.logged(setParentText), 1, "a parent that is " .. case[1] .. ": refused")
  end
  t.eq(top:getParent(), scene, "the parent before stays")
  t.eq(clip:getParent(), nil, "a node without one keeps none")
  t.eq(select(1, worldOf(grandchild)), 1, "the world position of a descendant ends")

  -- A child's parent is the node that holds it: it leaves by removeFromParent.
  local childText = "Node::setParent: the node is a child of its parent"
  for _, other in ipairs({ cc.Node:create(), false }) do
    t.clearLog()
    grandchild:setParent(other or nil)
    t.eq(#t.logged(childText), 1, "a child names another parent: refused")
    t.eq(grandchild:getParent(), child, "it keeps the node that holds it")
  end
  grandchild:removeFromParent()
  t.eq(grandchild:getParent(), nil, "removeFromParent still takes it out")
  t.clearLog()
  grandchild:setParent(top)
  grandchild:setParent(nil)
  t.eq(#t.logged("Node::setParent"), 0, "a node outside the tree names and drops a parent freely")
  t.eq(grandchild:getParent(), nil, "and has none again")
  top:removeFromParent()
  t.frames(1)
end

-- An armature shown in a bone of another names that bone, and scripts may name any bone: once
-- the bone is freed, the armature has none, and its bones no longer follow it (AddressSanitizer
-- sees any read of the freed bone while the armature's bones update).
do
  local armature = ccs.Armature:create()
  armature:addBone(ccs.Bone:create("arm"), "")
  scene:addChild(armature)
  local outer = ccs.Bone:create("outer")
  outer:setPosition(30, 40)
  armature:setParentBone(outer)
  t.eq(armature:getParentBone(), outer, "the armature names the bone")
  t.frames(2)
  outer = nil
  t.collect()
  t.frames(2)
  t.eq(armature:getParentBone(), nil, "no parent bone once that bone is freed")
  armature:getBone("arm"):setPosition(5, 6)
  t.frames(2)
  armature:removeFromParent()
end
