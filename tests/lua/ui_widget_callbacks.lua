-- The widget base and the layout parameters as scripts see them, and the hand-written
-- callbacks: touch and click listeners, the margin table, the focus listener, their count
-- messages, and the release of every function a widget stored when it dies.
local t = require "gxtest"
local errors = require "bindings_errors"

local FUNCTIONS = "toluafix_refid_function_mapping"
local scene = t.scene()

-- A touchable 40 x 40 widget whose lower-left corner sits at (x, y), GL coordinates.
local function touchable(x, y)
  local widget = ccui.Widget:create()
  widget:ignoreContentAdaptWithSize(false)
  widget:setContentSize({ width = 40, height = 40 })
  widget:setAnchorPoint({ x = 0, y = 0 })
  widget:setPosition({ x = x, y = y })
  widget:setTouchEnabled(true)
  scene:addChild(widget)
  return widget
end

local function tap(x, y)
  t.touch("began", 1, x, t.height - y)
  t.touch("ended", 1, x, t.height - y)
end

-- Touch phases arrive with the widget as its own class; a second listener replaces the first,
-- and nil silences the widget without an error.
do
  local before = t.registryCount(FUNCTIONS)
  local widget = touchable(10, 10)
  local first, phases, senders, clicks = 0, {}, {}, 0
  t.eq(widget:addTouchEventListener(function() first = first + 1 end), nil, "no result")
  widget:addTouchEventListener(function(sender, phase)
    phases[#phases + 1] = phase
    senders[#senders + 1] = sender
  end)
  widget:addClickEventListener(function(sender)
    t.eq(sender, widget, "the click's sender")
    clicks = clicks + 1
  end)
  tap(20, 20)
  t.eq(first, 0, "the first touch function is replaced")
  t.eq(table.concat(phases, ","), "0,2", "began, then ended")
  t.eq(tolua.type(senders[1]), "ccui.Widget", "the sender as its class")
  t.eq(senders[1], widget, "the widget itself")
  t.eq(clicks, 1, "a click")
  t.eq(t.registryCount(FUNCTIONS), before + 3, "all three functions stay stored")

  widget:addTouchEventListener(nil)
  tap(20, 20)
  t.eq(#phases, 2, "nil silences the touches")
  t.eq(clicks, 2, "the click listener is another kind")

  -- Dying, the widget releases every id it recorded, the replaced ones included.
  widget:removeFromParent()
  widget = nil
  senders = nil
  t.collect()
  t.frames(1)
  t.eq(t.registryCount(FUNCTIONS), before, "every function released with the widget")
end

-- A layout parameter's margin table.
do
  local parameter = ccui.LayoutParameter:create()
  local margin = parameter:getMargin()
  for _, side in ipairs { "left", "top", "right", "bottom" } do t.eq(margin[side], 0, "a new margin's " .. side) end
  t.eq(parameter:setMargin({ left = 1, top = 2, right = 3, bottom = 4 }), nil, "setMargin gives nothing")
  t.eq(parameter:getMargin().bottom, 4)
  parameter:setMargin({ left = 5, right = "x", bottom = 7 })
  margin = parameter:getMargin()
  t.eq(margin.left, 5)
  t.eq(margin.top, 0, "a missing top is 0")
  t.eq(margin.right, 0, "a value that is no number is 0")
  -- Through a metatable: an ordinary get.
  parameter:setMargin(setmetatable({}, { __index = function() return 9 end }))
  t.eq(parameter:getMargin().top, 9, "fields read through __index")
  t.check(not pcall(parameter.setMargin, parameter, 5), "a margin that is no table raises")
  t.eq(parameter:getMargin().top, 9, "and leaves the margin")

  local linear = ccui.LinearLayoutParameter:create()
  linear:setGravity(3)
  linear:setMargin({ left = 2 })
  local copy = linear:clone()
  t.eq(tolua.type(copy), "ccui.LinearLayoutParameter", "clone keeps its kind")
  t.eq(copy:getGravity(), 3)
  t.eq(copy:getMargin().left, 2)
  t.eq(linear:copyProperties(nil), linear, "copyProperties(nil) changes nothing")
  t.eq(linear:getGravity(), 3)
  t.eq(linear:setGravity("4"):getGravity(), 4, "a numeric string is its number")

  local widget = ccui.Widget:create()
  t.eq(widget:getLayoutParameter(), nil, "no parameter at first")
  widget:setLayoutParameter(linear)
  t.eq(widget:setLayoutParameter(nil), widget, "setLayoutParameter(nil)")
  t.eq(widget:getLayoutParameter(), linear, "keeps the parameter")
  t.eq(ccui.RelativeLayoutParameter:create():getLayoutType(), 2)
end

-- Count messages of the hand-written functions, byte for byte, and their receiver check.
do
  local widget = ccui.Widget:create()
  local parameter = ccui.LayoutParameter:create()
  local f = function() end
  errors.expect({
    { function() widget:addTouchEventListener() end,
      "'addTouchEventListener' function of Widget has wrong number of arguments: 0, was expecting 1\n" },
    { function() widget:addClickEventListener(f, f) end,
      "'addClickEventListener' function of Widget has wrong number of arguments: 2, was expecting 1\n" },
    { function() parameter:setMargin() end,
      "'setMargin' function of LayoutParameter has wrong number of arguments: 0, was expecting 1\n" },
    { function() parameter:getMargin(1) end,
      "'getMargin' function of LayoutParameter has wrong number of arguments: 1, was expecting 0\n" },
    { function() cc.EventListenerFocus:create(1) end,
      "cc.EventListenerFocus:create has wrong number of arguments: 1, was expecting 0\n" },
    { function() cc.EventListenerFocus:create():registerScriptHandler() end,
      "cc.EventListenerFocus:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n" },
    { function() cc.EventListenerFocus:create():clone(1) end,
      "cc.EventListenerFocus:clone has wrong number of arguments: 1, was expecting 0\n" },
    { function() ccui.Widget.addTouchEventListener(cc.Node:create(), f) end,
      errors.receiver("ccui.Widget:addTouchEventListener") },
    { function() ccui.LayoutParameter.getMargin(widget) end, errors.receiver("ccui.LayoutParameter:getMargin") },
    -- The generated side's edge cases.
    { function() widget:updateSizeAndPosition("x") end, errors.member("ccui.Widget:updateSizeAndPosition", 1, 0) },
    { function() ccui.Widget.enableDpadNavigation(true) end, errors.static("ccui.Widget:enableDpadNavigation", 0, 1) },
    { function() ccui.LinearLayoutParameter:create():setGravity(true) end,
      errors.invalid("lua_gx_ui_LinearLayoutParameter_setGravity") },
  }, "hand-written count")
  t.eq(ccui.Widget:enableDpadNavigation(false), ccui.Widget, "the colon form returns the class")
end

-- Focus: the listener gets (losing, gaining); a clone keeps calling after its source dies;
-- getCurrentFocusedWidget is the same from any widget.
do
  local a, b, c = ccui.Widget:create(), ccui.Widget:create(), ccui.Widget:create()
  for _, w in ipairs { a, b, c } do scene:addChild(w) end
  t.eq(a:getCurrentFocusedWidget(), nil, "no focus yet")
  local seen, cloneSeen = {}, {}
  local source = cc.EventListenerFocus:create()
  source:registerScriptHandler(function(lose, get) seen[#seen + 1] = { lose, get } end)
  local copy = source:clone()
  t.eq(tolua.type(copy), "cc.EventListenerFocus")
  local dispatcher = cc.Director:getInstance():getEventDispatcher()
  dispatcher:addEventListenerWithFixedPriority(source, 1)

  t.eq(a:requestFocus(), a, "requestFocus returns the widget (the stack is not emptied)")
  t.eq(#seen, 1)
  t.eq(seen[1][1], nil, "nothing lost the focus")
  t.eq(seen[1][2], a, "a got it")
  b:requestFocus()
  t.eq(seen[2][1], a, "a loses")
  t.eq(seen[2][2], b, "b gets")
  t.eq(c:getCurrentFocusedWidget(), b, "asked of c")
  t.eq(a:getCurrentFocusedWidget(), b, "asked of a")
  t.eq(b:isFocused(), true)
  t.eq(a:isFocused(), false)

  -- The source goes; its id is released, the clone's is not.
  local functionsBefore = t.registryCount(FUNCTIONS)
  copy:registerScriptHandler(function(lose, get) cloneSeen[#cloneSeen + 1] = get end)
  t.eq(t.registryCount(FUNCTIONS), functionsBefore, "registering again releases the clone's earlier id")
  dispatcher:addEventListenerWithFixedPriority(copy, 2)
  local second = source:clone()
  dispatcher:addEventListenerWithFixedPriority(second, 3)
  functionsBefore = t.registryCount(FUNCTIONS)
  dispatcher:removeEventListener(source)
  source = nil
  t.collect()
  t.frames(1)
  t.eq(t.registryCount(FUNCTIONS), functionsBefore - 1, "the source's function id is released")
  local count = #seen
  c:requestFocus()
  t.eq(#seen, count + 1, "the clone still calls the source's function")
  t.eq(seen[#seen][2], c)
  t.eq(cloneSeen[#cloneSeen], c, "the re-registered clone calls its own function")
  dispatcher:removeEventListener(copy)
  dispatcher:removeEventListener(second)
  -- Leave no widget with the focus for the checks below.
  for _, w in ipairs { a, b, c } do w:removeFromParent() end
end
t.collect()
t.frames(1)
t.eq(ccui.Widget:create():getCurrentFocusedWidget(), nil, "the focused widget died with its tree")
