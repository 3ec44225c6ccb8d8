-- Owners that hold a node besides the tree's children (a progress timer's sprite, a render
-- component's node, a rich text's custom nodes) follow the tree's rule: a node that is the owner,
-- one of its ancestors or leads back to one is refused with a logged reason, the earlier state is
-- kept and nothing is moved. Each case then frees the parent and the child in either order and
-- reads what is left (AddressSanitizer sees a node freed inside its own removeChild, LeakSanitizer
-- a parent and a child that hold each other).
local t = require "gxtest"

local scene = t.scene()
local linkText = " is this node, one of its ancestors or draws one"

local cases = {}

-- Frees `parent` and `child` (each retained once by the case) in the order asked, then checks
-- that the one left has nothing of the other.
local function freeBoth(name, parent, child, parentFirst)
  if parentFirst then
    parent:release()
    parent = nil
    t.collect()
    t.eq(child:getParent(), nil, name .. ": the child has no parent once the parent is freed")
    child:release()
  else
    child:removeFromParent()
    child:release()
    child = nil
    t.collect()
    t.eq(parent:getChildrenCount(), 0, name .. ": the parent holds nothing once the child is freed")
    parent:release()
  end
  t.collect()
  t.frames(1)
end

local orders = { { "the parent freed first", true }, { "the child freed first", false } }

-- A progress timer's sprite: the timer's parent is refused, and so is the timer under its sprite.
for _, order in ipairs(orders) do
  local name = "ProgressTimer, " .. order[1]
  cases[#cases + 1] = { name, function()
    local holder, sprite = cc.Sprite:create(), cc.Sprite:create()
    local timer = cc.ProgressTimer:create(sprite)
    holder:addChild(timer)
    holder:retain()
    timer:retain()
    t.clearLog()
    timer:setSprite(holder)
    t.eq(#t.logged("ProgressTimer::setSprite: the sprite" .. linkText), 1, name .. ": its parent as sprite: refused")
    t.eq(timer:getSprite(), sprite, name .. ": the sprite before stays")
    local loose = cc.Sprite:create()
    timer:setSprite(loose)
    t.eq(timer:getSprite(), loose, name .. ": a free sprite is taken")
    loose:addChild(holder)
    t.eq(#t.logged("Node::addChild: the child" .. linkText), 1, name .. ": the timer's parent under its sprite: refused")
    t.eq(holder:getParent(), nil, name .. ": it stays where it was")
    freeBoth(name, holder, timer, order[2])
  end }
end

-- Cases for an owner made by `makeOwner` under a plain parent, both retained once: `body` gets
-- the node to hold, the parent or the owner itself, and the pair is then freed in each order.
local heldNodes = {
  { "its parent", function(_, parent) return parent end },
  { "itself", function(owner) return owner end },
}
local function ownerCases(title, makeOwner, body)
  for _, held in ipairs(heldNodes) do
    for _, order in ipairs(orders) do
      local name = title .. " holding " .. held[1] .. ", " .. order[1]
      cases[#cases + 1] = { name, function()
        local parent, owner = cc.Node:create(), makeOwner()
        parent:addChild(owner)
        parent:retain()
        owner:retain()
        body(name, parent, owner, held[2](owner, parent))
        freeBoth(name, parent, owner, order[2])
      end }
    end
  end
end

-- A render component's node: the owner's parent, or the owner, is logged and let go when the
-- component is added, and refused by setNode while the component has an owner.
ownerCases("the owner of a ComRender", function() return cc.Node:create() end, function(name, parent, owner, node)
  local component = ccs.ComRender:create(node, "look")
  t.clearLog()
  owner:addComponent(component)
  t.eq(#t.logged("ComRender::onEnter: the render node" .. linkText), 1, name .. ": refused")
  t.eq(component:getNode(), nil, name .. ": the component lets it go")
  t.eq(owner:getComponent("look"), component, name .. ": and stays on its owner")
  t.eq(parent:getParent(), nil, name .. ": nothing moved")
  t.eq(owner:getParent(), parent, name .. ": the owner stays where it was")
  local before = cc.Sprite:create()
  component:setNode(before)
  component:setNode(node)
  t.eq(#t.logged("ComRender::setNode: the render node" .. linkText), 1, name .. ": setNode: refused")
  t.eq(component:getNode(), before, name .. ": setNode keeps the node before")
end)

-- A rich text's custom nodes: the rich text's parent, or the rich text, is refused as an element
-- and neither moved nor tinted; the rich text under a custom element's node is refused by the
-- tree, and a custom node that lives elsewhere is left out of the layout, untouched.
local white = { r = 255, g = 255, b = 255 }
ownerCases("a RichText", function() return ccui.RichText:create() end, function(name, parent, rich, node)
  node:setPosition(7, 9)
  local element = ccui.RichElementCustomNode:create(0, { r = 255, g = 0, b = 0 }, 100, node)
  t.clearLog()
  rich:pushBackElement(element)
  rich:insertElement(element, 0)
  t.eq(#t.logged("RichText::pushBackElement: the custom node" .. linkText), 1, name .. ": pushBackElement: refused")
  t.eq(#t.logged("RichText::insertElement: the custom node" .. linkText), 1, name .. ": insertElement: refused")
  scene:addChild(parent)
  t.frames(1)
  t.eq(node:getPositionX(), 7, name .. ": not moved")
  t.eq(node:getColor().g, 255, name .. ": not tinted")
  parent:removeFromParent()
end)

cases[#cases + 1] = { "RichText under its custom node, and a custom node that lives elsewhere", function()
  local rich, loose = ccui.RichText:create(), cc.Node:create()
  rich:pushBackElement(ccui.RichElementCustomNode:create(0, white, 255, loose))
  t.clearLog()
  loose:addChild(rich)
  t.eq(#t.logged("Node::addChild: the child" .. linkText), 1, "the rich text under its custom node: refused")
  t.eq(rich:getParent(), nil, "it has no parent")

  local elsewhere, holder = cc.Node:create(), cc.Node:create()
  holder:addChild(elsewhere)
  scene:addChild(holder)
  elsewhere:setPosition(7, 9)
  rich:pushBackElement(ccui.RichElementCustomNode:create(0, { r = 0, g = 0, b = 255 }, 100, elsewhere))
  scene:addChild(rich)
  t.clearLog()
  t.frames(1)
  t.eq(#t.logged("RichText: a custom node with a parent elsewhere"), 1, "left out of the layout, logged")
  t.eq(elsewhere:getParent(), holder, "it stays where it lives")
  t.eq(elsewhere:getPositionX(), 7, "not moved")
  t.eq(elsewhere:getColor().r, 255, "not tinted")
  t.eq(elsewhere:getOpacity(), 255, "not faded")
  t.eq(loose:getParent() ~= nil, true, "the free custom node is laid out")
  rich:removeFromParent()
  holder:removeFromParent()
  t.frames(1)
end }

-- A child may hold the last reference to its parent (here as its user object): removeChild and
-- removeAllChildren keep the parent alive while they release the child, and the parent goes
-- once they are done.
local removals = {
  { "removeChild", function(parent, child) parent:removeChild(child) end },
  { "removeAllChildren", function(parent) parent:removeAllChildren() end },
}
for _, removal in ipairs(removals) do
  cases[#cases + 1] = { removal[1] .. " of a child that holds its parent", function()
    local parent, child = cc.Node:create(), cc.Node:create()
    parent:addChild(child)
    child:setUserObject(parent)
    t.collect()
    removal[2](parent, child)
    parent, child = nil, nil
    t.collect()
    t.frames(1)
  end }
end

for _, case in ipairs(cases) do case[2]() end
