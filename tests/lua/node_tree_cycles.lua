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
