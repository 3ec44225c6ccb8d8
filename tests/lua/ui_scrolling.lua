-- The scrolling containers through the bindings: a list view of widgets whose touch phases,
-- item events and scroll events a script receives at once, a page view turning its pages,
-- the list and page queries, the count messages of the containers' functions, and the
-- release of every function the containers stored when they die.
local t = require "gxtest"
local errors = require "bindings_errors"

local FUNCTIONS = "toluafix_refid_function_mapping"
local scene = t.scene()
local functionsAtStart = t.registryCount(FUNCTIONS)

local function tap(x, y)
  t.touch("began", 1, x, t.height - y)
  t.touch("ended", 1, x, t.height - y)
end

local function sized(class, width, height)
  local widget = class:create()
  widget:ignoreContentAdaptWithSize(false)
  widget:setContentSize({ width = width, height = height })
  return widget
end

-- A list of ten 100 x 30 items in a 100 x 100 view; the third holds a touchable widget.
local list = ccui.ListView:create()
t.eq(tolua.type(list), "ccui.ListView")
list:setContentSize({ width = 100, height = 100 })
scene:addChild(list)
local button
for i = 0, 9 do
  local item = sized(ccui.Widget, 100, 30)
  if i == 2 then
    button = sized(ccui.Widget, 100, 30)
    button:setAnchorPoint({ x = 0, y = 0 })
    button:setTouchEnabled(true)
    item:addChild(button)
  end
  t.eq(list:pushBackCustomItem(item), list, "members without a result return the list")
end
t.frames(1)

local seen = {}
local function record(what) seen[#seen + 1] = what end
button:addTouchEventListener(function(sender, phase)
  t.eq(tolua.type(sender), "ccui.Widget", "the touch sender's class")
  t.eq(sender, button)
  record("touch " .. phase)
end)
button:addClickEventListener(function() record("click") end)
list:addEventListener(function(sender, event)
  t.eq(tolua.type(sender), "ccui.ListView", "the list as its class")
  record("item " .. event)
end)
local scrolls = 0
list:addScrollViewEventListener(function(sender, event)
  t.eq(sender, list)
  if event == 4 then scrolls = scrolls + 1 end
end)

-- The third item spans 40..10 of the view.
tap(50, 25)
t.eq(table.concat(seen, ","), "item 0,touch 0,item 1,touch 2,click", "item events around the widget's own")
t.eq(list:getCurSelectedIndex(), 2)

-- A drag from the widget: the item start, scroll events, no click.
seen = {}
t.touch("began", 1, 50, t.height - 25)
t.touch("moved", 1, 50, t.height - 45)
t.touch("moved", 1, 50, t.height - 65)
t.touch("ended", 1, 50, t.height - 65)
t.eq(seen[1], "item 0", "the start")
t.eq(seen[#seen], "touch 3", "the widget's touch ends cancelled")
for _, what in ipairs(seen) do t.check(what ~= "click" and what ~= "item 1", "no click, no end: " .. what) end
t.eq(scrolls, 2, "one scroll event per move beyond 5 points")
t.frames(1)

-- Queries: dense fresh item arrays, indices, refusals.
local items = list:getItems()
t.eq(#items, 10)
items[1] = nil
t.eq(#list:getItems(), 10, "a fresh copy each time")
t.eq(list:getItem(-1), nil)
t.eq(list:getItem(10), nil)
t.eq(list:getIndex(list:getItem(3)), 3)
t.eq(list:getIndex(button), -1, "a widget that is no item")
t.eq(list:getIndex(nil), -1)
list:setDirection(3)
t.eq(list:getDirection(), 1, "the list's own setDirection ignores BOTH")
t.eq(#ccui.ListView:create():getItems(), 0, "an empty list")
t.eq(tolua.type(ccui.ScrollView:createInstance()), "ccui.ScrollView", "createInstance as its class")
local scroll = ccui.ScrollView:create()
scene:addChild(scroll)
scroll:setVisible(false)
scroll:setContentSize({ width = 50, height = 50 })
scroll:setInnerContainerSize({ width = 10, height = 200 })
t.eq(scroll:getInnerContainerSize().height, 200)
t.eq(scroll:getInnerContainerSize().width, 50, "raised to the view")
t.eq(scroll:jumpToPercentVertical(100), scroll)

-- A page view of three pages: a drag past half the width turns the page.
local pages = ccui.PageView:create()
pages:setContentSize({ width = 160, height = 120 })
for i = 1, 3 do
  local page = ccui.Layout:create()
  page:setBackGroundColorType(1)
  page:setBackGroundColor({ r = 60 * i, g = 0, b = 0 })
  pages:addPage(page)
end
scene:addChild(pages)
t.frames(1)
local turns = {}
pages:addEventListener(function(sender, event)
  t.eq(tolua.type(sender), "ccui.PageView")
  turns[#turns + 1] = event .. ":" .. sender:getCurPageIndex()
end)
t.touch("began", 1, 150, 60)
for x = 140, 50, -10 do t.touch("moved", 1, x, 60) end
t.touch("ended", 1, 50, 60)
t.eq(pages:getCurPageIndex(), 1, "turning to the second page")
t.frames(20)
t.eq(table.concat(turns, ","), "0:1", "TURNING at the end of the slide")
t.eq(#pages:getPages(), 3)
t.eq(pages:getPage(5), nil)
t.eq(#ccui.PageView:create():getPages(), 0, "no pages")

-- Count messages of the containers' functions.
errors.expect({
  { function() scroll:scrollToTop(1) end, errors.member("ccui.ScrollView:scrollToTop", 1, 2) },
  { function() ccui.ScrollView.create() end, errors.static("ccui.ScrollView:create", -1, 0) },
  { function() list:addEventListener() end,
    "'addEventListener' function of ListView has wrong number of arguments: 0, was expecting 1\n" },
  { function() list:addScrollViewEventListener(1, 2) end,
    "'addScrollViewEventListener' function of ListView has wrong number of arguments: 2, was expecting 1\n" },
  { function() scroll:addEventListener() end,
    "'addEventListener' function of ScrollView has wrong number of arguments: 0, was expecting 1\n" },
  { function() pages:addEventListener(1, 2) end,
    "'addEventListener' function of PageView has wrong number of arguments: 2, was expecting 1\n" },
  { function() ccui.ListView.addScrollViewEventListener(scroll, print) end,
    errors.receiver("ccui.ListView:addScrollViewEventListener") },
  { function() pages:insertPage(ccui.Layout:create(), "x") end, errors.invalid("lua_gx_ui_PageView_insertPage") },
}, "container count")

-- The containers die with their functions.
list:removeFromParent()
pages:removeFromParent()
scroll:removeFromParent()
list, pages, button, items, scroll = nil, nil, nil, nil, nil
t.collect()
t.frames(1)
t.collect()
t.eq(t.registryCount(FUNCTIONS), functionsAtStart, "every function id released")
