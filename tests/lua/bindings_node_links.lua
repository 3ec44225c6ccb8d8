-- Every bound function that keeps a node it is given (found by calling each function of every
-- node and component class whose name says it may keep one with a fresh node, and seeing that
-- node's count grow; see binding_roads.keepers), offered the object itself, its holder (the
-- parent of a node, the owner of a component) or the holder's parent: refused (an error, or a
-- reason in the log), nothing held (the offered node's count as it was), and once the sweep lets
-- go of both and a frame passes, both are gone (no cycle keeps them). A function that keeps any
-- object, not only nodes (a user object, which the script links and unlinks itself), is not
-- such a function. A function added to a table later is offered them without editing this test.
local t = require "gxtest"
local roads = require "binding_roads"

-- A fresh node of the class a keeper asks that takes a child, or a plain node.
local function parentOf(class)
  local node = roads.fresh(class)
  if node and pcall(node.addChild, node, cc.Node:create()) and #node:getChildren() == 1 then
    node:removeAllChildren()
    return node
  end
  return cc.Node:create()
end

-- Places the object in a chain of two holders of the class the keeper asks: a node as the
-- child of the first, a component on it. Nil when the object cannot be placed.
local function placed(object, keeper)
  local holder, top = parentOf(keeper.call.class), parentOf(keeper.call.class)
  top:addChild(holder)
  if roads.isObjectOf(object, "cc.Node") then
    holder:addChild(object)
    if object:getParent() ~= holder then return nil end
  elseif not holder:addComponent(object) then
    return nil
  end
  return holder, top
end

-- The offered nodes of a case: the object itself (a node), its holder and the holder's parent.
local function offeredNodes(object, holder, top)
  local offered = { { "its holder", holder }, { "its holder's parent", top } }
  if roads.isObjectOf(object, "cc.Node") then table.insert(offered, 1, { "itself", object }) end
  return offered
end

local checked = 0
for _, class in ipairs(roads.classes) do
  local ownsNodes = roads.isA(class.name, "cc.Node") or roads.isA(class.name, "cc.Component")
  if ownsNodes and not roads.isA(class.name, "cc.Scene") and roads.ownMaker(class.name) then
    local pairsToFree = {}
    for _, keeper in ipairs(roads.keepers(class.name)) do
      if keeper.node and not keeper.anyRef then
        local probe = roads.ownMaker(class.name)()
        local probeHolder, probeTop = placed(probe, keeper)
        for index, offered in ipairs(probeHolder and offeredNodes(probe, probeHolder, probeTop) or {}) do
          -- Each offer gets an object and holders of its own.
          local object = roads.ownMaker(class.name)()
          local holder, top = placed(object, keeper)
          local node = offeredNodes(object, holder, top)[index][2]
          local what = class.name .. ":" .. keeper.entry.name .. " offered " .. offered[1]
          local before = roads.countOf(node)
          t.clearLog()
          local ok = roads.call(object, keeper.entry.name, roads.withObject(keeper.call, node))
          t.check(not ok or #t.log() > 0, what .. ": refused")
          t.eq(roads.countOf(node), before, what .. ": nothing held")
          pairsToFree[#pairsToFree + 1] = { what, object, node }
        end
      end
    end
    -- Nothing of the sweep's holds them: the frame's pool lets both go.
    t.frames(1)
    for _, pair in ipairs(pairsToFree) do
      t.check(roads.isGone(pair[2]) and roads.isGone(pair[3]), pair[1] .. ": both are freed")
      checked = checked + 1
    end
  end
end
t.check(checked > 100, "the sweep offered the keepers their holders")
