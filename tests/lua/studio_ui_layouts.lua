-- 1.x UI layouts from scripts: the layout reader (ccs.GUIReader), widget classes defined by a
-- script (ccs.CustomGUIReader), and the UI action classes of module "ccs": frames, actions and
-- the registry, with their messages.
local t = require "gxtest"
local errors = require "bindings_errors"
cc.FileUtils:getInstance():addSearchPath(t.data("studio"), true)

-- The layouts' "Plain" widgets: a script class with no property function.
local plainReader = ccs.CustomGUIReader:create("Plain", function() return ccui.Layout:create() end, nil)
t.eq(tolua.type(plainReader), "ccs.CustomGUIReader", "create gives the reader")

-- ---------------------------------------------------------------------------------------------
-- The layout reader
-- ---------------------------------------------------------------------------------------------
local reader = ccs.GUIReader:getInstance()
t.eq(tolua.type(reader), "ccs.GUIReader", "the reader")
t.eq(ccs.GUIReader:getInstance(), reader, "one reader")
t.check(tolua.iskindof(reader, "cc.Ref"), "a cc.Ref")
t.eq(reader:getVersionInteger("1.2.0.0"), 1200, "a version as a number")
t.eq(reader:getVersionInteger("2.1.0.3"), 2103)
t.eq(reader:getVersionInteger("1.2"), 0, "a text shorter than 7 characters")

-- A layout file by its own kind: the binary form ends in ".csb".
local function layout(file)
  if file:match("%.csb$") then return reader:widgetFromBinaryFile(file) end
  return reader:widgetFromJsonFile(file)
end

-- Every widget of a tree with what the file sets, children in order.
local function describe(widget, depth)
  depth = depth or ""
  local size, anchor = widget:getContentSize(), widget:getAnchorPoint()
  local lines = { string.format("%s%s %q tag %d action %d at %g,%g size %gx%g scale %g,%g rot %g z %d %s op %d anchor %g,%g",
    depth, tolua.type(widget), widget:getName(), widget:getTag(), widget:getActionTag(), widget:getPositionX(),
    widget:getPositionY(), size.width, size.height, widget:getScaleX(), widget:getScaleY(), widget:getRotation(),
    widget:getLocalZOrder(), tostring(widget:isVisible()), widget:getOpacity(), anchor.x, anchor.y) }
  for _, child in ipairs(widget:getChildren()) do lines[#lines + 1] = describe(child, depth .. "  ") end
  return table.concat(lines, "\n")
end
local fromJson = reader:widgetFromJsonFile("ui/tree.json")
t.eq(tolua.type(fromJson), "ccui.Layout", "the root arrives as its own class")
t.eq(reader:getFilePath(), "ui/", "the folder of the file read")
local fromBinary = reader:widgetFromBinaryFile("ui/tree.csb")
t.check(fromBinary ~= nil, "the binary form loads")
t.eq(#fromJson:getChildren(), 3, "three children")
t.eq(describe(fromBinary), describe(fromJson), "the same widget tree from JSON and from binary")
t.eq(fromJson:getChildByName("a"):getRotation(), 45, "what the file says")
t.eq(reader:widgetFromJsonFile("ui/absent.json"), nil, "nothing built: nil")
t.eq(reader:widgetFromBinaryFile("ui/absent.csb"), nil)
t.eq(reader:setFilePath("elsewhere/"), reader, "setFilePath returns the reader")
t.eq(reader:getFilePath(), "elsewhere/")
errors.expect({
  { function() reader:getVersionInteger() end,
    "ccs.GUIReader:getVersionInteger has wrong number of arguments: 0, was expecting 1 \n" },
  { function() reader:widgetFromJsonFile({}) end, "invalid arguments in function 'lua_gx_studio_GUIReader_widgetFromJsonFile'" },
  { function() ccs.GUIReader.getInstance() end, "ccs.GUIReader:getInstance has wrong number of arguments: -1, was expecting 0\n " },
}, "the reader's messages")

-- The layout's actions are filed under its file name, for either form, and play through the
-- action manager.
local manager = ccs.ActionManagerEx:getInstance()
local binaryMenu = reader:widgetFromBinaryFile("ui/menu.csb")
t.addChild(t.scene(), binaryMenu)
local moved = binaryMenu:getChildByName("target")
t.eq(moved:getPositionX(), 0, "the widget before the action")
t.eq(tolua.type(manager:playActionByName("menu.csb", "move")), "ccs.ActionObject", "the binary layout's action")
t.frames(75)
t.eq(moved:getPositionX(), 100, "played on the layout's widget")
manager:releaseActions()

-- A script-defined class: built by the create function, its "customProperty" handed over as
-- compact JSON after the generic properties.
local created, calls = 0, {}
ccs.CustomGUIReader:create("MyCustom", function()
  created = created + 1
  return ccui.Widget:create()
end, function(className, widget, json)
  calls[#calls + 1] = {className = className, widget = widget, json = json}
end)
local root = layout("ui/custom.json")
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
root = layout("ui/custom.csb")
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

t.eq(ccs.ActionManagerEx:getInstance(), manager, "one manager")
local menu = layout("ui/menu.json")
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

-- Freeing the reader: a value kept from before no longer reaches it; the next is a new one.
ccs.GUIReader:destroyInstance()
t.collect()  -- the reader goes with the frame
t.check(not pcall(function() return reader:getFilePath() end), "the freed reader is not reached")
local fresh = ccs.GUIReader:getInstance()
t.eq(fresh:getFilePath(), "", "a new reader")
