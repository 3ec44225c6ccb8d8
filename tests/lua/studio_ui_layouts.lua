-- 1.x UI layouts from scripts: widget classes defined by a script (ccs.CustomGUIReader), and
-- the UI action classes of module "ccs": frames, actions and the registry, with their messages.
local t = require "gxtest"
cc.FileUtils:getInstance():addSearchPath(t.data("studio"), true)

-- The layouts' "Plain" widgets: a script class with no property function.
local plainReader = ccs.CustomGUIReader:create("Plain", function() return ccui.Layout:create() end, nil)
t.eq(tolua.type(plainReader), "ccs.CustomGUIReader", "create gives the reader")

-- A script-defined class: built by the create function, its "customProperty" handed over as
-- compact JSON after the generic properties.
local created, calls = 0, {}
ccs.CustomGUIReader:create("MyCustom", function()
  created = created + 1
  return ccui.Widget:create()
end, function(className, widget, json)
  calls[#calls + 1] = {className = className, widget = widget, json = json}
end)
local root = t.uiLayout("ui/custom.json")
t.check(root ~= nil, "the layout loads")
local mine = root:getChildByName("mine")
t.check(mine ~= nil, "the custom widget is in the tree")
t.eq(created, 1, "the create function ran once")
t.eq(#calls, 1, "the property function ran once")
t.eq(calls[1].className, "MyCustom")
t.eq(calls[1].widget, mine, "the property function gets the widget")
t.eq(tolua.type(calls[1].widget), "ccui.Widget", "as its own class")
t.eq(calls[1].json, '{"k":"v"}', "the custom property in compact form")
t.eq(mine:getTag(), 11, "the generic properties come from the widget's own reader")

-- A second reader of the class: widgets still come from the first one's create function,
-- properties go to the second one's property function.
local secondCalls = 0
ccs.CustomGUIReader:create("MyCustom", function() return ccui.Button:create() end,
  function() secondCalls = secondCalls + 1 end)
root = t.uiLayout("ui/custom.csb")
t.check(root ~= nil, "the binary layout loads")
t.eq(tolua.type(root:getChildByName("mine")), "ccui.Widget", "the first creator")
t.eq(created, 2)
t.eq(#calls, 1, "the first property function is replaced")
t.eq(secondCalls, 1)

t.raises(function() ccs.CustomGUIReader:create("X", function() end) end,
  "ccs.CustomGUIReader:create has wrong number of arguments: 2, was expecting 3", "two arguments")

-- ---------------------------------------------------------------------------------------------
-- Frames
-- ---------------------------------------------------------------------------------------------
t.clearLog()
local plain = ccs.ActionFrame:new()
t.eq(plain:getAction(1), nil, "a plain frame has no action")
t.eq(#t.logged("Need a definition of <getAction> for ActionFrame"), 1, "and says so")

local move = ccs.ActionMoveFrame:new()
t.raises(function() move:getAction(1, plain) end,
  "ccs.ActionMoveFrame:getAction has wrong number of arguments: 2, was expecting 1", "a move frame takes one")
local rotation = ccs.ActionRotationFrame:new()
rotation:setRotation(90)
local from = ccs.ActionRotationFrame:new()
from:setRotation(30)
t.check(rotation:getAction(1, from) ~= nil, "a rotation frame takes a source frame")
t.raises(function() rotation:getAction("soon") end,
  "ccs.ActionRotationFrame:getAction has wrong number of arguments: 1, was expecting 1", "overloads end in the count")

-- The easing parameters skip what is not a number: {0.1, "x", 0.3} is {0.1, 0.3}.
local function customAt(parameters, progress)
  local frame = ccs.ActionMoveFrame:new()
  frame:setPosition({x = 100, y = 0})
  frame:setEasingType(-1)
  frame:setEasingParameter(parameters)
  local node = cc.Node:create()
  local action = frame:getAction(1)
  action:startWithTarget(node)
  action:update(progress)
  return node:getPositionX()
end
t.near(customAt({0.1, "x", 0.3}, 0.25), customAt({0.1, 0.3}, 0.25), 1e-4, "the string is skipped")
t.check(math.abs(customAt({0.1, "x", 0.3}, 0.25) - customAt({0.1, 0, 0.3}, 0.25)) > 1e-3, "not read as 0")

local fade = ccs.ActionFadeFrame:new()
fade:setOpacity(128)
t.eq(fade:getOpacity(), 128)
t.eq(tolua.type(fade:getAction(0.5)), "cc.FadeTo", "pushed as the action the engine built")

-- ---------------------------------------------------------------------------------------------
-- Actions and the registry
-- ---------------------------------------------------------------------------------------------
local object = ccs.ActionObject:new()
t.eq(object:addActionNode(nil), object, "addActionNode(nil) returns the object")
t.eq(object:removeActionNode(nil), object)
t.raises(function() object:play(5) end, "ccs.ActionObject:play has wrong number of arguments: 1, was expecting 0",
  "play with a number")
object:setName("n")
t.eq(object:getName(), "n")

local manager = ccs.ActionManagerEx:getInstance()
t.eq(ccs.ActionManagerEx:getInstance(), manager, "one manager")
local menu = t.uiLayout("ui/menu.json")
t.addChild(t.scene(), menu)
t.eq(manager:playActionByName("menu.json", "absent"), nil, "a missing action gives nil")
t.raises(function() manager:playActionByName("menu.json", "move", 3) end,
  "ccs.ActionManagerEx:playActionByName has wrong number of arguments: 3, was expecting 2", "a number is no CallFunc")
local target = ccui.Helper:seekActionWidgetByActionTag(menu, 5)
local done = 0
local action = manager:playActionByName("menu.json", "move", cc.CallFunc:create(function() done = done + 1 end))
t.eq(tolua.type(action), "ccs.ActionObject")
t.check(action:isPlaying(), "playing")
-- The first frame starts the timer and the action; each later one advances them by 1/60 s.
t.frames(31)
t.near(target:getPositionX(), 100 * math.sin(math.pi / 4), 0.01, "half way along the eased move")
t.frames(40)
t.eq(target:getPositionX(), 100, "at the end")
t.eq(done, 1, "the completion function ran once")
t.check(not action:isPlaying(), "a run that does not loop stops")

manager:releaseActions()
t.eq(manager:getActionByName("menu.json", "move"), nil, "released")
ccs.ActionManagerEx:destroyInstance()
t.check(ccs.ActionManagerEx:getInstance() ~= nil, "a new manager after destroyInstance")
