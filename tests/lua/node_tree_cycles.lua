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

-- Owners that keep what they show in lists of their own besides the tree's (a sprite item's
-- images, a toggle's sub-items, an armature's bones, a scroll view's container): a node the
-- tree refuses leaves them as they were, and once that node is freed nothing reads it
-- (AddressSanitizer sees any read of the freed node).
-- The tree's refusals, whichever reason (a node with a parent is refused for that first).
local childText = ": the child is "
local parentText = ": the child is null or already has a parent"
local function colour(r, g, b) return cc.LayerColor:create({ r = r, g = g, b = b, a = 255 }, 20, 20) end
-- A node with another parent; both go at the next collection.
local function placed(node)
  node = node or cc.Node:create()
  cc.Node:create():addChild(node)
  return node
end

-- A sprite item's images.
do
  local item = cc.MenuItemSprite:create(colour(255, 0, 0), colour(0, 255, 0), colour(0, 0, 255))
  item:setPosition(10, 10)
  scene:addChild(item)
  local images = { Normal = item:getNormalImage(), Selected = item:getSelectedImage(),
                   Disabled = item:getDisabledImage() }
  local refusals = {
    { "the item itself", function() return item end },
    { "the scene holding it", function() return scene end },
    { "a node with another parent", placed },
  }
  for _, role in ipairs({ "Normal", "Selected", "Disabled" }) do
    for _, case in ipairs(refusals) do
      local name = role .. " image " .. case[1]
      t.clearLog()
      item["set" .. role .. "Image"](item, case[2]())
      t.eq(#t.logged("MenuItemSprite::set" .. role .. "Image" .. childText), 1, name .. ": refused and logged")
      t.collect()
      t.eq(item["get" .. role .. "Image"](item), images[role], name .. ": the image before stays")
      t.eq(images[role]:getParent(), item, name .. ": still a child of the item")
    end
  end
  t.eq(item:getContentSize().width, 20, "the item keeps its size")
  t.frames(1)
  local function rgb() local r, g, b = t.pixel(5, 5) return r .. "," .. g .. "," .. b end
  t.eq(rgb(), "255,0,0", "the normal image still draws")
  local yellow = colour(255, 255, 0)
  item:setNormalImage(yellow)
  t.eq(item:getNormalImage(), yellow, "a free node becomes the image")
  t.eq(item:getChildrenCount(), 3, "in place of the one before")
  t.frames(1)
  t.eq(rgb(), "255,255,0", "the new image draws")
  item:removeFromParent()
end

-- A toggle's sub-items: each is shown as a child one day.
do
  local first, second = cc.MenuItemFont:create("a"), cc.MenuItemFont:create("b")
  local toggle = cc.MenuItemToggle:create(first, second)
  local outer = cc.MenuItemSprite:create(cc.Node:create(), nil)
  outer:addChild(toggle)
  local showing = cc.MenuItemToggle:create(outer)  -- shows `outer`, which holds the toggle
  scene:addChild(showing)
  -- Scripts read the sub-items by selecting them; the one past the end is logged with the count.
  local function subItemsAre(expected, name)
    for i, item in ipairs(expected) do
      toggle:setSelectedIndex(i - 1)
      t.eq(toggle:getSelectedItem(), item, name .. ": sub-item " .. i)
    end
    t.clearLog()
    toggle:setSelectedIndex(#expected)
    t.eq(#t.logged("no sub-item " .. #expected .. " among " .. #expected), 1, name .. ": the count of sub-items")
    toggle:setSelectedIndex(0)
  end
  for _, case in ipairs({ { "the toggle itself", toggle }, { "the item holding it", outer },
                          { "the toggle showing that item", showing } }) do
    t.clearLog()
    toggle:addSubItem(case[2])
    t.eq(#t.logged("MenuItemToggle::addSubItem: the sub-item is this node, one of its ancestors or draws one"), 1,
      "addSubItem with " .. case[1] .. ": refused")
    toggle:setSubItems({ second, case[2], first })
    t.eq(#t.logged("MenuItemToggle::setSubItems: a sub-item is this node, one of its ancestors or draws one"), 1,
      "setSubItems with " .. case[1] .. ": refused")
    subItemsAre({ first, second }, case[1])
  end
  t.eq(toggle:getSelectedItem(), first, "the toggle still shows its first sub-item")
  -- A hidden sub-item cannot take the toggle that would show it.
  local hidden = cc.MenuItemFont:create("d")
  local loose = cc.MenuItemToggle:create(cc.MenuItemFont:create("c"), hidden)
  t.clearLog()
  hidden:addChild(loose)
  t.eq(#t.logged(refusedText), 1, "a toggle under its hidden sub-item: refused")
  t.eq(loose:getParent(), nil, "it has no parent")
  -- The create form selects the first sub-item: one with another parent cannot be shown.
  local taken = placed(cc.MenuItemFont:create("e"))
  t.clearLog()
  local made = cc.MenuItemToggle:create(taken, cc.MenuItemFont:create("f"))
  t.eq(#t.logged("MenuItemToggle::setSelectedIndex" .. parentText), 1, "a first sub-item with a parent: logged")
  t.eq(made:getSelectedIndex(), 0xFFFFFFFF, "and nothing is shown")
  made:setSelectedIndex(1)
  t.eq(made:getSelectedIndex(), 1, "a free sub-item is shown")
  -- The accepted path still steps through the sub-items.
  local third = cc.MenuItemFont:create("g")
  toggle:addSubItem(third)
  subItemsAre({ first, second, third }, "a free sub-item")
  toggle:activate()
  t.eq(toggle:getSelectedItem(), second, "activation steps to the next sub-item")
  t.frames(1)
  showing:removeFromParent()
end

-- An armature's bones: wholly or not at all.
do
  local armature = ccs.Armature:create()
  scene:addChild(armature)
  local top, named = ccs.Bone:create("top"), ccs.Bone:create("named")
  armature:addBone(top, "")
  armature:addBone(named, "top")
  local other = ccs.Armature:create()
  local theirs = ccs.Bone:create("theirs")
  other:addBone(theirs, "")
  local function holding()  -- a loose bone holding an armature it is added to
    local bone, inner = ccs.Bone:create("holding"), ccs.Armature:create()
    bone:addChild(inner)
    return bone, inner
  end
  local function leadsToParent()  -- a bone whose child bone is the parent it is added under
    local parent, bone = ccs.Bone:create("parent"), ccs.Bone:create("parentOfParent")
    armature:addBone(parent, "")
    bone:addChildBone(parent)
    return bone, armature, "parent", "Armature::addBone: the bone is this node, one of its ancestors or draws one"
  end
  local cases = {
    { "another armature's bone", function() return theirs, armature, "top", "Armature::addBone" .. parentText end },
    { "a bone holding the armature", function()
        local bone, inner = holding()
        return bone, inner, "", "Armature::addBone" .. childText
      end },
    { "a bone leading to its parent bone", leadsToParent },
  }
  for _, case in ipairs(cases) do
    local bone, owner, parentName, text = case[2]()
    local count = #owner:getChildren()
    t.clearLog()
    owner:addBone(bone, parentName)
    t.eq(#t.logged(text), 1, case[1] .. ": refused and logged")
    t.eq(owner:getBone(bone:getName()), nil, case[1] .. ": not in the dictionary")
    t.eq(#owner:getChildren(), count, case[1] .. ": no child more")
    t.check(bone:getParent() ~= owner, case[1] .. ": not a child of the armature")
  end
  t.collect()
  t.frames(2)
  t.eq(armature:getBone("top"), top, "the armature's own bones stay")
  t.eq(armature:getBone("named"), named, "all of them")
  local added = ccs.Bone:create("added")
  armature:addBone(added, "named")
  t.eq(armature:getBone("added"), added, "a free bone is added")
  t.eq(added:getParentBone(), named, "under its parent bone")
  t.frames(1)
  armature:removeFromParent()
end

-- A scroll view's container.
do
  local holder = cc.Node:create()
  scene:addChild(holder)
  local view = cc.ScrollView:create({ width = 40, height = 40 })
  holder:addChild(view)
  local container = view:getContainer()
  for _, case in ipairs({ { "the view itself", function() return view end },
                          { "the node holding it", function() return holder end },
                          { "the scene", function() return scene end },
                          { "a node with another parent", placed } }) do
    t.clearLog()
    view:setContainer(case[2]())
    t.eq(#t.logged("ScrollView::setContainer" .. childText), 1, case[1] .. ": refused and logged")
    t.collect()
    t.eq(view:getContainer(), container, case[1] .. ": the container before stays")
    t.eq(container:getParent(), view, case[1] .. ": still the view's child")
    t.frames(1)
  end
  local fresh = cc.Node:create()
  view:setContainer(fresh)
  t.eq(view:getContainer(), fresh, "a free node becomes the container")
  t.eq(fresh:getParent(), view, "as the view's child")
  t.frames(1)
  holder:removeFromParent()
end

-- Widgets and controls that list what they show: a page view's pages, a list view's items, a
-- control button's per-state labels, an edit box's background.
do
  local top, holder = ccui.Layout:create(), ccui.Layout:create()
  top:retain()  -- a root out of the scene: refused as an ancestor, not for a parent
  top:addChild(holder)
  local pages = ccui.PageView:create()
  holder:addChild(pages)
  local page = ccui.Layout:create()
  pages:addPage(page)
  local list = ccui.ListView:create()
  holder:addChild(list)
  local item = ccui.Widget:create()
  list:pushBackCustomItem(item)
  local button = cc.ControlButton:create(cc.Label:createWithSystemFont("Go", "DejaVu Sans", 12),
    ccui.Scale9Sprite:create())
  holder:addChild(button)
  local normalState, highlightedState = 1, 2
  local label = button:getTitleLabelForState(normalState)
  local refusals = {
    { "the node holding them", function() return holder end },
    { "the root above it", function() return top end },
    { "a layout with another parent", function() return placed(ccui.Layout:create()) end },
  }
  for _, case in ipairs(refusals) do
    t.clearLog()
    pages:addPage(case[2]())
    pages:insertPage(case[2](), 0)
    pages:addWidgetToPage(case[2](), 5, true)
    list:insertCustomItem(case[2](), 0)
    button:setTitleLabelForState(case[2](), normalState)
    t.eq(#t.logged("PageView::addPage" .. childText), 1, case[1] .. ": addPage refused and logged")
    t.eq(#t.logged("PageView::insertPage" .. childText), 1, case[1] .. ": insertPage refused and logged")
    t.eq(#t.logged("PageView::addWidgetToPage" .. childText), 1, case[1] .. ": a page for it refused and logged")
    t.eq(#t.logged("ControlButton::setTitleLabelForState" .. childText), 1, case[1] .. ": a label refused and logged")
    t.collect()
    t.eq(#pages:getPages(), 1, case[1] .. ": one page still")
    t.eq(pages:getPage(0), page, case[1] .. ": the same page")
    t.eq(#list:getItems(), 1, case[1] .. ": one item still")
    t.eq(list:getItems()[1], item, case[1] .. ": the same item")
    t.eq(button:getTitleLabelForState(normalState), label, case[1] .. ": the same label")
    t.eq(label:getParent(), button, case[1] .. ": still the button's child")
    t.frames(1)
  end
  local second = ccui.Layout:create()
  pages:insertPage(second, 0)
  t.eq(pages:getPage(0), second, "a free page goes in")
  local next = ccui.Widget:create()
  list:insertCustomItem(next, 0)
  t.eq(list:getItems()[1], next, "a free item goes in")
  button:setTitleLabelForState(label, highlightedState)
  t.eq(button:getTitleLabelForState(highlightedState), label, "a label of the button serves two states")

  -- A background with another parent makes no box (it would hold the sprite unretained).
  local background = placed(ccui.Scale9Sprite:create(t.data("ui/edit_box.png")))
  t.clearLog()
  t.eq(ccui.EditBox:create({ width = 100, height = 30 }, background), nil, "an edit box over a taken background: none")
  t.eq(#t.logged("EditBox::initWithSizeAndBackgroundSprite" .. parentText), 1, "logged")
  t.collect()
  local box = ccui.EditBox:create({ width = 100, height = 30 }, ccui.Scale9Sprite:create(t.data("ui/edit_box.png")))
  t.check(box ~= nil, "a free background makes a box")
  holder:addChild(box)
  scene:addChild(top)
  t.frames(1)
  top:removeFromParent()
  top:release()
  t.frames(1)
end
