-- Script code that changes a list while the engine walks it: a child's handlers during its
-- removal or its parent's, the enter handlers of a parent's children, a child search's callback.
-- Every case checks the
-- parent's list afterwards (the right children, each once, naming the parent, running as it
-- runs) and that no handler heard an event twice.
local t = require "gxtest"

local scene = t.scene()
local NAMES = {"c1", "c2", "c3", "c4"}

-- A parent under a holder in the running scene (or off it, `offScene`), with the children c1 to
-- c4 (tags 1 to 4).
local function family(offScene)
  local holder = cc.Node:create()
  if not offScene then scene:addChild(holder) end
  local parent = cc.Node:create()
  holder:addChild(parent)
  local kids = {}
  for i, name in ipairs(NAMES) do
    local child = cc.Node:create()
    child:setName(name)
    child:setTag(i)
    parent:addChild(child)
    kids[name] = child
  end
  return holder, parent, kids
end

local function namesOf(parent)
  local names = {}
  for _, child in ipairs(parent:getChildren()) do names[#names + 1] = child:getName() end
  return table.concat(names, ",")
end

-- The list as every road must leave it: each listed child once, naming the parent and running
-- as it runs; each child that left names no parent and does not run.
local function checkList(parent, kids, expected, what)
  t.eq(namesOf(parent), expected, what .. ": the children")
  local listed = {}
  for _, child in ipairs(parent:getChildren()) do
    t.check(not listed[child], what .. ": " .. child:getName() .. " listed once")
    listed[child] = true
    t.eq(child:getParent(), parent, what .. ": " .. child:getName() .. " names the parent")
    t.eq(child:isRunning(), parent:isRunning(), what .. ": " .. child:getName() .. " runs as the parent runs")
  end
  t.eq(parent:getChildrenCount(), #parent:getChildren(), what .. ": the count")
  for name, child in pairs(kids) do
    if not listed[child] then
      t.eq(child:getParent(), nil, what .. ": " .. name .. " left")
      t.check(not child:isRunning(), what .. ": " .. name .. " stopped running")
    end
  end
end

-- What the handler does, and what it leaves of c1..c4 (before the road's own removals); `added`
-- names what it adds.
local actions = {
  {"removes its own node", function(env) env.actor:removeFromParent() end, {c2 = true}},
  {"removes a sibling before it", function(env) env.kids.c1:removeFromParent() end, {c1 = true}},
  {"removes a sibling after it", function(env) env.kids.c3:removeFromParent() end, {c3 = true}},
  {"removes two siblings by tag and name", function(env)
    env.parent:removeChildByTag(4)
    env.parent:removeChildByName("c1")
  end, {c1 = true, c4 = true}},
  {"empties the parent", function(env) env.parent:removeAllChildren() end, {c1 = true, c2 = true, c3 = true, c4 = true}},
  {"adds children", function(env)
    for _, name in ipairs({"n1", "n2"}) do
      local node = cc.Node:create()
      node:setName(name)
      env.parent:addChild(node)
    end
  end, {}, "n1,n2"},
  {"removes the parent from its parent", function(env) env.parent:removeFromParent() end, {}, nil, true},
}

-- The roads that fire c2's handlers, and the children each takes away itself.
local roads = {
  {"removeChild", function(env) env.parent:removeChild(env.actor) end, {c2 = true}},
  {"removeFromParent", function(env) env.actor:removeFromParent() end, {c2 = true}},
  {"removeChildByTag", function(env) env.parent:removeChildByTag(2) end, {c2 = true}},
  {"removeChildByName", function(env) env.parent:removeChildByName("c2") end, {c2 = true}},
  {"removeAllChildren", function(env) env.parent:removeAllChildren() end, {c1 = true, c2 = true, c3 = true, c4 = true}},
  {"the parent's removal", function(env) env.holder:removeChild(env.parent) end, {}, true},
}

for _, event in ipairs({"exitTransitionStart", "exit", "cleanup"}) do
  for _, road in ipairs(roads) do
    for _, action in ipairs(actions) do
      local what = event .. " handler " .. action[1] .. " during " .. road[1]
      local holder, parent, kids = family()
      local env = {holder = holder, parent = parent, kids = kids, actor = kids.c2}
      local heard = {}
      local acted = false
      for name, child in pairs(kids) do
        child:registerScriptHandler(function(name2)
          local key = name .. ":" .. name2
          heard[key] = (heard[key] or 0) + 1
          if child == env.actor and name2 == event and not acted then
            acted = true
            action[2](env)
          end
        end)
      end
      road[2](env)
      t.check(acted, what .. ": the handler ran")
      for key, count in pairs(heard) do t.eq(count, 1, what .. ": " .. key .. " heard once") end

      local left = {}
      for _, name in ipairs(NAMES) do
        if not (road[3][name] or action[3][name]) then left[#left + 1] = name end
      end
      -- What the handler adds stays, whatever removal is under way, unless it emptied the list.
      if action[4] then left[#left + 1] = action[4] end
      checkList(parent, kids, table.concat(left, ","), what)
      -- Every child that left a running parent heard it leave, once.
      for _, name in ipairs(NAMES) do
        local gone = kids[name]:getParent() == nil or road[4]
        if gone then
          t.eq(heard[name .. ":exit"], 1, what .. ": " .. name .. " heard its exit")
          t.eq(heard[name .. ":cleanup"], 1, what .. ": " .. name .. " heard its cleanup")
        end
      end
      local parentStays = not (action[5] or road[4])
      t.eq(parent:getParent() == holder, parentStays, what .. ": the parent's place")
      holder:removeFromParent()
    end
  end
end
t.frames(1)

-- A child's handlers during its own removal cannot move it elsewhere: it still names its parent,
-- so another parent refuses it, logged; once its removal is over it has no parent.
do
  local holder, parent, kids = family()
  local other = cc.Node:create()
  holder:addChild(other)
  t.clearLog()
  kids.c2:registerScriptHandler(function(event)
    if event == "exit" then
      t.eq(kids.c2:getParent(), parent, "the leaving child still names its parent")
      other:addChild(kids.c2)
    end
  end)
  parent:removeChild(kids.c2)
  t.eq(#t.logged("already has a parent"), 1, "another parent refuses the leaving child, logged")
  t.eq(other:getChildrenCount(), 0, "the other parent took nothing")
  checkList(parent, kids, "c1,c3,c4", "a child moved by its exit handler")
  holder:removeFromParent()
end

-- A parent entering the scene: a child's enter handler adds children, removes a sibling that has
-- entered or one that has not yet. Every child listed then runs, every other does not.
for _, case in ipairs({
  {"adds children", function(env)
    local node = cc.Node:create()
    node:setName("n1")
    env.parent:addChild(node)
  end, "c1,c2,c3,c4,n1", "c1,c2,c3,c4"},
  {"removes a sibling that entered", function(env) env.kids.c1:removeFromParent() end, "c2,c3,c4", "c1,c2,c3,c4"},
  {"removes a sibling that has not", function(env) env.kids.c3:removeFromParent() end, "c1,c2,c4", "c1,c2,c4"},
  -- Out and in again while its parent enters: it enters again, last.
  {"removes itself and comes back", function(env)
    env.actor:removeFromParent(false)
    env.parent:addChild(env.actor)
  end, "c1,c3,c4,c2", "c1,c2,c3,c4,c2"},
}) do
  local holder, parent, kids = family(true)
  local env = {parent = parent, kids = kids, actor = kids.c2}
  local entered, acted = {}, false
  for name, child in pairs(kids) do
    child:registerScriptHandler(function(event)
      if event ~= "enter" then return end
      entered[#entered + 1] = name
      if child == env.actor and not acted then
        acted = true
        case[2](env)
      end
    end)
  end
  scene:addChild(holder)
  local what = "enter handler " .. case[1]
  checkList(parent, kids, case[3], what)
  t.eq(table.concat(entered, ","), case[4], what .. ": the children entered, in order")
  holder:removeFromParent()
end

-- A search's callback that adds children: each child there at the start is reached once; the
-- ones it adds are not reached.
do
  local holder, parent, kids = family()
  local reached = {}
  parent:enumerateChildren("c.*", function(child)
    reached[#reached + 1] = child:getName()
    local node = cc.Node:create()
    node:setName("c" .. (10 + #reached))
    parent:addChild(node)
    return false
  end)
  t.eq(table.concat(reached, ","), "c1,c2,c3,c4", "a search that adds reaches the children it began with, once")
  t.eq(parent:getChildrenCount(), 8, "the added children stay")

  -- One that removes: the child it takes away before its turn is not reached, every other is.
  reached = {}
  parent:enumerateChildren("c[0-9]", function(child)
    reached[#reached + 1] = child:getName()
    if child == kids.c1 then kids.c1:removeFromParent() end
    if child == kids.c2 then kids.c3:removeFromParent() end
    return false
  end)
  t.eq(table.concat(reached, ","), "c1,c2,c4", "a search that removes reaches each child left once")

  -- A recursive search whose callback empties the level it is on.
  reached = {}
  local inner = cc.Node:create()
  inner:setName("c9")
  parent:addChild(inner)
  for _, name in ipairs({"d1", "d2", "d3"}) do
    local node = cc.Node:create()
    node:setName(name)
    inner:addChild(node)
  end
  parent:enumerateChildren("//d.*", function(child)
    reached[#reached + 1] = child:getName()
    inner:removeAllChildren()
    return false
  end)
  t.eq(table.concat(reached, ","), "d1", "a search whose callback empties the list ends there")
  checkList(inner, {}, "", "the emptied level")
  holder:removeFromParent()
end
