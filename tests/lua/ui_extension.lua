-- The extension module as register_extension_module leaves it: the generated "cc.Control",
-- "cc.ControlButton", "cc.ScrollView", "cc.TableViewCell" and "cc.TableView" with their error
-- texts, the hand-written control, scroll-view and table-view functions, and a script-fed
-- table of 1,000 colour-coded cells dragged and flung through the real touch path.
local t = require "gxtest"
local errors = require "bindings_errors"

local scene = t.scene()

-- ---------------------------------------------------------------------------
-- cc.Control
-- ---------------------------------------------------------------------------
local control = cc.Control:create()
t.eq(tolua.type(control), "cc.Control", "a new control")
t.eq(control:isEnabled(), true)
t.eq(control:setEnabled(nil), control, "a member without a result returns its object")
t.eq(control:isEnabled(), false, "nil disables")
t.eq(control:getState(), 4, "DISABLED")
errors.expect({
  { function() cc.Control:create(1) end, "cc.Control:create has wrong number of arguments: 1, was expecting 0\n " },
  { function() cc.Control.create() end, errors.static("cc.Control:create", -1, 0) },
  { function() control:setEnabled() end, "cc.Control:setEnabled has wrong number of arguments: 0, was expecting 1 \n" },
  { function() control:setEnabled("yes") end, "invalid arguments in function 'lua_gx_extension_Control_setEnabled'" },
  { function() cc.Control.setEnabled({}, true) end, errors.receiver("lua_gx_extension_Control_setEnabled") },
  { function() cc.Control.registerControlEventHandler({}, print, 1) end,
    errors.receiver("tolua_gx_Control_registerControlEventHandler") },
  { function() control:registerControlEventHandler(print) end,
    "cc.Control:registerControlEventHandler function of Control has wrong number of arguments: 1, was expecting 2\n" },
  { function() control:unregisterControlEventHandler() end,
    "cc.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: 0, was expecting 1\n" },
}, "control")

