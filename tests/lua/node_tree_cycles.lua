-- A node tree stays a tree: a node never becomes a child of itself or of one of its
-- descendants, a transition never goes under a scene it draws, and a label keeps its
-- children its own. Each refusal is logged and changes nothing; the frames after it run.
local t = require "gxtest"

local scene = t.scene()
local director = cc.Director:getInstance()
local layer = cc.Layer:create()
scene:addChild(layer)
local inner = cc.Node:create()
layer:addChild(inner)

-- A tree that is not in a scene yet: its root has no parent either.
local root = cc.Node:create()
local leaf = cc.Node:create()
root:addChild(leaf)

local refusedText = "Node::addChild: the child is this node, one of its ancestors or draws one"
local cases = {
  { "the scene under itself", function() scene:addChild(scene) end },
  { "the scene under its grandchild", function() inner:addChild(scene, 1) end },
  { "a root under its leaf, by tag", function() leaf:addChild(root, 0, 5) end },
  { "a root under itself, by name", function() root:addChild(root, 0, "self") end },
}
for _, case in ipairs(cases) do
  t.clearLog()
  case[2]()
  t.eq(#t.logged(refusedText), 1, case[1] .. ": refused and logged")
end
t.eq(scene:getParent(), nil, "the scene has no parent")
t.eq(layer:getParent(), scene, "the layer stays where it was")
t.eq(layer:getChildrenCount(), 1, "the layer keeps its one child")
t.eq(inner:getChildrenCount(), 0, "nothing went under the grandchild")
t.eq(root:getParent(), nil, "the root has no parent")
t.eq(leaf:getChildrenCount(), 0, "nothing went under the leaf")
t.frames(2)
t.eq(inner:getScene(), scene, "the tree still leads to the scene")

-- A sprite batch, a sprite and a scroll view refuse the same way through their own forms.
local batch = cc.SpriteBatchNode:create(t.data("sprite/sheet.png"))
local sprite = cc.Sprite:create(t.data("sprite/sheet.png"))
batch:addChild(sprite)
t.clearLog()
sprite:addChild(batch, 0, 1)
t.eq(#t.logged("Sprite::addChild: the child is this node, one of its ancestors or draws one"), 1,
  "a batch under its own sprite")
local list = ccui.ListView:create()
t.clearLog()
list:addChild(list)
t.eq(#t.logged(refusedText), 1, "a list view under itself")
t.eq(#list:getItems(), 0, "the refused list is not an item of itself")

-- A transition draws its outgoing and incoming scenes: it cannot go under either.
local incoming = cc.Scene:create()
local transition = cc.TransitionFade:create(1, incoming)
for _, case in ipairs({ { "the outgoing scene", scene }, { "a node of the outgoing scene", inner },
                        { "the incoming scene", incoming } }) do
  t.clearLog()
  case[2]:addChild(transition)
  t.eq(#t.logged(refusedText), 1, "a transition under " .. case[1] .. ": refused")
  t.eq(transition:getParent(), nil, "a transition under " .. case[1] .. ": no parent")
end

-- Nor can a node that holds the transition anywhere below it: among its children, its
-- protected children, a clipping node's stencil or a grid's target.
local function newNode() return cc.Node:create() end
-- A node holding `middle()`, which the caller fills.
local function nested(middle)
  local holder = cc.Node:create()
  local node = middle()
  holder:addChild(node)
  return holder, node
end
local holders = {
  { "a grandchild", function()
      local holder, middle = nested(newNode)
      middle:addChild(transition)
      return holder
    end },
  { "a protected child", function()
      local holder, middle = nested(function() return cc.ProtectedNode:create() end)
      middle:addProtectedChild(transition)
      return holder
    end },
  { "a stencil", function()
      local stencil = cc.Node:create()
      stencil:addChild(transition)
      return nested(function() return cc.ClippingNode:create(stencil) end)
    end },
  { "a grid target", function()
      return nested(function()
        local grid = cc.NodeGrid:create()
        local target = cc.Node:create()
        target:addChild(transition)
        grid:setTarget(target)
        return grid
      end)
    end },
}
-- Takes the transition back out for the next case; a protected child leaves its parent only
-- through the protected list.
local function detachTransition()
  local parent = transition:getParent()
  if tolua.type(parent) == "cc.ProtectedNode" then
    parent:removeProtectedChild(transition)
  else
    transition:removeFromParent()
  end
end
for _, holder in ipairs(holders) do
  for _, under in ipairs({ { "the outgoing scene", scene }, { "a node of the outgoing scene", inner },
                           { "the incoming scene", incoming } }) do
    local node = holder[2]()
    local name = "a transition in " .. holder[1] .. " of a node under " .. under[1]
    t.clearLog()
    under[2]:addChild(node)
    t.eq(#t.logged(refusedText), 1, name .. ": refused")
    t.eq(node:getParent(), nil, name .. ": no parent")
    detachTransition()
  end
end

-- Through a second transition: it draws a scene that holds the first one, which draws the
-- scene the node would go under.
local third = cc.Scene:create()
local second = cc.TransitionFade:create(1, third)
local keeper, kept = nested(newNode)
kept:addChild(transition)
t.clearLog()
third:addChild(keeper)
t.eq(keeper:getParent(), third, "a transition under a scene it does not draw is taken")
local holder = cc.Node:create()
holder:addChild(second)
incoming:addChild(holder)
t.eq(#t.logged(refusedText), 1, "a transition drawing a scene that holds one drawing this scene: refused")
t.eq(holder:getParent(), nil, "the holder of the second transition has no parent")
keeper:removeFromParent()
transition:removeFromParent()

-- While transitions live, nodes without one go in as before.
local plain = nested(newNode)
t.clearLog()
inner:addChild(plain)
t.eq(plain:getParent(), inner, "a subtree without a transition is taken")
t.eq(#t.logged(refusedText), 0, "nothing refused")
plain:removeFromParent()

t.frames(2)
t.eq(director:getRunningScene(), scene, "the frames ran and the scene still runs")

-- A label's children are its own: a foreign child is refused through every form, with or
-- without an atlas (a label made empty, one of the system font, one of a TrueType font).
local labels = {
  { "an empty label", function() return cc.Label:create() end },
  { "a system-font label", function() return cc.Label:createWithSystemFont("Hi", "DejaVu Sans", 12) end },
  { "a TrueType label",
    function() return cc.Label:createWithTTF("Hi", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12) end },
}
for _, case in ipairs(labels) do
  local label = case[2]()
  scene:addChild(label)
  t.frames(1)
  local before = label:getChildrenCount()
  local forms = {
    function(child) label:addChild(child) end,
    function(child) label:addChild(child, 1) end,
    function(child) label:addChild(child, 1, 3) end,
    function(child) label:addChild(child, 1, "name") end,
  }
  for i, form in ipairs(forms) do
    local child = cc.Sprite:create()
    t.clearLog()
    form(child)
    t.eq(child:getParent(), nil, case[1] .. ", form " .. i .. ": the sprite was not taken")
    t.eq(#t.logged("Label::addChild: a label takes no children"), 1, case[1] .. ", form " .. i .. ": logged")
  end
  t.eq(label:getChildrenCount(), before, case[1] .. ": its children unchanged")
  t.frames(1)
  label:removeFromParent()
end

-- A grid draws its target inside its own visit: a target that leads back to the grid (the grid
-- itself, an ancestor, a node that draws one) is refused and the one before it stays; a grid
-- cannot go under its target either, nor can a node holding such a grid.
do
  local gridText = "NodeGrid::setTarget: the target is this node, one of its ancestors or draws one"
  local holder = cc.Node:create()
  scene:addChild(holder)
  local grid = cc.NodeGrid:create()
  holder:addChild(grid)
  local red = cc.LayerColor:create({ r = 255, g = 0, b = 0, a = 255 }, 20, 20)
  red:retain()  -- it stops being the target for a frame
  grid:setTarget(red)
  local drawsHolder = cc.NodeGrid:create()
  drawsHolder:setTarget(holder)
  local inner = cc.Node:create()
  grid:addChild(inner)
  for _, case in ipairs({ { "the grid itself", grid }, { "its parent", holder }, { "the scene", scene },
                          { "a grid whose target is its parent", drawsHolder } }) do
    t.clearLog()
    grid:setTarget(case[2])
    t.eq(#t.logged(gridText), 1, "a grid's target " .. case[1] .. ": refused")
  end
  t.frames(2)
  t.eq(t.pixel(5, 5), 255, "the earlier target still draws")
  t.eq(select(2, t.pixel(5, 5)), 0, "in red")
  t.clearLog()
  grid:setTarget(inner)
  t.eq(#t.logged(gridText), 0, "a node under the grid may be its target")
  t.frames(1)
  grid:setTarget(red)

  local loose = cc.NodeGrid:create()
  loose:setTarget(red)
  t.clearLog()
  red:addChild(loose)
  t.eq(#t.logged(refusedText), 1, "a grid under its own target: refused")
  t.eq(loose:getParent(), nil, "the grid has no parent")
  local outer = cc.Node:create()
  local gridOfHolder = cc.NodeGrid:create()
  gridOfHolder:setTarget(holder)
  outer:addChild(gridOfHolder)
  t.clearLog()
  holder:addChild(outer)
  t.eq(#t.logged(refusedText), 1, "a node holding a grid whose target is the new parent: refused")
  t.eq(outer:getParent(), nil, "it has no parent")
  holder:removeFromParent()
  red:release()
  t.frames(1)
end

-- A clipping node draws and enters its stencil from its own visit and life events: a stencil
-- that leads back to the clipping node (the node itself, the panel that holds it, the scene)
-- is refused and the one before stays; a clipping node cannot go under its stencil either. A
-- sibling stencil clips.
do
  local stencilText = "ClippingNode::setStencil: the stencil is this node, one of its ancestors or draws one"
  local panel = cc.Node:create()
  scene:addChild(panel)
  local shape = cc.LayerColor:create({ r = 255, g = 255, b = 255, a = 255 }, 20, 20)
  panel:addChild(shape)
  local clip = cc.ClippingNode:create()
  clip:addChild(cc.LayerColor:create({ r = 0, g = 255, b = 0, a = 255 }, 60, 60))
  panel:addChild(clip)
  t.clearLog()
  clip:setStencil(shape)
  t.eq(#t.logged(stencilText), 0, "a sibling may be the stencil")
  for _, case in ipairs({ { "the clipping node itself", clip }, { "the panel holding it", panel },
                          { "the scene", scene } }) do
    t.clearLog()
    clip:setStencil(case[2])
    t.eq(#t.logged(stencilText), 1, "a stencil that is " .. case[1] .. ": refused")
    t.eq(clip:getStencil(), shape, "a stencil that is " .. case[1] .. ": the sibling stays")
  end
  t.frames(2)
  t.eq(select(2, t.pixel(10, 10)), 255, "the sibling stencil lets the green through")
  t.eq(select(2, t.pixel(40, 40)), 0, "and clips it outside")

  for _, what in ipairs({ "a clipping node", "a node holding a clipping node" }) do
    local loose, stencil = cc.ClippingNode:create(), cc.Node:create()
    loose:setStencil(stencil)
    local top = loose
    if what ~= "a clipping node" then
      top = cc.Node:create()
      top:addChild(loose)
    end
    t.clearLog()
    stencil:addChild(top)
    t.eq(#t.logged(refusedText), 1, what .. " under its stencil: refused")
    t.eq(top:getParent(), nil, what .. " under its stencil: no parent")
  end
  panel:removeFromParent()
  t.frames(1)
end

-- A bone updates and enters its child bones with itself: a child bone that is the bone or
-- leads back to it is refused, and the armature still runs its frames.
do
  local childBoneText = "Bone::addChildBone: the bone is this node, one of its ancestors or draws one"
  local armature = ccs.Armature:create()
  local upper, lower = ccs.Bone:create("upper"), ccs.Bone:create("lower")
  armature:addBone(upper, "")
  armature:addBone(lower, "upper")
  t.clearLog()
  upper:addChildBone(upper)
  t.eq(#t.logged(childBoneText), 1, "a bone as its own child bone: refused")
  lower:addChildBone(upper)
  t.eq(#t.logged(childBoneText), 2, "a bone as the child bone of its child bone: refused")
  scene:addChild(armature)
  t.frames(2)
  t.eq(armature:isRunning(), true, "the armature entered and ran its frames")
  armature:removeFromParent()
end
