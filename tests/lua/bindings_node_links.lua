-- Every bound function that keeps a node it is given (found by calling each function of every
-- node and component class whose name says it may keep one with a fresh node, and seeing that
-- node's count grow; see binding_roads.keepers), offered the object itself, its holder (the
-- parent of a node, the owner of a component) or the holder's parent: refused (an error, or a
-- reason in the log), nothing held (the offered node's count as it was), and once the sweep lets
-- go of both and a frame passes, both are gone (no cycle keeps them). A function that keeps any
-- object, not only nodes (a user object, which the script links and unlinks itself), is not
-- such a function. A function added to a table later is offered them without editing this test.
-- The parts a node makes for itself are swept too: every node under a fresh object of every
-- node class (its children and protected children), taken out of the tree, is offered the
-- object: refused, logged, nothing held, or taken by a part the object does not keep; either way
-- both are gone a frame after the sweep lets go.
local t = require "gxtest"
local roads = require "binding_roads"
local parts = require "part_paths"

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

-- Nothing of the sweep's holds the pairs ({ what, object, node }) any more: the frame's pool lets
-- both of each go. The count of pairs checked.
local function framedAndFreed(pairsToFree)
  t.frames(1)
  for _, pair in ipairs(pairsToFree) do
    t.check(roads.isGone(pair[2]) and roads.isGone(pair[3]), pair[1] .. ": both are freed")
  end
  return #pairsToFree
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
    checked = checked + framedAndFreed(pairsToFree)
  end
end
t.check(checked > 100, "the sweep offered the keepers their holders")

-- The parts of a fresh object of each node class, each taken out of the tree and offered the
-- object, which then has no parent.
local swept = 0
for _, class in ipairs(roads.classes) do
  local maker = roads.isA(class.name, "cc.Node") and roads.ownMaker(class.name)
  if maker then
    local toFree = {}
    for _, path in ipairs(parts.paths(maker(), nil, 2)) do
      local object = maker()
      local part = parts.follow(object, nil, path)
      local what = class.name .. ": part (" .. parts.describe(path) .. ") offered the object"
      local parent = part:getParent()
      if path[#path][1] == "protected" and parent then
        pcall(parent.removeProtectedChild, parent, part)
      else
        pcall(parts.removeFromParent, part)
      end
      local before = roads.countOf(object)
      t.clearLog()
      pcall(part.addChild, part, object)
      if object:getParent() ~= part then
        t.check(#t.log() > 0, what .. ": refused and logged")
        t.eq(roads.countOf(object), before, what .. ": nothing held")
      end
      toFree[#toFree + 1] = { what, object, part }
    end
    swept = swept + framedAndFreed(toFree)
  end
end
t.check(swept > 50, "the sweep offered the parts their objects")