-- One function under the mask 0x21: types 7 and 12; unregistering 0x21 removes type 7 only.
local heard = {}
control:setEnabled(true)
control:registerControlEventHandler(function(sender, mask)
  heard[#heard + 1] = mask
  t.eq(sender, control, "the control is the sender")
end, 0x21)
control:sendActionsForControlEvents(1)
control:sendActionsForControlEvents(32)
t.eq(table.concat(heard, ","), "1,32", "bits 0 and 5 reach the function")
heard = {}
control:sendActionsForControlEvents(33)
t.eq(table.concat(heard, ","), "33,33,33,33", "a mask of two bits runs the function twice per bit")
heard = {}
control:unregisterControlEventHandler(0x21)
control:sendActionsForControlEvents(1)
control:sendActionsForControlEvents(32)
t.eq(table.concat(heard, ","), "32", "only the lowest bit was unregistered")

-- ---------------------------------------------------------------------------
-- cc.ControlButton
-- ---------------------------------------------------------------------------
local button = cc.ControlButton:create()
t.eq(tolua.type(button), "cc.ControlButton", "create without arguments")
local titled = cc.ControlButton:create("Go", "DejaVu Sans", "14")
t.eq(titled:getTitleForState(1), "Go", "a numeric string size converts")
t.eq(titled:setTitleForState("Held", 1.9), titled)
t.eq(titled:getTitleForState(1), "Held", "a state of 1.9 arrives as 1")
t.eq(titled:getHorizontalOrigin(), 8)
t.eq(titled:getVerticalMargin(), 2)
local background = ccui.Scale9Sprite:create()
t.eq(tolua.type(cc.ControlButton:create(background)), "cc.ControlButton", "create with a background")
t.eq(tolua.type(titled:getBackgroundSpriteForState(1)), "ccui.Scale9Sprite")
errors.expect({
  { function() cc.ControlButton:create(1, 2, 3, 4) end,
    "cc.ControlButton:create has wrong number of arguments: 4, was expecting 3" },
  { function() cc.ControlButton:create(cc.Node:create()) end, errors.overloadedStatic("cc.ControlButton:create", 1, 3) },
  { function() cc.ControlButton:create(nil) end, errors.overloadedStatic("cc.ControlButton:create", 1, 3) },
  { function() cc.ControlButton:create(nil, background) end, errors.overloadedStatic("cc.ControlButton:create", 2, 3) },
  { function() titled:setMargins(1) end, errors.member("cc.ControlButton:setMargins", 1, 2) },
  { function() titled:setBackgroundSpriteForState(nil, 1) end,
    errors.invalid("lua_gx_extension_ControlButton_setBackgroundSpriteForState") },
}, "control button")

-- ---------------------------------------------------------------------------
-- cc.ScrollView
-- ---------------------------------------------------------------------------
local view = cc.ScrollView:create({ width = 100, height = 80 })
t.eq(tolua.type(view:getContainer()), "cc.Layer", "create with a size makes its own container")
t.eq(view:getDirection(), 2, "BOTH")
view:setContentSize({ width = 300, height = 300 })
view:setContentOffset({ x = -10 })
t.eq(view:getContentOffset().x, -10, "an offset without y, not animated")
view:setContentOffset({ x = -20, y = -5 }, nil)
t.eq(view:getContentOffset().y, -5, "nil is not animated")
t.eq(view:setZoomScale(1), view)
t.eq(tolua.type(cc.ScrollView:new()), "cc.ScrollView")
t.eq(cc.ScrollView:new():getContentOffset().x, 0, "a view made by new does nothing before init")
errors.expect({
  { function() view:setContentOffset({ x = 0, y = 0 }, "s") end,
    "invalid arguments in function 'lua_gx_extension_ScrollView_setContentOffset'" },
  { function() view:setZoomScale(2, "s") end, errors.member("cc.ScrollView:setZoomScale", 2, 1) },
  { function() cc.ScrollView:create({}, cc.Node:create(), 3) end,
    errors.overloadedStatic("cc.ScrollView:create", 3, 1) },
  { function() view:setDelegate(1) end,
    "'setDelegate' function of ScrollView wrong number of arguments: 1, was expecting 0\n" },
  { function() view:registerScriptHandler(print) end,
    "cc.ScrollView:registerScriptHandler function of ScrollView has wrong number of arguments: 1, was expecting 2\n" },
  { function() view:unregisterScriptHandler() end,
    "cc.ScrollView:unregisterScriptHandler function of ScrollView  has wrong number of arguments: 0, was expecting 1\n" },
}, "scroll view")

-- The scroll function of a scroll view receives the empty string.
local received = {}
view:setDelegate()
view:registerScriptHandler(function(...)
  received[#received + 1] = select("#", ...) .. ":" .. tostring((...))
end, 0)
view:setContentOffset({ x = -30, y = 0 })
t.eq(received[1], "1:", "one argument, the empty string")
view:unregisterScriptHandler(0)
received = {}
view:setContentOffset({ x = -40, y = 0 })
t.eq(#received, 0, "unregistered")

-- ---------------------------------------------------------------------------
-- cc.TableViewCell and cc.TableView
-- ---------------------------------------------------------------------------
local cell = cc.TableViewCell:create()
t.eq(cell:getIdx(), -1, "a fresh cell has no index")
cell:setIdx(4)
t.eq(cell:reset():getIdx(), -1, "reset gives the invalid index")
t.eq(tolua.type(cc.TableViewCell:new()), "cc.TableViewCell")

local tv = cc.TableView:create({ width = 100, height = 100 })
t.eq(tolua.type(tv), "cc.TableView")
tv:retain()  -- kept past the collections below
local count = 10
tv:registerScriptHandler(function(table, idx)
  local c = table:dequeueCell() or cc.TableViewCell:create()
  return c
end, 7)
tv:reloadData()
t.eq(tv:cellAtIndex(0), nil, "no count function: 0 cells")
tv:registerScriptHandler(function() return count end, 8)
tv:registerScriptHandler(function() return 60, 100 end, 6)
tv:setVerticalFillOrder(0)  -- no cells yet: stored only
tv:reloadData()
t.eq(tolua.type(tv:cellAtIndex(0)), "cc.TableViewCell", "cells once counted")
t.eq(tv:getContentSize().height, 600, "cells 60 high")
t.eq(tv:cellAtIndex(9), nil, "a hidden index")
-- Laid out across, the content is as wide as the cells together.
tv:setDirection(0)
tv:reloadData()
t.eq(tv:getContentSize().width, 1000, "cells 100 wide")
tv:registerScriptHandler(function() return 60 end, 6)
tv:reloadData()
t.eq(tv:getContentSize().width, 0, "a size function with one answer: width 0")
tv:setDirection(1)
tv:reloadData()
t.eq(tv:getContentSize().height, 600, "and height 60")

errors.expect({
  { function() tv:unregisterScriptHandler(1, 2) end,
    "cc.TableView:unregisterScriptHandler has wrong number of arguments: 2, was expecting 1\n" },
  { function() tv:registerScriptHandler(print) end,
    "cc.TableView:registerScriptHandler has wrong number of arguments: 1, was expecting 2\n" },
  { function() cc.TableView:create() end, "'create' function of TableView wrong number of arguments: 0, was expecting 1\n" },
  { function() tv:setDataSource(1) end,
    "'setDataSource' function of TableView wrong number of arguments: 1, was expecting 0\n" },
  { function() tv:setDelegate(1) end, "'setDelegate' function of TableView wrong number of arguments: 1, was expecting 0\n" },
  { function() cc.TableView.reloadData(cc.Node:create()) end, errors.receiver("lua_gx_extension_TableView_reloadData") },
}, "table view")

-- The scroll function of a table view receives the table.
local scrolledWith
tv:setDelegate()
tv:registerScriptHandler(function(table) scrolledWith = table end, 0)
tv:setContentOffset({ x = 0, y = -10 })
t.eq(scrolledWith, tv, "the table view")

-- A script that replaces the user object lets the bridges go: the table must not call them.
tv:setUserObject(cc.Node:create())
t.collect()
tv:setContentOffset({ x = 0, y = -20 })
tv:reloadData()
t.eq(tv:cellAtIndex(0), nil, "no data source any more")
tv:release()

-- A table that goes before its bridges' dictionary (both autoreleased, the table first): the
-- bridges must not reach back into it as they go.
local shortLived = cc.TableView:create({ width = 10, height = 10 })
shortLived:setDelegate()
shortLived = nil
t.collect()
t.check(true, "the bridges outlived their table")

-- ---------------------------------------------------------------------------
-- 1,000 colour-coded cells through the real touch path
-- ---------------------------------------------------------------------------
local CELLS, CELL_H = 1000, 20
local created = 0
local function colourOf(idx) return { r = idx % 256, g = math.floor(idx / 256), b = 0 } end

scene:addChild(cc.LayerColor:create({ r = 0, g = 0, b = 255, a = 255 }))
local list = cc.TableView:create({ width = 100, height = 100 })
list:setPosition({ x = 30, y = 10 })
list:registerScriptHandler(function() return CELLS end, 8)
list:registerScriptHandler(function() return CELL_H, 100 end, 6)
list:registerScriptHandler(function(table, idx)
  local c = table:dequeueCell()
  if c == nil then
    created = created + 1
    c = cc.TableViewCell:create()
    c:addChild(cc.LayerColor:create({ r = 0, g = 0, b = 0, a = 255 }, 100, CELL_H), 0, 1)
  end
  c:getChildByTag(1):setColor(colourOf(idx))
  return c
end, 7)
list:setVerticalFillOrder(0)
list:reloadData()
scene:addChild(list)
t.frames(1)

-- The index shown at a scene point of the view, as the content offset says it must be.
local function expectedIndex(y)
  local offset = list:getContentOffset().y
  local contentY = y - 10 - offset
  return math.floor((CELLS * CELL_H - contentY) / CELL_H)
end
local function checkShown(what)
  t.frames(1)
  for y = 15, 105, 10 do
    local idx = expectedIndex(y)
    local r, g, b = t.pixel(80, y)
    local c = colourOf(idx)
    t.eq(r .. "," .. g .. "," .. b, c.r .. "," .. c.g .. "," .. c.b, what .. ": the cell of index " .. idx .. " at y " .. y)
  end
  t.check(created <= 6 + 2, what .. ": no more than the visible cells and two made (" .. created .. ")")
  local r, g, b = t.pixel(80, 115)
  t.eq(r .. "," .. g .. "," .. b, "0,0,255", what .. ": nothing of the list above its view")
end
checkShown("at the top")

-- Drag up 60 points in steps (view pixels, y down), then release still.
t.touch("began", 1, 80, 120 - 30)
for step = 1, 6 do
  t.touch("moved", 1, 80, 120 - 30 - step * 10)
  t.frames(1)
end
t.touch("ended", 1, 80, 120 - 90)
t.frames(40)
checkShown("after a drag")
t.check(list:getContentOffset().y > -CELLS * CELL_H + 100 + 40, "the content moved")

-- A fast fling: a few large steps, then let it coast and settle.
for round = 1, 5 do
  t.touch("began", 1, 80, 100)
  t.touch("moved", 1, 80, 90)
  t.touch("moved", 1, 80, 55)
  t.touch("moved", 1, 80, 20)
  t.touch("ended", 1, 80, 20)
  t.frames(90)
end
checkShown("after flings")
t.check(expectedIndex(60) > 100, "the flings went far down the list (" .. expectedIndex(60) .. ")")
