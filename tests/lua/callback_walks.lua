-- Callbacks that change the list the engine walks to call them: event listeners that reorder,
-- add and remove listeners and deliver again; actions that update their manager from a step;
-- widgets whose pages and items leave while their handlers add and remove others; a table view
-- reloaded from its own recycle handler.
local t = require "gxtest"

local scene = t.scene()
local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()

-- Listeners of one event at fixed priorities 1, 2 and 3. The first, on the first delivery,
-- does `change` and delivers the event again inside its own delivery: each delivery offers the
-- event to each listener once, in the order the list had when it began.
local function listenersCase(what, change, expected)
  local heard, listeners = {}, {}
  local acted = false
  for i = 1, 3 do
    listeners[i] = cc.EventListenerCustom:create("walk", function()
      heard[#heard + 1] = i
      if i == 1 and not acted then
        acted = true
        change(listeners)
        dispatcher:dispatchEvent(cc.EventCustom:new("walk"))
      end
    end)
    dispatcher:addEventListenerWithFixedPriority(listeners[i], i)
  end
  dispatcher:dispatchEvent(cc.EventCustom:new("walk"))
  t.eq(table.concat(heard, ","), expected, what)
  for _, listener in ipairs(listeners) do dispatcher:removeEventListener(listener) end
end

listenersCase("a listener that moves itself behind the others", function(listeners)
  dispatcher:setPriority(listeners[1], 10)
end, "1,1,2,3,2,3")
listenersCase("a listener that moves the last ahead", function(listeners)
  dispatcher:setPriority(listeners[3], -1)
end, "1,1,2,3,2,3")
listenersCase("a listener that removes the next", function(listeners)
  dispatcher:removeEventListener(listeners[2])
end, "1,1,3,3")
listenersCase("a listener that adds one ahead of all", function(listeners)
  local added = cc.EventListenerCustom:create("walk", function() end)
  dispatcher:addEventListenerWithFixedPriority(added, -5)
  listeners[#listeners + 1] = added
end, "1,1,2,3,2,3")

-- The order left for later is taken up by the next delivery.
do
  local heard, listeners = {}, {}
  for i = 1, 2 do
    listeners[i] = cc.EventListenerCustom:create("later", function()
      heard[#heard + 1] = i
      if i == 1 and #heard == 1 then
        dispatcher:setPriority(listeners[1], 5)
        dispatcher:dispatchEvent(cc.EventCustom:new("later"))
      end
    end)
    dispatcher:addEventListenerWithFixedPriority(listeners[i], i)
  end
  dispatcher:dispatchEvent(cc.EventCustom:new("later"))
  heard = {}
  dispatcher:dispatchEvent(cc.EventCustom:new("later"))
  t.eq(table.concat(heard, ","), "2,1", "the next delivery follows the new priorities")
  for _, listener in ipairs(listeners) do dispatcher:removeEventListener(listener) end
end

-- An action whose step updates its own manager: refused, logged; every action is stepped once
-- in the frame.
do
  local manager = director:getActionManager()
  local node = cc.Node:create()
  scene:addChild(node)
  local calls = {a = 0, b = 0}
  t.clearLog()
  node:runAction(cc.CallFunc:create(function()
    calls.a = calls.a + 1
    manager:update(0)
  end))
  node:runAction(cc.CallFunc:create(function() calls.b = calls.b + 1 end))
  t.frames(2)
  t.eq(calls.a, 1, "the action that updates its manager ran once")
  t.eq(calls.b, 1, "the one after it ran once")
  t.eq(#t.logged("called from inside its own update"), 1, "the nested update is refused, logged")
  node:removeFromParent()

  -- From a frame's scheduled function (no step under way) the update goes ahead.
  local stepped = 0
  local other = cc.ActionManager:new()
  local target = cc.Node:create()
  other:addAction(cc.CallFunc:create(function() stepped = stepped + 1 end), target, false)
  other:update(0)
  t.eq(stepped, 1, "an update outside a step runs")
  other:removeAllActions()
end

-- A page view's pages leave one by one; the first page's exit handler adds a page and removes
-- a later one. The added page stays a page and a child; the removed one is gone from both.
local function namesOf(list)
  local names = {}
  for _, node in ipairs(list) do names[#names + 1] = node:getName() end
  return table.concat(names, ",")
end
do
  local view = ccui.PageView:create()
  scene:addChild(view)
  local pages = {}
  for i = 1, 3 do
    pages[i] = ccui.Layout:create()
    pages[i]:setName("p" .. i)
    view:addPage(pages[i])
  end
  local exits = {}
  for i, page in ipairs(pages) do
    page:registerScriptHandler(function(event)
      if event ~= "exit" then return end
      exits[#exits + 1] = page:getName()
      if i == 1 then
        local added = ccui.Layout:create()
        added:setName("p4")
        view:addPage(added)
        view:removePage(pages[3])
      end
    end)
  end
  view:removeAllPages()
  t.eq(table.concat(exits, ","), "p1,p3,p2", "each page left once")
  t.eq(namesOf(view:getPages()), "p4", "the page added meanwhile stays a page")
  t.eq(view:getPage(0):getParent(), view, "and a child")
  for _, page in ipairs(pages) do t.eq(page:getParent(), nil, page:getName() .. " left the view") end
  view:removeFromParent()
end

-- A list view's items leave; an item's exit handler appends an item and removes another.
do
  local list = ccui.ListView:create()
  scene:addChild(list)
  local items = {}
  for i = 1, 3 do
    items[i] = ccui.Widget:create()
    items[i]:setName("i" .. i)
    list:pushBackCustomItem(items[i])
  end
  items[1]:registerScriptHandler(function(event)
    if event ~= "exit" then return end
    local added = ccui.Widget:create()
    added:setName("i4")
    list:pushBackCustomItem(added)
    list:removeItem(2)
  end)
  list:removeAllItems()
  t.eq(namesOf(list:getItems()), "i4", "the item added meanwhile stays an item")
  t.eq(list:getItem(0):getParent() ~= nil, true, "and is shown")
  for _, item in ipairs(items) do t.eq(item:getParent(), nil, item:getName() .. " left the list") end
  list:removeFromParent()
end

-- A table view reloads while its recycle handler reloads it again: each cell shown before is
-- recycled once, and each index shown after has a cell of its own, in the table.
do
  local tv = cc.TableView:create({ width = 100, height = 100 })
  scene:addChild(tv)
  local recycled, nested = {}, false
  tv:setDelegate()
  tv:registerScriptHandler(function(table) return table:dequeueCell() or cc.TableViewCell:create() end, 7)
  tv:registerScriptHandler(function() return 3 end, 8)
  tv:registerScriptHandler(function() return 30, 100 end, 6)
  tv:registerScriptHandler(function(table, cell)
    recycled[#recycled + 1] = cell
    if not nested then
      nested = true
      table:reloadData()
    end
  end, 5)
  tv:reloadData()
  local before = {}
  for i = 0, 2 do before[tv:cellAtIndex(i)] = true end
  tv:reloadData()
  t.eq(#recycled, 3, "three cells recycled")
  for _, cell in ipairs(recycled) do
    t.check(before[cell], "a cell shown before is recycled, once")
    before[cell] = nil
  end
  local shown = {}
  for i = 0, 2 do
    local cell = tv:cellAtIndex(i)
    t.check(cell ~= nil and not shown[cell], "index " .. i .. " has a cell of its own")
    shown[cell] = true
    t.eq(cell:getParent(), tv:getContainer(), "index " .. i .. ": its cell is in the table")
  end
  tv:removeFromParent()
end

-- The ui removal roads, each taking the second of three children, whose exit handler removes
-- the first: both go, once each, and the third stays, listed.
for _, road in ipairs({
  {"ccui.Layout:removeChild", ccui.Layout},
  {"ccui.ScrollView:removeChild", ccui.ScrollView},
  {"ccui.Widget:removeProtectedChild", ccui.Widget, true},
}) do
  local holder = road[2]:create()
  scene:addChild(holder)
  local protected = road[3]
  local function remove(kid)
    if protected then holder:removeProtectedChild(kid) else holder:removeChild(kid) end
  end
  local kids = {}
  for i = 1, 3 do
    kids[i] = cc.Node:create()
    kids[i]:setTag(i)
    if protected then holder:addProtectedChild(kids[i]) else holder:addChild(kids[i]) end
  end
  local exits = {}
  for i, kid in ipairs(kids) do
    kid:registerScriptHandler(function(event)
      if event ~= "exit" then return end
      exits[#exits + 1] = i
      if i == 2 then remove(kids[1]) end
    end)
  end
  remove(kids[2])
  t.eq(table.concat(exits, ","), "2,1", road[1] .. ": each child left once")
  local third = protected and holder:getProtectedChildByTag(3) or holder:getChildByTag(3)
  t.eq(third, kids[3], road[1] .. ": the third child stays listed")
  t.eq(kids[3]:getParent() ~= nil, true, road[1] .. ": and keeps its parent")
  t.eq(kids[1]:getParent(), nil, road[1] .. ": the first child left")
  t.eq(kids[2]:getParent(), nil, road[1] .. ": the second child left")
  if not protected then t.eq(holder:getChildrenCount(), 1, road[1] .. ": one child is left") end
  holder:removeFromParent()
end
